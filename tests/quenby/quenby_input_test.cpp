// Mouse, keys, active and selected points, and the events each of them raises.
#include "quenby_fixture.h"

#include <QImage>

namespace {

// Short names for the button flags passed as shift.
constexpr int32_t kLeft = QB_LEFT;
constexpr int32_t kRight = QB_RIGHT;

// Four points on a slide zoomed to show them all: P1 (1,1), P2 (5,5) and P3 (9,1) in series 1, and
// Q1 (5,9) in series 2; only P1 and Q1 have commands.
class QuenbyInputTest : public QuenbyTest {
protected:
    void SetUp() override
    {
        QuenbyTest::SetUp();
        // Three points of one series far apart, one of another series.
        sendAll({"#Series first", "1\t1\tP1\tstart readme.txt", "5\t5\tP2", "9\t1\tP3", "#Series second",
                 "5\t9\tQ1\techo hello", "#SelectMode=1", "#SelectShape=1"});
        // Fits every point into the view, so pixelOf can find each one.
        QB_SlideMaxZoom(slide);
        // Setup's own events are dropped, so codes() shows only what the test raised.
        events.clear();
    }

    // Press and release at the same spot with the same flags.
    void click(QPoint at, int32_t shift = kLeft)
    {
        QB_OnMouseDown(slide, at.x(), at.y(), shift);
        QB_OnMouseUp(slide, at.x(), at.y(), shift);
    }

    // Press, a move to the midpoint and a move to the end with the left button held, then release.
    void drag(QPoint from, QPoint to)
    {
        QB_OnMouseDown(slide, from.x(), from.y(), kLeft);
        QB_OnMouseMove(slide, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2, kLeft);
        QB_OnMouseMove(slide, to.x(), to.y(), kLeft);
        QB_OnMouseUp(slide, to.x(), to.y(), kLeft);
    }
};

} // namespace

TEST_F(QuenbyInputTest, ClickActivatesAndSelects)
{
    // The pixel where P2 is drawn, found by hovering; the test stops if P2 was not found.
    QPoint p2 = pixelOf(1, 2);
    ASSERT_GE(p2.x(), 0);
    click(p2);
    // A click activates the point first, then selects it.
    EXPECT_EQ(codes(), (std::vector<int32_t>{QB_EV_POINT_ACTIVATED, QB_EV_POINT_SELECTED}));
    EXPECT_EQ(events[0].key1, 1);
    EXPECT_EQ(events[0].key2, 2);
    // The event's value is the point's y: 5 for P2, as 9 for Q1 in the table test.
    EXPECT_EQ(events[0].value, 5.0);
    EXPECT_NE(events[0].text.find("P2"), std::string::npos);
    TChartPointInfo active{};
    ASSERT_EQ(QB_ChartGetActivePoint(slide, &active), 0);
    EXPECT_EQ(active.key1, 1);
    EXPECT_EQ(active.key2, 2);

    // Invert takes the selection away again; a click on empty space does nothing.
    send("#SelectMode=3");
    // Invert mode: clicking the selected P2 again activates it but removes it from the selection.
    events.clear();
    click(p2);
    EXPECT_EQ(codes(), (std::vector<int32_t>{QB_EV_POINT_ACTIVATED, QB_EV_POINT_SELECTED}));
    // Only the header is left.
    EXPECT_EQ(tableLines(slide).size(), 1u);
    events.clear();
    // (2,2) near the corner hits no point, so the click raises nothing.
    click(QPoint(2, 2));
    EXPECT_TRUE(events.empty());
}

TEST_F(QuenbyInputTest, DragSelectsByShapeOrZooms)
{
    // The rectangle is 8 pixels wider than P1 and P2 on each side and leaves P3 outside.
    QPoint p1 = pixelOf(1, 1), p2 = pixelOf(1, 2), p3 = pixelOf(1, 3);
    // A rectangle around the two lower left points.
    drag(QPoint(p1.x() - 8, p2.y() - 8), QPoint(p2.x() + 8, p1.y() + 8));
    // One selection per point, in key order, then one scene change for the whole drag.
    EXPECT_EQ(codes(), (std::vector<int32_t>{QB_EV_POINT_SELECTED, QB_EV_POINT_SELECTED, QB_EV_SCENE_CHANGED}));
    // Each table line is series, x, y and label; the header begins with an empty field.
    EXPECT_EQ(tableLines(slide), (std::vector<std::string>{";Series;X;Y;Label", "first;1;1;P1", "first;5;5;P2"}));

    // A strip across a drag from P1 towards P3 that ends short of P3.
    send("#SelectShape=4");
    // Mode 2 with a strip from just left of P1 to halfway toward P2 leaves one point in the table.
    send("#SelectMode=2");
    events.clear();
    drag(p1 - QPoint(4, 0), QPoint((p1.x() + p2.x()) / 2, p1.y()));
    EXPECT_EQ(tableLines(slide).size(), 2u);

    // No shape: the drag zooms, and the zoomed view puts P3 out of reach.
    send("#SelectShape=0");
    events.clear();
    // With no shape, the same kind of rectangle zooms to it and raises only QB_EV_ZOOM.
    drag(QPoint(p1.x() - 10, p2.y() - 10), QPoint(p2.x() + 10, p1.y() + 10));
    EXPECT_EQ(codes(), std::vector<int32_t>{QB_EV_ZOOM});
    // P3 is outside the zoomed view, so no hover finds it.
    EXPECT_LT(pixelOf(1, 3).x(), 0);
    QB_SlideMaxZoom(slide);
    // Zooming back out puts P3 on exactly the pixel it had before.
    EXPECT_EQ(pixelOf(1, 3), p3);
}

