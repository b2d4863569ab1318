#include "page_layout.h"

#include <QPainter>
#include <QPicture>
#include <algorithm>
#include <cmath>

QRect FitSlideOnPage(QSize page, QSize slide)
{
    if (page.isEmpty() || slide.isEmpty()) return {};
    const int margin = static_cast<int>(std::lround(page.width() * 0.1));
    // The margin comes off the height too, so that a tall slide stays on the page.
    const double scale = std::min(static_cast<double>(page.width() - 2 * margin) / slide.width(),
                                  static_cast<double>(page.height() - 2 * margin) / slide.height());
    if (scale <= 0) return {};
    const int width = static_cast<int>(std::lround(slide.width() * scale));
    const int height = static_cast<int>(std::lround(slide.height() * scale));
    return QRect(margin, margin, width, height);
}

void DrawPictureInto(QPainter& painter, const QPicture& picture, QSize pictureSize, const QRect& target)
{
    if (pictureSize.isEmpty() || target.isEmpty() || !painter.device()) return;
    // A picture replays itself scaled by the device's resolution over its own; the target
    // is in device pixels already, so that scaling is taken back out.
    const QPaintDevice& device = *painter.device();
    const double dpiX = static_cast<double>(picture.logicalDpiX()) / device.logicalDpiX();
    const double dpiY = static_cast<double>(picture.logicalDpiY()) / device.logicalDpiY();
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(dpiX * target.width() / pictureSize.width(), dpiY * target.height() / pictureSize.height());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}
