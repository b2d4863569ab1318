/*
 * Exercises TSliChart's painting, reload polling, buffer switching, creation, teardown and design
 * mode against the recording QB_ library reached through Fake(). Each test builds a chart through
 * the ChartTest fixture and calls ForgetCalls() to drop the calls made during setup. It then
 * triggers one action and pumps events with PaintUntilIdle. Finally it checks the recorded call
 * strings, the library's step budget and the paint hooks' counters.
 */
#include "chart_fixture.h"

#include <algorithm>

namespace {
const QColor kWhite(Qt::white);

// The library inks a 40 by 30 rectangle at the origin of the current device, so pixel (5, 5) shows
// the slide while (100, 100) stays white.
bool SlideOnScreen(const TSliChart& chart)
{
    return chart.ScreenSurface().pixelColor(5, 5) == Fake().ink;
}

// Returns the forward index of the last matching call, or -1; for calls A, B, A, C and "A", the
// reverse search stops one step from rbegin, giving 4 - 1 - 1 = 2.
int LastIndexOf(const std::string& call)
{
    const auto& calls = Fake().calls;
    const auto it = std::find(calls.rbegin(), calls.rend(), call);
    return it == calls.rend() ? -1 : static_cast<int>(calls.rend() - it) - 1;
}
} // namespace

enum class Trigger { Show, Redraw, Resize };

TEST_F(ChartTest, EveryWayOfPaintingStartsOnceStepsToTheEndAndFinishesOnce)
{
    // Six runs, one for each buffer mode and trigger, each from a freshly reset library.
    for (bool buffered : {false, true}) {
        for (Trigger trigger : {Trigger::Show, Trigger::Redraw, Trigger::Resize}) {
            SCOPED_TRACE(::testing::Message() << "buffered " << buffered << " trigger " << static_cast<int>(trigger));
            ResetFake();
            // Only the Show trigger builds the chart with its third argument false, leaving show()
            // itself to start the painting.
            auto chart = MakeChart({200, 150}, buffered, trigger != Trigger::Show);
            ForgetCalls();
            switch (trigger) {
            case Trigger::Show: chart->show(); break;
            case Trigger::Redraw: chart->Redraw(); break;
            case Trigger::Resize: chart->resize(260, 180); break;
            }
            PaintUntilIdle(*chart);
            EXPECT_EQ(paintStarts, 1);
            EXPECT_EQ(paintFinishes, 1);
            EXPECT_FALSE(chart->IsBusy());
            // Step counts stepsLeft down to zero before it returns 0, so a nonzero value means the
            // chart stopped asking for steps early.
            EXPECT_EQ(Fake().stepsLeft, 0) << "the drawing stopped before its end";
            EXPECT_EQ(chart->ScreenSurface().size(), chart->size());
            EXPECT_TRUE(SlideOnScreen(*chart));
            EXPECT_EQ(chart->ScreenSurface().pixelColor(100, 100), kWhite);
        }
    }
}

TEST_F(ChartTest, UnbufferedRedrawStepsTheScreenOnePaintAtATime)
{
    auto chart = MakeChart();
    ForgetCalls();
    chart->Redraw();
    EXPECT_TRUE(chart->IsBusy());
    EXPECT_EQ(Fake().CountPrefix("Step:"), 0) << "steps belong to paint events";
    PaintUntilIdle(*chart);
    // Step returns 1 for each of fullSteps steps and 0 once more, so a drawing run to its end
    // makes fullSteps + 1 calls.
    EXPECT_EQ(Fake().Count("Step:12"), Fake().fullSteps + 1);
    EXPECT_EQ(Fake().Count("Step:7"), 0);
    EXPECT_EQ(Fake().Count("Begin:0"), 1);
    EXPECT_EQ(Fake().Count("Refresh"), 1);
}

TEST_F(ChartTest, BufferedRedrawFillsTheBufferThenOverlaysTheScreen)
{
    auto chart = MakeChart({200, 150}, true);
    ForgetCalls();
    chart->Redraw();
    PaintUntilIdle(*chart);
    EXPECT_GE(Fake().Count("Step:7"), 2);
    // LastIndexOf gives -1 for a missing call, so this assert keeps the two order checks from
    // comparing against -1.
    const int overlay = LastIndexOf("Begin:8");
    ASSERT_GE(overlay, 0);
    EXPECT_LT(LastIndexOf("Step:7"), overlay);
    EXPECT_GT(LastIndexOf("Step:12"), overlay);
    EXPECT_TRUE(SlideOnScreen(*chart)) << "the buffer was not copied to the screen";
}

TEST_F(ChartTest, AValidBufferOfTheSameSizeMakesTheEraseAPlainCopy)
{
    auto chart = MakeChart({200, 150}, true);
    ForgetCalls();
    // Calling StartPaint directly, with no Redraw, is expected to reuse the buffer without firing
    // either paint hook.
    chart->StartPaint();
    PaintUntilIdle(*chart);
    EXPECT_EQ(paintStarts, 0);
    EXPECT_EQ(paintFinishes, 0);
    EXPECT_EQ(Fake().Count("Begin:0"), 0);
    EXPECT_EQ(Fake().Count("Begin:8"), 1);
    EXPECT_EQ(Fake().Count("Step:1"), 0);
}

