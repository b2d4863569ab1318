/*
 * Implements the QB_ C functions in process, recording each call as a short string in the global
 * g_fake and returning results that tests set in its fields. Drawers live in a map keyed by ids
 * from nextDrawerId; creating or using a drawer makes it current, and drawing inks a 40 by 30
 * rectangle on the current device drawer. QB_SlideBeginDraw loads a step budget that
 * QB_SlideContinueDraw counts down. QB_SlideCallBack stores the chart's callback and user pointer,
 * which Fire uses to raise events, including during QB_DataLine or QB_SlideDraw when a test asks
 * for that. ResetFake restores every field to its default between cases.
 */
#include "fake_quenby.h"

#include <QPainter>
#include <algorithm>

namespace {
FakeQuenby g_fake;

// Calls are kept in the order they arrive, which the order-checking tests rely on.
void Record(std::string call)
{
    g_fake.calls.push_back(std::move(call));
}

// Paints only when the current drawer is a device drawer with a device set; if the painter fails
// to begin, the device is left untouched.
void InkCurrentDevice()
{
    auto it = g_fake.drawers.find(g_fake.current);
    if (it == g_fake.drawers.end() || it->second.kind != QB_DRAWER_DEVICE || !it->second.device) return;
    QPaintDevice* device = it->second.device;
    QPainter painter;
    if (!painter.begin(device)) return;
    painter.fillRect(QRect(0, 0, 40, 30), g_fake.ink);
    painter.end();
}

// Records every call, inks only outside the overlay phase, and returns 1 while budget remains,
// decrementing it; with a budget of 3, the calls return 1, 1, 1, then 0.
int32_t Step(int32_t mode)
{
    Record("Step:" + std::to_string(mode));
    if (g_fake.fullPhase) InkCurrentDevice();
    if (g_fake.stepsLeft <= 0) return 0;
    --g_fake.stepsLeft;
    return 1;
}
} // namespace

FakeQuenby& Fake()
{
    return g_fake;
}

void ResetFake()
{
    g_fake = FakeQuenby{};
}

int FakeQuenby::Count(const std::string& call) const
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

int FakeQuenby::CountPrefix(const std::string& prefix) const
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// Returns -1 when no callback is stored; otherwise it passes the user pointer stored at
// registration, so the chart receives itself.
int32_t FakeQuenby::Fire(int32_t code, const char* text, int32_t key1, int32_t key2)
{
    if (!callback) return -1;
    TChartBackInfo info{};
    info.user = user;
    info.code = code;
    info.text = text;
    info.key1 = key1;
    info.key2 = key2;
    return callback(&info);
}

