// The library's entry points: each takes the context for the length of the call and
// turns bad slide numbers, drawers and null pointers into error results.
#include "quenby.h"

#include <new>

#include "context.h"
#include "slide_input.h"
#include "slide_painter.h"

using namespace quenby;

namespace {

// No exception crosses the C interface: running out of memory on a huge file or image
// becomes an error result.
template <typename Body>
int32_t guarded(Body body)
{
    // Anything other than an allocation failure is reported as an argument error, so a caller only
    // ever sees a negative result.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return QB_E_TOO_BIG;
    } catch (...) {
        return QB_E_ARGUMENT;
    }
}

// A slide operation: the slide, or the error result.
template <typename Operation>
int32_t onSlide(int32_t id, Operation operation)
{
    return guarded([&]() -> int32_t {
        // The scope stays open for the whole operation, so the Slide reference passed on is only
        // used while the context is held.
        CallScope scope;
        Slide* slide = scope->slide(id);
        if (!slide)
            return QB_E_SLIDE;
        return operation(*scope, *slide);
    });
}

// An input operation whose events are raised once the slide is consistent.
template <typename Operation>
int32_t withEvents(int32_t id, Operation operation)
{
    return onSlide(id, [&](Context& context, Slide& slide) -> int32_t {
        // Events are gathered in a local list while the operation changes the slide, and handed to
        // the context only after it returns, still inside the same scope; the operation's result
        // is returned as it came.
        ChartEvents events;
        int32_t result = operation(slide, events);
        context.raise(id, events);
        return result;
    });
}

PointKey keyOf(const TChartPointInfo& point) { return PointKey{point.key1, point.key2}; }

void fillKey(TChartPointInfo& point, PointKey key)
{
    point.key1 = key.series;
    point.key2 = key.point;
}

// The next selected point after `from` (0, 0 starts before the first).
PointKey nextSelected(const Slide& slide, PointKey from)
{
    // Keys are 1-based while indexes here are 0-based: from {1, 2} starts at series index 0, point
    // index 2, the point after the second one; the inner index restarts at 0 for each later
    // series.
    std::size_t s = from.series > 0 ? std::size_t(from.series) - 1 : 0;
    std::size_t i = from.series > 0 ? std::size_t(from.point) : 0;
    for (; s < slide.series.size(); ++s, i = 0)
        for (; i < slide.series[s].points.size(); ++i)
            if (slide.series[s].points[i].selected)
                return PointKey{int32_t(s + 1), int32_t(i + 1)};
    // An empty key, which the table iteration reads as the end.
    return {};
}

std::string tableLine(const Slide& slide, PointKey key)
{
    // Callers pass a key from nextSelected, so its series and point exist.
    const ChartSeries& series = slide.series[std::size_t(key.series) - 1];
    const ChartPoint& p = *slide.point(key);
    char numbers[80];
    std::snprintf(numbers, sizeof numbers, ";%g;%g;", p.x, p.y);
    // A series without a name shows its number, so point x 1.5, y 3 labelled peak in unnamed
    // series 2 gives "2;1.5;3;peak".
    std::string name = series.name.empty() ? std::to_string(key.series) : series.name;
    return name + numbers + p.label;
}

// These key2 values drive QB_ChartGetTableLine: the caller starts with -2, gets the header and -1
// back, and the next call with key1 0 moves on to the first selected point.
constexpr int32_t kHeaderKey2 = -1;
constexpr int32_t kStartKey2 = -2;
// A side of the slide rectangle may span at most this many pixels.
constexpr int32_t kMaxRectSide = 32768;

} // namespace

