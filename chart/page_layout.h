// Where a printed slide goes on its page, and drawing it there.
#pragma once

#include <QRect>
#include <QSize>

class QPainter;
class QPicture;

// The slide scaled to fit the page inside a margin of a tenth of the page width on every
// side, keeping its proportions, placed at the top left margin; empty when either size is.
QRect FitSlideOnPage(QSize page, QSize slide);

// Draws a picture of the given size stretched over the target rectangle of the painter's
// device, whatever the device's resolution.
void DrawPictureInto(QPainter& painter, const QPicture& picture, QSize pictureSize, const QRect& target);
