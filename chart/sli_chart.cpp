// The control's life, commands, properties and the library's event callback.
#include "sli_chart.h"

#include <QMenu>
#include <set>

namespace {
// Slides that a control made can outlive it (a slide moved to another film is not taken
// down with the control's film), so the callback answers only for controls still alive.
std::set<const TSliChart*>& LiveCharts()
{
    static std::set<const TSliChart*> charts;
    return charts;
}
} // namespace

TSliChart::TSliChart(QWidget* parent, bool designMode) : QWidget(parent), designMode_(designMode)
{
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel comes from the screen surface: Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The library highlights points under a moving mouse, with or without a button held.
    setMouseTracking(true);
    LiveCharts().insert(this);
    ResizeScreenSurface();
    // The library first ran where the control had to mask every floating-point exception
    // after starting it; a Linux process has them all masked already, so nothing is set.
    QB_WorkStart();
    if (!designMode_) {
        SendCommand(QStringLiteral("#NewSlide"));
        QB_SlideCallBack(Slide, &TSliChart::ChartCallBack, this);
    }
}

TSliChart::~TSliChart()
{
    // The owner's handlers may refer to objects destroyed before this control: events
    // raised while the slide is taken down reach nobody.
    destroying_ = true;
    DetachGrid();
    SendCommand(QStringLiteral("#EchoFile"));
    SendCommand(QStringLiteral("#DeleteFilm"));
    SendCommand(QStringLiteral("#DeleteSlide"));
    if (screenDrawer_ >= 0) QB_DrawerDelete(screenDrawer_);
    if (bufferDrawer_ >= 0) QB_DrawerDelete(bufferDrawer_);
    QB_WorkFinish();
    LiveCharts().erase(this);
}

void TSliChart::SendCommand(const QString& line)
{
    const QByteArray text = line.toUtf8();
    LastResult = QB_DataLine(&Slide, text.constData());
}

void TSliChart::LoadDataFile(const QString& fileName)
{
    const QByteArray name = fileName.toUtf8();
    if (OnDataFile && !destroying_) {
        TChartBackInfo info{};
        info.text = name.constData();
        const TChartEvent handler = OnDataFile;
        handler(this, info);
    }
    LastResult = QB_DataFile(&Slide, name.constData());
}

void TSliChart::MaxZoom()
{
    LastResult = QB_SlideMaxZoom(Slide);
}

void TSliChart::SelectAll()
{
    LastResult = QB_ChartSelectAll(Slide, selectMode_);
}

void TSliChart::SetSlideRect()
{
    LastResult = QB_SlideSetRect(Slide, 0, 0, width() - 1, height() - 1);
}

int32_t TSliChart::PollReload()
{
    if (!isVisible() || IsBusy() || width() < 2 || height() < 2) return 0;
    const int32_t result = QB_SlideReload(Slide);
    LastResult = result < 0 ? result : 0;
    return result;
}

void TSliChart::SetPropertyCommand(const QString& line)
{
    SendCommand(line);
    if (OnPropertyChange) OnPropertyChange(this);
}

void TSliChart::SetSelectMode(TSelectMode mode)
{
    if (mode < smNone || mode > smInvert) return;
    selectMode_ = mode;
    SetPropertyCommand(QStringLiteral("#SelectMode=%1").arg(static_cast<int>(mode)));
}

void TSliChart::SetSelectShape(TSelectShape shape)
{
    if (shape < shNone || shape > shStrip) return;
    selectShape_ = shape;
    SetPropertyCommand(QStringLiteral("#SelectShape=%1").arg(static_cast<int>(shape)));
}

void TSliChart::SetSelectOutside(bool on)
{
    selectOutside_ = on;
    SetPropertyCommand(on ? QStringLiteral("#SelectOutside=on") : QStringLiteral("#SelectOutside=off"));
}

void TSliChart::SetHasStatus(bool on)
{
    hasStatus_ = on;
    SendCommand(on ? QStringLiteral("#StatusBar.Visible=on") : QStringLiteral("#StatusBar.Visible=off"));
}

void TSliChart::SetHasBuffer(bool on)
{
    if (on == hasBuffer_) return;
    if (!on) FreeBuffer();
    hasBuffer_ = on;
    // A drawing half done through the old path cannot be finished through the new one.
    if (drawing_) Redraw();
    if (OnPropertyChange) OnPropertyChange(this);
}

void TSliChart::SetSelectedPointsGrid(TStringGrid* grid)
{
    DetachGrid();
    grid_ = grid;
    if (!grid) return;
    grid->OnSelectCell = [this](TStringGrid*, int col, int row) { GridSelectCell(col, row); };
    grid->OnDblClick = [this](TStringGrid*) { GridDblClick(); };
}