// Repeated 4x4 zooms at the centre stop before the view becomes too small to draw.
TEST_F(QuenbyInputTest, ZoomStopsShortOfAnUndrawableView)
{
    send("#SelectShape=0");
    int zooms = 0;
    for (int i = 0; i < 20; ++i) {
        events.clear();
        // Each drag that zooms raises one event, so the events counted are the zooms that
        // happened.
        drag(QPoint(200, 150), QPoint(204, 154));
        zooms += int(events.size());
    }
    EXPECT_GT(zooms, 0);
    // Fewer than 20 events for 20 drags: some drags no longer zoomed.
    EXPECT_LT(zooms, 20);
    QImage image(400, 300, QImage::Format_RGB32);
    TChartDrawerInfo info{};
    info.kind = QB_DRAWER_DEVICE;
    info.dc = &image;
    int32_t drawer = QB_DrawerCreate(&info);
    // The smallest view the zooms reached still draws.
    EXPECT_EQ(QB_SlideDraw(slide), 0);
    QB_DrawerDelete(drawer);
}

// Points pushed out of view by a zoom are selected by a shape only with SelectOutside on.
TEST_F(QuenbyInputTest, SelectOutsideReachesBeyondThePlot)
{
    QPoint p1 = pixelOf(1, 1), p2 = pixelOf(1, 2);
    send("#SelectShape=0");
    drag(QPoint(p1.x() - 10, p2.y() - 10), QPoint(p2.x() + 10, p1.y() + 10)); // P3 and Q1 leave the plot
    p1 = pixelOf(1, 1);
    ASSERT_GE(p1.x(), 0);
    send("#SelectShape=3"); // the half-plane right of the press point
    drag(p1 - QPoint(5, 0), p1 + QPoint(15, 0));
    // Header plus P1 and P2, the two points still in view.
    EXPECT_EQ(tableLines(slide).size(), 3u);
    // Clears the selection, so the next count shows only the second drag.
    QB_ChartSelectAll(slide, 2);
    send("#SelectOutside=on");
    drag(p1 - QPoint(5, 0), p1 + QPoint(15, 0));
    // Header plus all four points, the two off the plot included.
    EXPECT_EQ(tableLines(slide).size(), 5u);
}

// Hovering raises a highlight only when the point under the mouse changes, and a status text on
// each move.
TEST_F(QuenbyInputTest, MoveHighlightsAndReportsStatus)
{
    QPoint p3 = pixelOf(1, 3);
    QB_OnMouseMove(slide, p3.x(), p3.y(), 0);
    // A highlight of P3, then the status text naming it.
    ASSERT_EQ(codes(), (std::vector<int32_t>{QB_EV_POINT_HIGHLIGHTED, QB_EV_STATUS}));
    EXPECT_EQ(events[0].key2, 3);
    EXPECT_NE(events[1].text.find("P3"), std::string::npos);
    events.clear();
    QB_OnMouseMove(slide, p3.x(), p3.y(), 0);
    // The same position again raises neither event.
    EXPECT_TRUE(events.empty()) << "nothing new, nothing raised";
    // Over empty space there is no highlight, only a status that begins with the x coordinate.
    QB_OnMouseMove(slide, 2, 2, 0);
    ASSERT_EQ(codes(), std::vector<int32_t>{QB_EV_STATUS});
    EXPECT_EQ(events[0].text.rfind("x=", 0), 0u);
}

