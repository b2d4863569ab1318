/*
 * Tests how TSliChart turns property setters, commands, file loads and the film walk into calls on
 * the fake library, whose recorded call strings and scripted results the assertions inspect. Each
 * test builds its control through the ChartTest fixture.
 */
#include "chart_fixture.h"

TEST_F(ChartTest, PropertiesSendTheirCommandLines)
{
    auto chart = MakeChart();
    int changes = 0;
    // Counts OnPropertyChange calls, which should fire for the selection settings but not for the
    // status bar.
    chart->OnPropertyChange = [&](TSliChart*) { ++changes; };
    ForgetCalls();
    chart->SetHasStatus(true);
    chart->SetHasStatus(false);
    EXPECT_EQ(changes, 0);
    chart->SetSelectOutside(true);
    chart->SetSelectOutside(false);
    chart->SetSelectMode(smUnselect);
    chart->SetSelectShape(shHalf);
    EXPECT_EQ(changes, 4);
    const std::vector<std::string> expected = {
        "Line:#StatusBar.Visible=on", "Line:#StatusBar.Visible=off", "Line:#SelectOutside=on",
        "Line:#SelectOutside=off",    "Line:#SelectMode=2",          "Line:#SelectShape=3"};
    EXPECT_EQ(Fake().calls, expected);
    EXPECT_TRUE(chart->HasStatus() == false && chart->SelectOutside() == false);
    EXPECT_EQ(chart->SelectMode(), smUnselect);
    EXPECT_EQ(chart->SelectShape(), shHalf);

    // Seven is not a TSelectMode value, so the setter keeps the earlier mode.
    chart->SetSelectMode(static_cast<TSelectMode>(7));
    EXPECT_EQ(chart->SelectMode(), smUnselect) << "an ordinal outside the set is refused";
}

TEST_F(ChartTest, CommandsAndFilesKeepTheLibraryResult)
{
    auto chart = MakeChart();
    std::string announced;
    // The handler checks that OnDataFile runs before the library is asked to load the file.
    chart->OnDataFile = [&](TSliChart*, TChartBackInfo& info) {
        announced = info.text;
        EXPECT_FALSE(Fake().Called("File:data/a.zrd")) << "announced before the load";
    };
    chart->LoadDataFile(QStringLiteral("data/a.zrd"));
    EXPECT_EQ(announced, "data/a.zrd");
    EXPECT_TRUE(Fake().Called("File:data/a.zrd"));
    Fake().lineResult = -4;
    chart->SendCommand(QStringLiteral("#ShowTN=never"));
    EXPECT_EQ(chart->LastResult, -4);
    ForgetCalls();
    chart->SetSlideRect();
    // For the default 200 by 150 control, the rectangle ends at the last pixel, 199 and 149.
    EXPECT_TRUE(Fake().Called("SetRect:0,0,199,149"));
    chart->MaxZoom();
    EXPECT_TRUE(Fake().Called("MaxZoom"));
}

// The fake's next map gives each slide its follower. The walk starts at slide 1, stops at a slide
// with no follower or one already visited, and restores the slide shown before. In the third case,
// 3 leads back to 1, so the walk visits 1, 2, 3 and stops.
TEST_F(ChartTest, WalkingTheFilmStopsAtTheEndOrAtASlideSeenBefore)
{
    struct Case {
        std::map<int32_t, int32_t> next;
        std::vector<int32_t> visited;
    };
    const Case cases[] = {
        {{}, {1}},
        {{{1, 2}, {2, 3}}, {1, 2, 3}},
        {{{1, 2}, {2, 3}, {3, 1}}, {1, 2, 3}},
        {{{1, 2}, {2, 3}, {3, 2}}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        ResetFake();
        auto chart = MakeChart({200, 150}, false, false);
        Fake().next = c.next;
        chart->Slide = 5;
        std::vector<int32_t> visited;
        std::vector<int32_t> indexes;
        const int32_t count = StepThroughSlides(*chart, [&](int32_t index) {
            visited.push_back(chart->Slide);
            indexes.push_back(index);
        });
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(count, static_cast<int32_t>(c.visited.size()));
        EXPECT_EQ(indexes.back(), count);
        EXPECT_EQ(chart->Slide, 5);
    }
}

TEST(ChartDebug, OpensTheLibraryLog)
{
    ResetFake();
    // The expected call string carries the log name and a trailing 0 from the library call.
    ChartWorkDebug(QStringLiteral("Quillet.log"));
    EXPECT_TRUE(Fake().Called("WorkDebug:Quillet.log:0"));
}
