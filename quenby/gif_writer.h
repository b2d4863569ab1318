#pragma once

#include <QImage>

#include <string>

namespace quenby {

// Writes `image` as a GIF of at most 256 colours; false when the file cannot be written.
bool writeGif(const QImage& image, const std::string& fileName);

} // namespace quenby