void TSliChart::DetachGrid()
{
    if (!grid_) return;
    grid_->OnSelectCell = nullptr;
    grid_->OnDblClick = nullptr;
    grid_ = nullptr;
}

int32_t TSliChart::ChartCallBack(TChartBackInfo* info)
{
    if (!info || !info->user || !LiveCharts().count(static_cast<const TSliChart*>(info->user))) return 0;
    auto* chart = static_cast<TSliChart*>(info->user);
    if (chart->designMode_ || chart->destroying_) return 0;
    return chart->HandleCallBack(*info);
}

int32_t TSliChart::HandleCallBack(TChartBackInfo& info)
{
    const TChartEvent* event = nullptr;
    switch (info.code) {
    case QB_EV_DATA_CHANGED: event = &OnDataChange; break;
    case QB_EV_ZOOM: Redraw(); event = &OnZoom; break;
    case QB_EV_POINT_ACTIVATED:
    case QB_EV_POINT_ACTIVATED_BY_KEY: event = &OnPointActivate; break;
    case QB_EV_POINT_SELECTED: DrawSelectedPoint(info); event = &OnPointSelect; break;
    case QB_EV_POINT_HIGHLIGHTED: event = &OnPointHighlight; break;
    case QB_EV_SCENE_CHANGED: event = &OnSceneChange; break;
    case QB_EV_STATUS: event = &OnStatusChange; break;
    case QB_EV_SLIDE_CHANGED: event = &OnSlideChange; break;
    case QB_EV_POINT_COMMAND: event = &OnPointExecute; break;
    case QB_EV_REDRAW: Redraw(); return 0;
    default: return 0;
    }
    if (!*event) return 0;
    // An export must not be disturbed by what the events do; the status text is the
    // exception, so that the owner can show progress.
    if (!drawingOff_ || info.code == QB_EV_STATUS) {
        const TChartEvent handler = *event; // the handler may reassign the event
        handler(this, info);
    }
    if (!drawingOff_) SelectDrawer();
    return 1;
}

void TSliChart::DrawSelectedPoint(const TChartBackInfo& info)
{
    // The buffer keeps the selection marks too, so that a copy of it shows them; an export
    // keeps its own drawer.
    if (!hasBuffer_ || !HasMemoryContext() || drawingOff_) return;
    UseBufferDrawer();
    TChartPointInfo point{};
    point.key1 = info.key1;
    point.key2 = info.key2;
    for (int32_t part : {QB_PART_MARKER, QB_PART_SELECTION, QB_PART_ACTIVE, QB_PART_LABEL})
        QB_ChartDrawPoint(Slide, &point, part);
    SelectDrawer();
}

void TSliChart::MakeDesignSlide()
{
    UseScreenDrawer();
    const QString name = objectName();
    if (designSlideMade_) {
        SendCommand(QStringLiteral("#Slide design_time_%1").arg(name));
    } else {
        designSlideMade_ = true;
        SendCommand(QStringLiteral("#NewSlide design_time_%1").arg(name));
        SendCommand(QStringLiteral("#SetFilm design_time_film"));
        SendCommand(QStringLiteral("#Title.Justify left"));
        SendCommand(QStringLiteral("#Title %1").arg(name));
        SendCommand(QStringLiteral("#Slide.Background 7"));
        SendCommand(QStringLiteral("#Slide.Border 1"));
        SendCommand(QStringLiteral("#Slide.BorderColor 0"));
        SendCommand(QStringLiteral("#ExtraY 0"));
    }
    QB_SlideMaxZoom(Slide);
    SetSlideRect();
    QB_SlideRefresh(Slide);
    QB_SlideDraw(Slide);
}

void ChartWorkDebug(const QString& logName)
{
    const QByteArray name = logName.toUtf8();
    QB_WorkDebug(name.constData(), 0);
}

int32_t StepThroughSlides(TSliChart& chart, const std::function<void(int32_t index)>& visit)
{
    const int32_t saved = chart.Slide;
    chart.SendCommand(QStringLiteral("#Slide <<"));
    // A film that leads back to a slide already seen would otherwise be walked forever.
    std::set<int32_t> seen;
    int32_t count = 0;
    for (;;) {
        seen.insert(chart.Slide);
        ++count;
        if (visit) visit(count);
        const int32_t before = chart.Slide;
        chart.SendCommand(QStringLiteral("#Slide >"));
        if (chart.Slide == before || seen.count(chart.Slide) > 0) break;
    }
    chart.Slide = saved;
    return count;
}