extern "C" {

int32_t QB_WorkStart(void)
{
    return guarded([&] {
        CallScope scope;
        return scope->workStart();
    });
}

int32_t QB_WorkFinish(void)
{
    return guarded([&] {
        CallScope scope;
        return scope->workFinish();
    });
}

// The flags argument is accepted and not used.
int32_t QB_WorkDebug(const char* logName, int32_t)
{
    return guarded([&] {
        CallScope scope;
        return scope->workDebug(logName);
    });
}

int32_t QB_DataLine(int32_t* slide, const char* line)
{
    return guarded([&] {
        CallScope scope;
        return scope->dataLine(slide, line);
    });
}

int32_t QB_DataFile(int32_t* slide, const char* fileName)
{
    return guarded([&] {
        CallScope scope;
        return scope->dataFile(slide, fileName);
    });
}

int32_t QB_DrawerCreate(TChartDrawerInfo* info)
{
    return guarded([&] {
        CallScope scope;
        return scope->drawerCreate(info);
    });
}

int32_t QB_DrawerUse(int32_t id)
{
    return guarded([&] {
        CallScope scope;
        return scope->drawerUse(id);
    });
}

int32_t QB_DrawerUpdate(TChartDrawerInfo* info)
{
    return guarded([&] {
        CallScope scope;
        return scope->drawerUpdate(info);
    });
}

int32_t QB_DrawerSave(void)
{
    return guarded([&] {
        CallScope scope;
        return scope->drawerSave();
    });
}

int32_t QB_DrawerDelete(int32_t id)
{
    return guarded([&] {
        CallScope scope;
        return scope->drawerDelete(id);
    });
}

int32_t QB_SlideCallBack(int32_t slide, TChartCallBack callback, void* user)
{
    // The callback and its user pointer are stored on the slide as given.
    return onSlide(slide, [&](Context&, Slide& s) -> int32_t {
        s.callback = callback;
        s.user = user;
        return QB_OK;
    });
}

int32_t QB_SlideSetRect(int32_t slide, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return onSlide(slide, [&](Context&, Slide& s) -> int32_t {
        // The differences are taken in 64 bits because right minus left can overflow 32 bits, e.g.
        // left -2000000000 and right 2000000000. QRect counts both corner pixels, so right - left
        // of 32767 gives the widest allowed side of 32768 pixels.
        if (right < left || bottom < top || int64_t(right) - left >= kMaxRectSide ||
            int64_t(bottom) - top >= kMaxRectSide)
            return QB_E_ARGUMENT;
        s.rect = QRect(QPoint(left, top), QPoint(right, bottom));
        return QB_OK;
    });
}

int32_t QB_SlideMaxZoom(int32_t slide)
{
    return onSlide(slide, [](Context&, Slide& s) -> int32_t {
        s.zoomToData();
        return QB_OK;
    });
}

int32_t QB_SlideRefresh(int32_t slide)
{
    // The layout follows the slide's rectangle and data at every draw; a zoom that no
    // longer shows any data would leave an empty picture, so it gives way to all the data.
    return onSlide(slide, [](Context&, Slide& s) -> int32_t {
        // Written as a negated comparison so that a NaN width or height also counts as empty.
        if (s.zoomed && !(s.view.width() > 0 && s.view.height() > 0))
            s.zoomToData();
        return QB_OK;
    });
}

int32_t QB_SlideDraw(int32_t slide)
{
    return onSlide(slide, [](Context& context, Slide& s) -> int32_t {
        Drawer* drawer = context.currentDrawer();
        if (!drawer)
            return QB_E_DRAWER;
        // Drawing uses the device and origin of whichever drawer QB_DrawerCreate or QB_DrawerUse
        // last made current.
        return drawWhole(s, drawer->device(), drawer->origin());
    });
}

int32_t QB_SlideReload(int32_t slide)
{
    return guarded([&] {
        CallScope scope;
        return scope->reload(slide);
    });
}

int32_t QB_SlideBeginDraw(int32_t slide, int32_t mode)
{
    return onSlide(slide, [&](Context&, Slide& s) -> int32_t {
        if (mode != QB_BEGIN_FULL && mode != QB_BEGIN_OVERLAY)
            return QB_E_ARGUMENT;
        // Only the slide's progress state is set here; the drawing itself happens in the
        // QB_SlideContinueDraw calls that follow.
        beginDrawing(s.progress, mode == QB_BEGIN_OVERLAY);
        return QB_OK;
    });
}

int32_t QB_SlideContinueDraw(int32_t slide, int32_t mode)
{
    return onSlide(slide, [&](Context& context, Slide& s) -> int32_t {
        // The step kind is picked before mode is checked; an unknown mode falls to Screen here but
        // is rejected just below, before it is used.
        StepMode step = mode == QB_STEP_ALL      ? StepMode::All
                        : mode == QB_STEP_BUFFER ? StepMode::Buffer
                                                 : StepMode::Screen;
        if (mode != QB_STEP_ALL && mode != QB_STEP_BUFFER && mode != QB_STEP_SCREEN)
            return QB_E_ARGUMENT;
        Drawer* drawer = context.currentDrawer();
        if (!drawer)
            return QB_E_DRAWER;
        return drawStep(s, s.progress, drawer->device(), drawer->origin(), step);
    });
}

int32_t QB_ChartDrawPoint(int32_t slide, TChartPointInfo* point, int32_t part)
{
    return onSlide(slide, [&](Context& context, Slide& s) -> int32_t {
        if (!point)
            return QB_E_ARGUMENT;
        Drawer* drawer = context.currentDrawer();
        if (!drawer)
            return QB_E_DRAWER;
        // A false from drawPointPart becomes an argument error.
        return drawPointPart(s, drawer->device(), drawer->origin(), keyOf(*point), part) ? QB_OK : QB_E_ARGUMENT;
    });
}

int32_t QB_ChartSelectAll(int32_t slide, int32_t selectMode)
{
    return withEvents(slide, [&](Slide& s, ChartEvents& events) -> int32_t {
        // Modes 0 to 3 are accepted; a redraw event is queued only when selectAll reports a
        // change.
        if (selectMode < 0 || selectMode > 3)
            return QB_E_ARGUMENT;
        if (selectAll(s, selectMode))
            events.push_back(ChartEvent{QB_EV_REDRAW, {}, {}, 0});
        return QB_OK;
    });
}

int32_t QB_ChartGetActivePoint(int32_t slide, TChartPointInfo* point)
{
    return onSlide(slide, [&](Context&, Slide& s) -> int32_t {
        if (!point)
            return QB_E_ARGUMENT;
        // Having no active point is not an error: 1 tells the caller that nothing was filled.
        if (!s.point(s.active))
            return 1;
        fillKey(*point, s.active);
        return QB_OK;
    });
}

int32_t QB_ChartSetActivePoint(int32_t slide, TChartPointInfo* point, int32_t direction)
{
    return withEvents(slide, [&](Slide& s, ChartEvents& events) -> int32_t {
        if (!point)
            return QB_E_ARGUMENT;
        int32_t result = setActivePoint(s, keyOf(*point), direction, events);
        // On failure the caller's keys are left as they were.
        if (result == QB_OK)
            fillKey(*point, s.active);
        return result;
    });
}

int32_t QB_ChartGetPointInfo(int32_t slide, TChartPointInfo* point, int32_t what)
{
    return onSlide(slide, [&](Context&, Slide& s) -> int32_t {
        if (!point || what != QB_INFO_COMMAND)
            return QB_E_ARGUMENT;
        const ChartPoint* p = s.point(keyOf(*point));
        if (!p)
            return QB_E_ARGUMENT;
        // The command text is kept in the slide's scratch string, so point->text stays valid until
        // the next call that rewrites it; value carries the point's y.
        s.scratch = s.command(keyOf(*point));
        point->text = s.scratch.c_str();
        point->value = p->y;
        return QB_OK;
    });
}

int32_t QB_ChartGetTableLine(int32_t slide, TChartPointInfo* point)
{
    return onSlide(slide, [&](Context&, Slide& s) -> int32_t {
        if (!point)
            return QB_E_ARGUMENT;
        // Three states come in through the keys: key1 0 with key2 -2 gives the header, key1 0 with
        // any other key2 starts before the first point, and a real key continues after that point.
        if (point->key1 == 0 && point->key2 == kStartKey2) {
            s.scratch = ";Series;X;Y;Label";
            point->key2 = kHeaderKey2;
        } else {
            PointKey from = point->key1 == 0 ? PointKey{} : keyOf(*point);
            // A key that no longer names a point ends the iteration with 0 rather than an error.
            if (point->key1 != 0 && !s.point(from))
                return 0;
            PointKey next = nextSelected(s, from);
            if (!next.valid())
                return 0;
            s.scratch = tableLine(s, next);
            // The delivered point's keys are written back so that the next call continues after
            // it.
            fillKey(*point, next);
        }
        point->text = s.scratch.c_str();
        return 1;
    });
}

int32_t QB_OnMouseDown(int32_t slide, int32_t x, int32_t y, int32_t shift)
{
    // The mouse and key handlers share withEvents, so whatever events they queue reach the context
    // only after the slide has been updated.
    return withEvents(slide, [&](Slide& s, ChartEvents& events) -> int32_t { return mouseDown(s, QPoint(x, y), shift, events); });
}

int32_t QB_OnMouseMove(int32_t slide, int32_t x, int32_t y, int32_t shift)
{
    return withEvents(slide, [&](Slide& s, ChartEvents& events) -> int32_t { return mouseMove(s, QPoint(x, y), shift, events); });
}

int32_t QB_OnMouseUp(int32_t slide, int32_t x, int32_t y, int32_t shift)
{
    return withEvents(slide, [&](Slide& s, ChartEvents& events) -> int32_t { return mouseUp(s, QPoint(x, y), shift, events); });
}

int32_t QB_OnKeyPress(int32_t slide, int32_t key, int32_t shift)
{
    return withEvents(slide, [&](Slide& s, ChartEvents& events) -> int32_t { return keyPress(s, key, shift, events); });
}

} // extern "C"
