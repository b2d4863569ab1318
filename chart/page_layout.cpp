#include "page_layout.h"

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