extern "C" {

int32_t QB_WorkStart(void) { Record("WorkStart"); return 0; }
int32_t QB_WorkFinish(void) { Record("WorkFinish"); return 0; }
int32_t QB_WorkDebug(const char* name, int32_t flags)
{
    Record("WorkDebug:" + std::string(name) + ":" + std::to_string(flags));
    return 0;
}

int32_t QB_DataLine(int32_t* slide, const char* line)
{
    const std::string text = line;
    Record("Line:" + text);
    // "#NewSlide" gets the next number; "#Slide <<" jumps to firstSlide, and "#Slide >" follows
    // the next map, leaving the slide unchanged when it has no successor.
    if (text == "#NewSlide") *slide = ++g_fake.lastSlide;
    if (text == "#Slide <<") *slide = g_fake.firstSlide;
    if (text == "#Slide >") {
        auto it = g_fake.next.find(*slide);
        if (it != g_fake.next.end()) *slide = it->second;
    }
    // The event fires after the line is recorded, so the call list shows the line before anything
    // the handler does.
    if (!g_fake.fireOnLine.empty() && text == g_fake.fireOnLine) g_fake.Fire(g_fake.fireCode);
    return g_fake.lineResult;
}

int32_t QB_DataFile(int32_t*, const char* fileName)
{
    Record("File:" + std::string(fileName));
    return 0;
}

int32_t QB_DrawerCreate(TChartDrawerInfo* info)
{
    // The kind is recorded even when creation fails; a negative createResult returns without
    // storing a drawer or changing the current one.
    Record("DrawerCreate:" + std::to_string(info->kind));
    if (g_fake.createResult < 0) return g_fake.createResult;
    const int32_t id = g_fake.nextDrawerId++;
    g_fake.drawers[id] = FakeDrawer{info->kind, static_cast<QPaintDevice*>(info->dc),
                                    info->fileName ? info->fileName : ""};
    g_fake.current = id;
    return id;
}

int32_t QB_DrawerUse(int32_t id)
{
    // An unknown id returns -1 and leaves the current drawer as it was.
    if (!g_fake.drawers.count(id)) return -1;
    g_fake.current = id;
    return 0;
}

int32_t QB_DrawerUpdate(TChartDrawerInfo* info)
{
    auto it = g_fake.drawers.find(g_fake.current);
    if (it == g_fake.drawers.end()) return -1;
    // Only the device of the current drawer changes, and the call is not recorded.
    it->second.device = static_cast<QPaintDevice*>(info->dc);
    return 0;
}

int32_t QB_DrawerSave(void)
{
    Record("DrawerSave");
    return g_fake.saveResult;
}

int32_t QB_DrawerDelete(int32_t id)
{
    // The kind is read before erasing, and -1 is recorded for an unknown id; operator[] runs only
    // after count() has found the id, so it adds no entry.
    Record("DrawerDelete:" + std::to_string(g_fake.drawers.count(id) ? g_fake.drawers[id].kind : -1));
    g_fake.drawers.erase(id);
    return 0;
}

int32_t QB_SlideCallBack(int32_t, TChartCallBack callback, void* user)
{
    // One callback serves every slide, and a later registration replaces it.
    g_fake.callback = callback;
    g_fake.user = user;
    return 0;
}

int32_t QB_SlideSetRect(int32_t, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Record("SetRect:" + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
           std::to_string(bottom));
    return 0;
}

int32_t QB_SlideMaxZoom(int32_t) { Record("MaxZoom"); return 0; }
int32_t QB_SlideRefresh(int32_t) { Record("Refresh"); return 0; }

int32_t QB_SlideDraw(int32_t)
{
    Record("Draw");
    auto it = g_fake.drawers.find(g_fake.current);
    // kindAtDraw holds the current drawer's kind, or -1 when there is none; it becomes -2 if an
    // event fired during the draw made a drawer of a different kind current.
    g_fake.kindAtDraw = it == g_fake.drawers.end() ? -1 : it->second.kind;
    InkCurrentDevice();
    for (const auto& [code, text] : g_fake.eventsDuringDraw) g_fake.Fire(code, text.c_str());
    it = g_fake.drawers.find(g_fake.current);
    if (it != g_fake.drawers.end() && it->second.kind != g_fake.kindAtDraw) g_fake.kindAtDraw = -2;
    return g_fake.drawResult;
}

int32_t QB_SlideReload(int32_t)
{
    Record("Reload");
    return g_fake.reloadResult;
}

int32_t QB_SlideBeginDraw(int32_t, int32_t mode)
{
    Record("Begin:" + std::to_string(mode));
    // The overlay mode loads overlaySteps and turns off inking; any other mode loads fullSteps and
    // inks on each step.
    g_fake.stepsLeft = mode == QB_BEGIN_OVERLAY ? g_fake.overlaySteps : g_fake.fullSteps;
    g_fake.fullPhase = mode != QB_BEGIN_OVERLAY;
    return 0;
}

int32_t QB_SlideContinueDraw(int32_t, int32_t mode) { return Step(mode); }

int32_t QB_ChartDrawPoint(int32_t, TChartPointInfo* point, int32_t part)
{
    Record("DrawPoint:" + std::to_string(point->key1) + "," + std::to_string(point->key2) + ":" +
           std::to_string(part));
    return 0;
}

int32_t QB_ChartSelectAll(int32_t, int32_t mode)
{
    Record("SelectAll:" + std::to_string(mode));
    return 0;
}

int32_t QB_ChartGetActivePoint(int32_t, TChartPointInfo* point)
{
    // Keys are written only on success, so a failing call leaves the caller's point as it was.
    if (g_fake.activeResult == 0) {
        point->key1 = g_fake.activeKey1;
        point->key2 = g_fake.activeKey2;
    }
    return g_fake.activeResult;
}

int32_t QB_ChartSetActivePoint(int32_t, TChartPointInfo* point, int32_t direction)
{
    // The call is recorded before the keys are overwritten, so the string shows the point the
    // chart asked for.
    Record("SetActive:" + std::to_string(point->key1) + "," + std::to_string(point->key2) + ":" +
           std::to_string(direction));
    if (g_fake.setActiveResult == 0) {
        point->key1 = g_fake.nextKey1;
        point->key2 = g_fake.nextKey2;
    }
    return g_fake.setActiveResult;
}

int32_t QB_ChartGetPointInfo(int32_t, TChartPointInfo* point, int32_t what)
{
    Record("PointInfo:" + std::to_string(point->key1) + "," + std::to_string(point->key2) + ":" +
           std::to_string(what));
    // text points into pointCommand's storage and stays valid only until that string changes.
    point->text = g_fake.pointCommand.c_str();
    point->value = 2.5;
    return 0;
}

int32_t QB_ChartGetTableLine(int32_t, TChartPointInfo* point)
{
    // Keys 0 and -2 restart the list; each line returns 1 with keys 100 + index and 200 + index,
    // and 0 once the list is exhausted, so index 3 of four lines gets 103 and 203.
    if (point->key1 == 0 && point->key2 == -2) g_fake.tableIndex = 0;
    if (g_fake.tableIndex >= g_fake.tableLines.size()) return 0;
    const size_t row = g_fake.tableIndex++;
    point->text = g_fake.tableLines[row].c_str();
    point->key1 = 100 + static_cast<int32_t>(row);
    point->key2 = 200 + static_cast<int32_t>(row);
    return 1;
}

int32_t QB_OnMouseDown(int32_t, int32_t x, int32_t y, int32_t shift)
{
    Record("MouseDown:" + std::to_string(x) + "," + std::to_string(y) + ":" + std::to_string(shift));
    return 0;
}

int32_t QB_OnMouseMove(int32_t, int32_t, int32_t, int32_t shift)
{
    // Moves and releases record only the shift state, not the coordinates.
    Record("MouseMove:" + std::to_string(shift));
    return 0;
}

int32_t QB_OnMouseUp(int32_t, int32_t, int32_t, int32_t shift)
{
    Record("MouseUp:" + std::to_string(shift));
    return g_fake.mouseUpResult;
}

int32_t QB_OnKeyPress(int32_t, int32_t key, int32_t shift)
{
    Record("Key:" + std::to_string(key) + ":" + std::to_string(shift));
    return g_fake.keyResult;
}

} // extern "C"