// A double click on a point with a command raises that command once, whether both press and
// release or only the release carry the double flag.
TEST_F(QuenbyInputTest, DoubleClickRaisesThePointCommand)
{
    QPoint q1 = pixelOf(2, 1);
    QB_OnMouseDown(slide, q1.x(), q1.y(), kLeft | QB_DOUBLE);
    QB_OnMouseUp(slide, q1.x(), q1.y(), kLeft | QB_DOUBLE);
    ASSERT_EQ(codes(), (std::vector<int32_t>{QB_EV_POINT_ACTIVATED, QB_EV_POINT_COMMAND}));
    EXPECT_EQ(events[1].text, "echo hello");
    EXPECT_EQ(events[1].key1, 2);
    // A double click that only the release carries counts once too.
    events.clear();
    QB_OnMouseDown(slide, q1.x(), q1.y(), kLeft);
    QB_OnMouseUp(slide, q1.x(), q1.y(), kLeft | QB_DOUBLE);
    EXPECT_EQ(codes(), (std::vector<int32_t>{QB_EV_POINT_ACTIVATED, QB_EV_POINT_COMMAND}));
    // No command, no command event.
    events.clear();
    QPoint p2 = pixelOf(1, 2);
    QB_OnMouseDown(slide, p2.x(), p2.y(), kLeft | QB_DOUBLE);
    QB_OnMouseUp(slide, p2.x(), p2.y(), kLeft | QB_DOUBLE);
    // P2 has no command, so only the activation is raised.
    EXPECT_EQ(codes(), std::vector<int32_t>{QB_EV_POINT_ACTIVATED});
}

// The answer of a right release says whether to open the popup menu; none of these releases raise
// events.
TEST_F(QuenbyInputTest, RightReleaseAsksForThePopup)
{
    QB_OnMouseDown(slide, 100, 100, kRight);
    // A right press and release at the same spot asks for the popup.
    EXPECT_EQ(QB_OnMouseUp(slide, 100, 100, kRight), 1);
    QB_OnMouseDown(slide, 100, 100, kRight);
    QB_OnMouseMove(slide, 150, 150, kRight);
    // A move between press and release makes it a drag, so no popup.
    EXPECT_EQ(QB_OnMouseUp(slide, 150, 150, kRight), 0);
    QB_OnMouseDown(slide, 100, 100, kLeft);
    // A left release never asks for the popup.
    EXPECT_EQ(QB_OnMouseUp(slide, 100, 100, kLeft), 0);
    // The previous press was left, so this right release has no press of its own.
    EXPECT_EQ(QB_OnMouseUp(slide, 100, 100, kRight), 0) << "a release without a press";
    EXPECT_TRUE(events.empty());
}

// The active point moves along its series, or between series, by direction; a move that cannot go
// on answers 1 and keeps the point.
TEST_F(QuenbyInputTest, ActivePointMovesByDirection)
{
    TChartPointInfo point{};
    // 1 with nothing active.
    EXPECT_EQ(QB_ChartGetActivePoint(slide, &point), 1);
    EXPECT_LT(QB_ChartSetActivePoint(slide, &point, QB_DIR_NEXT), 0) << "nothing active yet";
    point.key1 = 1;
    point.key2 = 1;
    // QB_DIR_KEYS activates the point whose keys are given and raises its own kind of event.
    ASSERT_EQ(QB_ChartSetActivePoint(slide, &point, QB_DIR_KEYS), 0);
    EXPECT_EQ(codes(), std::vector<int32_t>{QB_EV_POINT_ACTIVATED_BY_KEY});
    struct Step {
        int32_t direction;
        int32_t result;
        int32_t key1;
        int32_t key2;
    };
    // Trace: at (1,1), previous stays; next goes to (1,2), then (1,3); next at the end stays; up
    // goes to (2,1); up again stays; down returns to (1,1); direction 7 fails and keeps (1,1).
    const Step steps[] = {{QB_DIR_PREVIOUS, 1, 1, 1}, {QB_DIR_NEXT, 0, 1, 2}, {QB_DIR_NEXT, 0, 1, 3},
                          {QB_DIR_NEXT, 1, 1, 3},     {QB_DIR_UP, 0, 2, 1},   {QB_DIR_UP, 1, 2, 1},
                          {QB_DIR_DOWN, 0, 1, 1},     {7, QB_E_ARGUMENT, 1, 1}};
    for (const auto& step : steps) {
        EXPECT_EQ(QB_ChartSetActivePoint(slide, &point, step.direction), step.result) << step.direction;
        ASSERT_EQ(QB_ChartGetActivePoint(slide, &point), 0);
        EXPECT_EQ(point.key1, step.key1);
        EXPECT_EQ(point.key2, step.key2);
    }
    point.key1 = 3;
    // There is no series 3, so activating by key fails.
    EXPECT_LT(QB_ChartSetActivePoint(slide, &point, QB_DIR_KEYS), 0);
}

