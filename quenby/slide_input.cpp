/*
 * Turns mouse and key input into changes to a slide's drag, active, highlighted and selected
 * state, and appends the chart events that each change raises to the caller's list. A press
 * records the drag in slide.drag and moves only update it. The release then chooses between click,
 * double click, popup, zoom and shape selection, so mouseUp acts only after a mouseDown. Keys and
 * setActivePoint change the active point through activate, which raises an event only when the
 * point really changes.
 */
#include "slide_input.h"

#include <QLineF>

#include <cmath>

namespace quenby {
namespace {

// Tells whether pixel p lies in the shape dragged from start to end: 1 is the box, 2 the ellipse
// in that box, and 3 and 4 use the projection t of p onto the drag, which is 0 at the press and 1
// at the release. Example: for a drag from (0,0) to (10,0), p=(5,3) gives t=0.5, inside both;
// p=(-2,0) gives t=-0.2, outside both. Unknown shapes select nothing.
bool insideShape(int shape, QPointF start, QPointF end, QPointF p)
{
    QRectF box = QRectF(start, end).normalized();
    QPointF along = end - start;
    double length2 = along.x() * along.x() + along.y() * along.y();
    switch (shape) {
    case 1: return box.contains(p);
    case 2: {
        double rx = box.width() / 2, ry = box.height() / 2;
        // A flat box has no ellipse, and this also keeps the divisions below off zero.
        if (rx <= 0 || ry <= 0)
            return false;
        double dx = (p.x() - box.center().x()) / rx, dy = (p.y() - box.center().y()) / ry;
        return dx * dx + dy * dy <= 1.0;
    }
    case 3: // the half-plane that the drag points into, from the press point on
    case 4: { // the strip across the drag, between the press and the release point
        // A zero-length drag has no direction to project onto.
        if (length2 <= 0)
            return false;
        QPointF rel = p - start;
        double t = (rel.x() * along.x() + rel.y() * along.y()) / length2;
        return shape == 3 ? t >= 0 : (t >= 0 && t <= 1);
    }
    default: return false;
    }
}

void selectByShape(Slide& slide, QPoint start, QPoint end, ChartEvents& events)
{
    const QRect area = slide.plotArea();
    const PixelMap map = slide.pixelMap();
    std::size_t changed = 0;
    for (std::size_t s = 0; s < slide.series.size(); ++s) {
        auto& points = slide.series[s].points;
        for (std::size_t i = 0; i < points.size(); ++i) {
            QPointF at = map(points[i].x, points[i].y);
            // Points drawn outside the plot area are passed over unless the style lets selection
            // reach them.
            if (!slide.style.selectOutside && !QRectF(area).contains(at))
                continue;
            if (!insideShape(slide.style.selectShape, start, end, at))
                continue;
            if (!slide.applySelect(points[i], slide.style.selectMode))
                continue;
            // Only the first kMaxSelectEvents changes get their own event, and the scene change
            // carries the full count. So 300 changes give 256 point events and one scene change
            // with value 300.
            if (++changed <= kMaxSelectEvents)
                events.push_back(pointEvent(slide, QB_EV_POINT_SELECTED, {int32_t(s + 1), int32_t(i + 1)}));
        }
    }
    if (changed > 0)
        events.push_back(ChartEvent{QB_EV_SCENE_CHANGED, {}, {}, double(changed)});
}

void zoomToDrag(Slide& slide, QPoint start, QPoint end, ChartEvents& events)
{
    QRect dragged = QRect(start, end).normalized();
    // Both sides must reach kDragThreshold pixels, so a 40 by 2 drag zooms nothing.
    if (dragged.width() < kDragThreshold || dragged.height() < kDragThreshold)
        return;
    QPointF a = slide.toData(start), b = slide.toData(end);
    if (slide.zoomTo(QRectF(a, b)))
        events.push_back(ChartEvent{QB_EV_ZOOM, {}, {}, 0});
}

void click(Slide& slide, QPoint at, ChartEvents& events)
{
    PointKey key = slide.nearestPoint(at, kPointReach);
    if (!key.valid())
        return;
    // The activation event is listed before the selection event, so handlers see the new active
    // point first.
    slide.active = key;
    events.push_back(pointEvent(slide, QB_EV_POINT_ACTIVATED, key));
    if (slide.applySelect(*slide.point(key), slide.style.selectMode))
        events.push_back(pointEvent(slide, QB_EV_POINT_SELECTED, key));
}

void raiseCommand(Slide& slide, PointKey key, ChartEvents& events)
{
    const ChartPoint* p = slide.point(key);
    std::string command = slide.command(key);
    // A point without a command raises nothing; the event's value is the point's y.
    if (p && !command.empty())
        events.push_back(ChartEvent{QB_EV_POINT_COMMAND, command, key, p->y});
}

void doubleClick(Slide& slide, QPoint at, ChartEvents& events)
{
    PointKey key = slide.nearestPoint(at, kPointReach);
    if (!key.valid())
        return;
    slide.active = key;
    events.push_back(pointEvent(slide, QB_EV_POINT_ACTIVATED, key));
    raiseCommand(slide, key, events);
}

void activate(Slide& slide, PointKey key, ChartEvents& events)
{
    // Activating the point that is already active raises no event.
    if (slide.active == key)
        return;
    slide.active = key;
    events.push_back(pointEvent(slide, QB_EV_POINT_ACTIVATED_BY_KEY, key));
}

} // namespace

ChartEvent pointEvent(const Slide& slide, int32_t code, PointKey key)
{
    const ChartPoint* p = slide.point(key);
    // The value is 0 when the key names no point.
    return ChartEvent{code, slide.pointText(key), key, p ? p->y : 0.0};
}

int32_t mouseDown(Slide& slide, QPoint at, int32_t shift, ChartEvents& events)
{
    // Only the button bits of shift are kept; a press with none of them counts as a left press.
    slide.drag = DragState{true, false, false, shift & (QB_LEFT | QB_RIGHT | QB_MIDDLE), at, at};
    if (slide.drag.buttons == 0)
        slide.drag.buttons = QB_LEFT;
    if ((shift & QB_DOUBLE) && (slide.drag.buttons & QB_LEFT)) {
        // The double click is handled at the press and flagged, so the release does not also
        // click.
        slide.drag.doubleHandled = true;
        doubleClick(slide, at, events);
    }
    return QB_OK;
}

int32_t mouseMove(Slide& slide, QPoint at, int32_t, ChartEvents& events)
{
    if (slide.drag.pressed) {
        slide.drag.current = at;
        // Distance is Manhattan: a move of 2 across and 1 down reaches the threshold of 3 and
        // starts the drag.
        if ((at - slide.drag.start).manhattanLength() >= kDragThreshold)
            slide.drag.dragging = true;
        return QB_OK;
    }
    PointKey key = slide.nearestPoint(at, kPointReach);
    // Leaving a point clears the highlight without an event; only a newly highlighted point raises
    // one.
    if (!(key == slide.highlighted)) {
        slide.highlighted = key;
        if (key.valid())
            events.push_back(pointEvent(slide, QB_EV_POINT_HIGHLIGHTED, key));
    }
    std::string status;
    if (key.valid()) {
        status = slide.pointText(key);
    } else {
        QPointF data = slide.toData(at);
        char text[96];
        std::snprintf(text, sizeof text, "x=%g; y=%g", data.x(), data.y());
        status = text;
    }
    if (status != slide.statusText) {
        slide.statusText = status;
        events.push_back(ChartEvent{QB_EV_STATUS, status, key, 0});
    }
    return QB_OK;
}

int32_t mouseUp(Slide& slide, QPoint at, int32_t shift, ChartEvents& events)
{
    DragState drag = slide.drag;
    // The drag is cleared before any handling, so no drag is pending while the events are built.
    slide.drag = DragState{};
    if (!drag.pressed)
        return QB_OK;
    bool dragged = drag.dragging || (at - drag.start).manhattanLength() >= kDragThreshold;
    // A right release without a drag returns 1 so the caller shows its popup menu; a right drag
    // does nothing.
    if (drag.buttons & QB_RIGHT)
        return dragged ? QB_OK : 1;
    if (!(drag.buttons & QB_LEFT))
        return QB_OK;
    if (!dragged) {
        if ((shift & QB_DOUBLE) && !drag.doubleHandled)
            doubleClick(slide, at, events);
        else if (!drag.doubleHandled)
            click(slide, at, events);
        return QB_OK;
    }
    // Select shape 0 makes a left drag zoom; every other shape selects.
    if (slide.style.selectShape == 0)
        zoomToDrag(slide, drag.start, at, events);
    else
        selectByShape(slide, drag.start, at, events);
    return QB_OK;
}

int32_t keyPress(Slide& slide, int32_t key, int32_t, ChartEvents& events)
{
    PointKey active = slide.active;
    switch (key) {
    case QB_KEY_HOME:
    case QB_KEY_END: {
        // Without an active point, Home and End use series 1; with no series at all, 1 exceeds the
        // size and the key goes unhandled.
        int32_t s = active.valid() ? active.series : 1;
        if (std::size_t(s) > slide.series.size() || slide.series[std::size_t(s) - 1].points.empty())
            return 0;
        int32_t last = int32_t(slide.series[std::size_t(s) - 1].points.size());
        activate(slide, PointKey{s, key == QB_KEY_HOME ? 1 : last}, events);
        return 1;
    }
    case QB_KEY_SPACE:
        if (ChartPoint* p = slide.point(active)) {
            if (slide.applySelect(*p, slide.style.selectMode))
                events.push_back(pointEvent(slide, QB_EV_POINT_SELECTED, active));
            return 1;
        }
        return 0;
    case QB_KEY_RETURN:
        if (!slide.point(active))
            return 0;
        raiseCommand(slide, active, events);
        return 1;
    case QB_KEY_ESCAPE:
        if (!slide.drag.pressed)
            return 0;
        slide.drag = DragState{};
        return 1;
    default: return 0;
    }
}

int32_t setActivePoint(Slide& slide, PointKey wanted, int32_t direction, ChartEvents& events)
{
    if (direction == QB_DIR_KEYS) {
        if (!slide.point(wanted))
            return QB_E_ARGUMENT;
        activate(slide, wanted, events);
        return QB_OK;
    }
    PointKey from = slide.active;
    if (!slide.point(from))
        return QB_E_ARGUMENT;
    PointKey to = from;
    switch (direction) {
    // Next and previous stay in the active series; stepping back from point 1 gives point 0.
    case QB_DIR_NEXT: ++to.point; break;
    case QB_DIR_PREVIOUS: --to.point; break;
    case QB_DIR_UP:
    case QB_DIR_DOWN: {
        // The neighbouring series that has points, at the same point number or its last.
        int32_t step = direction == QB_DIR_UP ? 1 : -1;
        // Up counts series upwards. Example: going up from {2,7}, an empty series 3 is skipped and
        // series 4 with 5 points gives {4,5}. When no series in that direction has points, the
        // loop leaves to.series outside 1..size.
        for (to.series = from.series + step; to.series >= 1 && std::size_t(to.series) <= slide.series.size();
             to.series += step) {
            auto size = int32_t(slide.series[std::size_t(to.series) - 1].points.size());
            if (size > 0) {
                to.point = std::min(from.point, size);
                break;
            }
        }
        break;
    }
    default: return QB_E_ARGUMENT;
    }
    if (!slide.point(to))
        return 1;
    activate(slide, to, events);
    return QB_OK;
}

bool selectAll(Slide& slide, int mode)
{
    bool changed = false;
    for (auto& s : slide.series)
        for (auto& p : s.points)
            changed |= slide.applySelect(p, mode);
    return changed;
}

} // namespace quenby
