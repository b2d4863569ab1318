// The viewer's action images, drawn by the program itself: an image list addressed by the
// index that each action keeps. A check action has a pair: its image when on and when off.
#pragma once

#include <QIcon>
#include <vector>

constexpr int kImageCount = 77;

// All kImageCount images; an index without a picture of its own gets an empty frame.
std::vector<QIcon> MakeActionImages();