// Keys act on the active point: End and Home activate the ends of the series, Space selects and
// Return raises the point's command.
TEST_F(QuenbyInputTest, KeysWorkOnTheActivePoint)
{
    // With nothing active, the arrows do nothing and answer 0.
    for (int32_t arrow : {QB_KEY_LEFT, QB_KEY_RIGHT, QB_KEY_UP, QB_KEY_DOWN})
        EXPECT_EQ(QB_OnKeyPress(slide, arrow, 0), 0);
    EXPECT_EQ(QB_OnKeyPress(slide, QB_KEY_SPACE, 0), 0) << "no active point";
    // End activates P3, the last point of series 1, and answers 1.
    EXPECT_EQ(QB_OnKeyPress(slide, QB_KEY_END, 0), 1);
    TChartPointInfo point{};
    ASSERT_EQ(QB_ChartGetActivePoint(slide, &point), 0);
    EXPECT_EQ(point.key2, 3);
    EXPECT_EQ(QB_OnKeyPress(slide, QB_KEY_HOME, 0), 1);
    events.clear();
    EXPECT_EQ(QB_OnKeyPress(slide, QB_KEY_SPACE, 0), 1);
    EXPECT_EQ(QB_OnKeyPress(slide, QB_KEY_RETURN, 0), 1);
    // Home went back to P1, so Space selects P1 and Return raises P1's command.
    EXPECT_EQ(codes(), (std::vector<int32_t>{QB_EV_POINT_SELECTED, QB_EV_POINT_COMMAND}));
    EXPECT_EQ(events[1].text, "start readme.txt");
    // An unknown key code is ignored with 0.
    EXPECT_EQ(QB_OnKeyPress(slide, 999, 0), 0);
}

// The table gives the header, then each selected point by series and point order; point info is
// read by keys.
TEST_F(QuenbyInputTest, TableListsTheSelectedPoints)
{
    TChartPointInfo point{};
    point.key2 = -2;
    // key2 -2 starts at the header, which comes back with 1.
    ASSERT_EQ(QB_ChartGetTableLine(slide, &point), 1);
    EXPECT_STREQ(point.text, ";Series;X;Y;Label");
    // Nothing is selected, so the table ends right after the header.
    EXPECT_EQ(QB_ChartGetTableLine(slide, &point), 0) << "nothing selected";

    // Selecting with 3 here selects all four points and raises one redraw.
    ASSERT_EQ(QB_ChartSelectAll(slide, 3), 0);
    EXPECT_EQ(codes(), std::vector<int32_t>{QB_EV_REDRAW});
    point = TChartPointInfo{};
    point.key2 = -2;
    std::vector<std::pair<int32_t, int32_t>> keys;
    while (QB_ChartGetTableLine(slide, &point) == 1)
        keys.emplace_back(point.key1, point.key2);
    // The header line carries keys (0,-1); the points follow in series order, then point order.
    EXPECT_EQ(keys, (std::vector<std::pair<int32_t, int32_t>>{{0, -1}, {1, 1}, {1, 2}, {1, 3}, {2, 1}}));
    EXPECT_EQ(tableLines(slide).back(), "second;5;9;Q1");

    point.key1 = 2;
    point.key2 = 1;
    // QB_INFO_COMMAND gives Q1's command, with its y as the value.
    ASSERT_EQ(QB_ChartGetPointInfo(slide, &point, QB_INFO_COMMAND), 0);
    EXPECT_STREQ(point.text, "echo hello");
    EXPECT_EQ(point.value, 9.0);
    // Info kind 1 is refused.
    EXPECT_LT(QB_ChartGetPointInfo(slide, &point, 1), 0);
    point.key2 = 5;
    // Series 2 has one point, so key2 5 fails.
    EXPECT_LT(QB_ChartGetPointInfo(slide, &point, QB_INFO_COMMAND), 0);
}

TEST_F(QuenbyInputTest, CallbackMayDeleteItsSlide)
{
    // A receiver that ends the slide from inside the event must not pull the slide away
    // from under the call that raised it.
    QPoint p1 = pixelOf(1, 1);
    // Static, so the lambda can reach the fixture's slide without a capture and still converts to
    // the callback type.
    static int32_t* target = nullptr;
    target = &slide;
    // Deletes the slide on the first event the click raises and leaves the click to finish inside
    // the library.
    QB_SlideCallBack(slide, [](TChartBackInfo*) -> int32_t {
        QB_DataLine(target, "#DeleteSlide");
        return 1;
    }, nullptr);
    int32_t before = slide;
    click(p1);
    // The deletion went through QB_DataLine, which sets slide to 0.
    EXPECT_EQ(slide, 0);
    // The old number no longer names a slide.
    EXPECT_LT(QB_SlideRefresh(before), 0);
}
