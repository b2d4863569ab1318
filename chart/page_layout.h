// Where a printed slide goes on its page.
#pragma once

#include <QRect>
#include <QSize>

// The slide scaled to fit the page inside a margin of a tenth of the page width on every
// side, keeping its proportions, placed at the top left margin; empty when either size is.
QRect FitSlideOnPage(QSize page, QSize slide);
