// The user's work on a slide: mouse clicks, drags and moves, keys, the active point and
// selections. Each operation changes the slide and lists the chart events to raise, which
// the caller raises once the slide is consistent again.
#pragma once

#include "slide.h"

#include <string>
#include <vector>

namespace quenby {

struct ChartEvent {
    int32_t code = 0;
    std::string text;
    PointKey key;
    double value = 0;
};
using ChartEvents = std::vector<ChartEvent>;

int32_t mouseDown(Slide& slide, QPoint at, int32_t shift, ChartEvents& events);
int32_t mouseMove(Slide& slide, QPoint at, int32_t shift, ChartEvents& events);
// 1 when the right button was released without a drag: the caller shows its popup menu.
int32_t mouseUp(Slide& slide, QPoint at, int32_t shift, ChartEvents& events);
// 1 when the key was handled; the arrow keys are the caller's.
int32_t keyPress(Slide& slide, int32_t key, int32_t shift, ChartEvents& events);

// QB_DIR_KEYS activates `wanted`; the other directions step from the active point. 0 when
// done, 1 when there is nowhere to go, below 0 on bad input.
int32_t setActivePoint(Slide& slide, PointKey wanted, int32_t direction, ChartEvents& events);
// True when any point changed.
bool selectAll(Slide& slide, int mode);

// A point event carrying the point's text and its y value.
ChartEvent pointEvent(const Slide& slide, int32_t code, PointKey key);

inline constexpr double kPointReach = 6.0;
inline constexpr int kDragThreshold = 3;
// Beyond this many changed points one scene change stands for the single selection events.
inline constexpr std::size_t kMaxSelectEvents = 256;

} // namespace quenby