TEST_F(ChartTest, HiddenOrTinyControlDrawsNothingAndPollsNothing)
{
    struct Case {
        QSize size;
        bool shown;
    };
    // Three sizes with a side of one pixel while shown, and a normal size while hidden.
    for (const Case& c : {Case{{1, 1}, true}, Case{{1, 100}, true}, Case{{100, 1}, true}, Case{{200, 150}, false}}) {
        SCOPED_TRACE(::testing::Message() << c.size.width() << "x" << c.size.height() << " shown " << c.shown);
        ResetFake();
        // With a reload result of 1, a poll that reached the library would return 1, so the
        // expected 0 shows the poll was skipped.
        Fake().reloadResult = 1;
        auto chart = MakeChart(c.size, false, c.shown);
        ForgetCalls();
        chart->Redraw();
        chart->StartPaint();
        EXPECT_EQ(chart->PollReload(), 0);
        PaintUntilIdle(*chart);
        // gtest evaluates the streamed message only when the check fails, so front() is read only
        // from a non-empty list.
        EXPECT_TRUE(Fake().calls.empty()) << Fake().calls.front();
        EXPECT_EQ(paintStarts, 0);
        EXPECT_FALSE(chart->IsBusy());
    }
}

TEST_F(ChartTest, PollReloadKeepsOnlyFailuresAndWaitsWhileBusy)
{
    auto chart = MakeChart();
    Fake().reloadResult = 1;
    // A successful poll is expected to reset LastResult from -9 to 0, and a failing poll to keep
    // its code.
    chart->LastResult = -9;
    EXPECT_EQ(chart->PollReload(), 1);
    EXPECT_EQ(chart->LastResult, 0);
    Fake().reloadResult = -5;
    EXPECT_EQ(chart->PollReload(), -5);
    EXPECT_EQ(chart->LastResult, -5);

    chart->Redraw();
    ForgetCalls();
    EXPECT_TRUE(chart->IsBusy());
    EXPECT_EQ(chart->PollReload(), 0);
    EXPECT_EQ(Fake().Count("Reload"), 0);
}

TEST_F(ChartTest, SwitchingTheBufferWhileDrawingRestartsTheDrawing)
{
    auto chart = MakeChart();
    int changes = 0;
    chart->OnPropertyChange = [&](TSliChart*) { ++changes; };
    chart->Redraw();
    ForgetCalls();
    // Switching mid-draw is expected to fire OnPaintStart at once, before any event is processed.
    chart->SetHasBuffer(true);
    EXPECT_EQ(paintStarts, 1);
    EXPECT_EQ(changes, 1);
    PaintUntilIdle(*chart);
    EXPECT_EQ(paintFinishes, 1);
    EXPECT_GT(Fake().Count("Step:7"), 0);
    EXPECT_TRUE(SlideOnScreen(*chart));

    chart->SetHasBuffer(true);
    EXPECT_EQ(changes, 1) << "no change, no event";
    chart->SetHasBuffer(false);
    EXPECT_EQ(changes, 2);
}

TEST_F(ChartTest, CreationOpensASlideAndDestructionTakesItDownSilently)
{
    auto chart = MakeChart({200, 150}, true);
    EXPECT_TRUE(Fake().Called("WorkStart"));
    EXPECT_TRUE(Fake().Called("Line:#NewSlide"));
    EXPECT_EQ(chart->Slide, 1);
    EXPECT_EQ(Fake().user, chart.get());

    int events = 0;
    chart->OnSlideChange = [&](TSliChart*, TChartBackInfo&) { ++events; };
    // The library fires a slide-changed event when it receives #DeleteSlide, so the teardown
    // triggers a callback while the control is being destroyed.
    Fake().fireOnLine = "#DeleteSlide";
    Fake().fireCode = QB_EV_SLIDE_CHANGED;
    ForgetCalls();
    chart.reset();
    const std::vector<std::string> expected = {"Line:#EchoFile", "Line:#DeleteFilm", "Line:#DeleteSlide",
                                               "DrawerDelete:4", "DrawerDelete:4", "WorkFinish"};
    EXPECT_EQ(Fake().calls, expected);
    EXPECT_EQ(events, 0) << "an event reached an owner that may be gone";
    // Fire returns -1 only when no callback is stored; the callback registered at creation remains
    // and is expected to answer 0 once the control is gone.
    EXPECT_EQ(Fake().Fire(QB_EV_SLIDE_CHANGED), 0) << "a slide that outlived its control";
}

TEST_F(ChartTest, DesignModeShowsThePlaceholderSlideOnly)
{
    TSliChart chart(nullptr, true);
    chart.setObjectName(QStringLiteral("zrdBox"));
    chart.resize(120, 90);
    EXPECT_FALSE(Fake().Called("Line:#NewSlide"));
    // Painting twice must send the placeholder lines once but draw twice.
    chart.Paint();
    chart.Paint();
    const std::vector<std::string> lines = {"Line:#NewSlide design_time_zrdBox", "Line:#SetFilm design_time_film",
                                            "Line:#Title.Justify left",          "Line:#Title zrdBox",
                                            "Line:#Slide.Background 7",          "Line:#Slide.Border 1",
                                            "Line:#Slide.BorderColor 0",         "Line:#ExtraY 0",
                                            "Line:#Slide design_time_zrdBox"};
    std::vector<std::string> sent;
    for (const auto& call : Fake().calls)
        if (call.rfind("Line:", 0) == 0) sent.push_back(call);
    EXPECT_EQ(sent, lines);
    EXPECT_EQ(Fake().Count("Draw"), 2);
    TChartBackInfo info{};
    info.user = &chart;
    info.code = QB_EV_DATA_CHANGED;
    chart.OnDataChange = [](TSliChart*, TChartBackInfo&) {};
    // ChartCallBack is called directly with the design-time chart as its user; a data-change event
    // is expected to return 0.
    EXPECT_EQ(TSliChart::ChartCallBack(&info), 0);
}
