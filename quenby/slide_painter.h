// Drawing a slide with Qt in bounded steps: the frame (background, border, title, axes),
// the series, the labels, then the marks of active, selected and highlighted points and
// the status line. The marks and the status line are the overlay, drawn again over a
// copied buffer.
#pragma once

#include "slide.h"

class QPaintDevice;
class QPainter;

namespace quenby {

enum class StepMode { All, Buffer, Screen };

// Starts a full drawing, or one of the overlay only.
void beginDrawing(DrawProgress& progress, bool overlayOnly);

// One step of at most about kStepBudgetMs on `device`: 1 while more remains, 0 when done,
// QB_E_DRAWER when the device cannot be painted on (which ends the drawing).
int32_t drawStep(Slide& slide, DrawProgress& progress, QPaintDevice* device, QPoint origin,
              StepMode mode);

// Draws the whole slide at once; QB_E_DRAWER when the device cannot be painted on.
int32_t drawWhole(Slide& slide, QPaintDevice* device, QPoint origin);

// One part of one point: QB_PART_MARKER, _SELECTION, _ACTIVE or _LABEL. False for an
// unknown part or point.
bool drawPointPart(Slide& slide, QPaintDevice* device, QPoint origin, PointKey key, int part);

// A colour of the chart language: 0..15 the sixteen standard colours, else 0xBBGGRR.
uint32_t colourFromNumber(long long value);

inline constexpr int kStepBudgetMs = 15;

} // namespace quenby
