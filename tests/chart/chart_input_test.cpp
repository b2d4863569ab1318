/*
 * Tests keyboard and mouse input. It covers the Qt-to-library key table and the shift mask, where
 * Shift=1, Alt=2, Ctrl=4, left, right and middle buttons are 8, 16 and 32, and a double click is
 * 64. It also covers the Ctrl shortcuts for selection mode, shape, slides, select-all, table and
 * redraw, arrow keys moving the active point and its grid row, and how mouse events reach the
 * library. A key first goes to the library, and only when the library does not take it is it tried
 * as a shortcut.
 */
#include "chart_fixture.h"

#include <QKeyEvent>
#include <QMouseEvent>

TEST(ChartKeys, EveryKeyHasItsLibraryCode)
{
    const std::pair<int, int32_t> table[] = {
        {Qt::Key_Left, 1},    {Qt::Key_Right, 2},    {Qt::Key_Up, 3},      {Qt::Key_Down, 4},
        {Qt::Key_PageUp, 5},  {Qt::Key_PageDown, 6}, {Qt::Key_Home, 7},    {Qt::Key_End, 8},
        {Qt::Key_Tab, 9},     {Qt::Key_Backtab, 9},  {Qt::Key_Return, 10}, {Qt::Key_Enter, 10},
        {Qt::Key_Insert, 11}, {Qt::Key_Delete, 12},  {Qt::Key_Backspace, 13}, {Qt::Key_Space, 14},
        {Qt::Key_Escape, 15}, {Qt::Key_A, 0},        {Qt::Key_F1, 0},      {Qt::Key_Shift, 0},
        {Qt::Key_0, 0},
    };
    // Keys outside the table, such as letters, digits, function keys and Shift itself, map to 0.
    for (const auto& [key, code] : table) EXPECT_EQ(ChartKeyCode(key), code) << "key " << key;
}

TEST(ChartKeys, ShiftMaskJoinsModifiersButtonsAndDoubleClick)
{
    EXPECT_EQ(ChartShiftState(Qt::NoModifier), 0);
    EXPECT_EQ(ChartShiftState(Qt::ShiftModifier), 1);
    EXPECT_EQ(ChartShiftState(Qt::AltModifier), 2);
    EXPECT_EQ(ChartShiftState(Qt::ControlModifier), 4);
    EXPECT_EQ(ChartShiftState(Qt::NoModifier, Qt::LeftButton), 8);
    EXPECT_EQ(ChartShiftState(Qt::NoModifier, Qt::RightButton), 16);
    EXPECT_EQ(ChartShiftState(Qt::NoModifier, Qt::MiddleButton), 32);
    EXPECT_EQ(ChartShiftState(Qt::NoModifier, Qt::NoButton, true), 64);
    EXPECT_EQ(ChartShiftState(Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier,
                              Qt::LeftButton | Qt::RightButton | Qt::MiddleButton, true),
              127);
    // Keypad and Meta modifiers have no bit in the mask.
    EXPECT_EQ(ChartShiftState(Qt::KeypadModifier | Qt::MetaModifier), 0);
}

TEST_F(ChartTest, CtrlMAndCtrlSCycleModeAndShapeAndWrapAround)
{
    auto chart = MakeChart();
    // Starting from smNone, each Ctrl+M steps to the next mode and wraps back to smNone after
    // smInvert. Returning to none sends "#SelectMode=0".
    const TSelectMode modes[] = {smSelect, smUnselect, smInvert, smNone};
    for (TSelectMode mode : modes) {
        EXPECT_TRUE(chart->KeyDown(Qt::Key_M, Qt::ControlModifier));
        EXPECT_EQ(chart->SelectMode(), mode);
    }
    EXPECT_TRUE(Fake().Called("Line:#SelectMode=0"));
    // Ctrl+S cycles the five shapes the same way, ending again at shNone.
    const TSelectShape shapes[] = {shRectangle, shEllipse, shHalf, shStrip, shNone};
    for (TSelectShape shape : shapes) {
        EXPECT_TRUE(chart->KeyDown(Qt::Key_S, Qt::ControlModifier));
        EXPECT_EQ(chart->SelectShape(), shape);
    }
    EXPECT_TRUE(Fake().Called("Line:#SelectShape=0"));
}

TEST_F(ChartTest, CtrlWithAnotherModifierIsNoShortcut)
{
    auto chart = MakeChart();
    // A follower for slide 1 exists, so a Ctrl+PageDown wrongly taken as a shortcut would change
    // the slide.
    Fake().next = {{1, 2}};
    ForgetCalls();
    for (int key : {Qt::Key_M, Qt::Key_S, Qt::Key_PageDown, Qt::Key_R}) {
        EXPECT_FALSE(chart->KeyDown(key, Qt::ControlModifier | Qt::ShiftModifier));
        EXPECT_FALSE(chart->KeyDown(key, Qt::ControlModifier | Qt::AltModifier));
    }
    EXPECT_EQ(chart->SelectMode(), smNone);
    EXPECT_EQ(chart->SelectShape(), shNone);
    EXPECT_EQ(chart->Slide, 1);
    EXPECT_EQ(paintStarts, 0);
    EXPECT_EQ(Fake().CountPrefix("Line:"), 0);
}

TEST_F(ChartTest, KeysGoToTheLibraryFirst)
{
    auto chart = MakeChart();
    ForgetCalls();
    // The library takes this key, so KeyDown reports it handled and no shortcut runs. "Key:0:4" is
    // the letter's code 0 with Ctrl's bit 4.
    Fake().keyResult = 1;
    EXPECT_TRUE(chart->KeyDown(Qt::Key_M, Qt::ControlModifier));
    EXPECT_EQ(chart->SelectMode(), smNone) << "a key the library took is no shortcut";
    EXPECT_TRUE(Fake().Called("Key:0:4"));
    EXPECT_TRUE(chart->IsBusy()) << "the library's answer is painted";
    EXPECT_TRUE(chart->KeyDown(Qt::Key_Backtab, Qt::ShiftModifier));
    EXPECT_TRUE(Fake().Called("Key:9:1"));
    // The keypad modifier adds no bit, so Up goes out as code 3 with mask 0.
    EXPECT_TRUE(chart->KeyDown(Qt::Key_Up, Qt::KeypadModifier));
    EXPECT_TRUE(Fake().Called("Key:3:0"));
}

TEST_F(ChartTest, CtrlShortcutsRunTheirCommands)
{
    auto chart = MakeChart();
    TStringGrid grid;
    chart->SetSelectedPointsGrid(&grid);
    int tables = 0;
    chart->OnShowTable = [&](TSliChart*) { ++tables; };
    chart->SetSelectMode(smInvert);
    Fake().next = {{1, 2}};
    ForgetCalls();

    // The fake has no slide before 1, so "#Slide <" is sent but nothing changes and no paint
    // starts.
    EXPECT_TRUE(chart->KeyDown(Qt::Key_PageUp, Qt::ControlModifier));
    EXPECT_TRUE(Fake().Called("Line:#Slide <"));
    EXPECT_EQ(paintStarts, 0) << "the slide did not change";
    EXPECT_TRUE(chart->KeyDown(Qt::Key_PageDown, Qt::ControlModifier));
    EXPECT_TRUE(Fake().Called("Line:#Slide >"));
    EXPECT_EQ(chart->Slide, 2);
    EXPECT_EQ(paintStarts, 1) << "a new slide is drawn";
    PaintUntilIdle(*chart);

    EXPECT_TRUE(chart->KeyDown(Qt::Key_A, Qt::ControlModifier));
    // Select-all passes 3, the number the test expects for smInvert, the mode set above.
    EXPECT_TRUE(Fake().Called("SelectAll:3"));
    EXPECT_TRUE(chart->KeyDown(Qt::Key_T, Qt::ControlModifier));
    EXPECT_EQ(tables, 1);
    EXPECT_TRUE(chart->KeyDown(Qt::Key_R, Qt::ControlModifier));
    EXPECT_EQ(paintStarts, 2);
    // Ctrl+Q is no shortcut, so KeyDown reports the key unhandled.
    EXPECT_FALSE(chart->KeyDown(Qt::Key_Q, Qt::ControlModifier));
}

TEST_F(ChartTest, ArrowsMoveTheActivePointAndItsTableRow)
{
    auto chart = MakeChart();
    TStringGrid grid;
    chart->SetSelectedPointsGrid(&grid);
    // The first line is the grid's header row. Rows 1 and 2 hold the points keyed (7,8) and
    // (9,10).
    chart->AddTableLine(QStringLiteral("Name"), 0, 0);
    chart->AddTableLine(QStringLiteral("a"), 7, 8);
    chart->AddTableLine(QStringLiteral("b"), 9, 10);
    Fake().activeResult = 0;
    Fake().setActiveResult = 0;
    Fake().nextKey1 = 9;
    Fake().nextKey2 = 10;
    // Each arrow asks the library to move the active point in its own direction: -1, 1, 2 or -2.
    const std::pair<int, int> directions[] = {
        {Qt::Key_Left, -1}, {Qt::Key_Right, 1}, {Qt::Key_Up, 2}, {Qt::Key_Down, -2}};
    for (const auto& [key, direction] : directions) {
        ForgetCalls();
        grid.SetCurrentCell(0, 1);
        // Calls are cleared again after the grid is set, so only the key's own calls are checked.
        Fake().calls.clear();
        EXPECT_TRUE(chart->KeyDown(key, Qt::NoModifier));
        EXPECT_TRUE(Fake().Called("SetActive:0,0:" + std::to_string(direction))) << "key " << key;
        // The fake reports the new active point as (9,10), so the grid moves to that point's row,
        // 2.
        EXPECT_EQ(grid.Row(), 2);
    }
    Fake().activeResult = -1;
    ForgetCalls();
    chart->KeyDown(Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(Fake().CountPrefix("SetActive:"), 0) << "no active point, nothing to move";
}

TEST_F(ChartTest, TabReachesTheLibraryInsteadOfMovingTheFocus)
{
    auto chart = MakeChart();
    ForgetCalls();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(chart.get(), &tab);
    // Tab reaches the library as code 9 with mask 0, and the event is accepted so Qt does not move
    // the focus.
    EXPECT_TRUE(Fake().Called("Key:9:0"));
    EXPECT_TRUE(tab.isAccepted());
}

TEST_F(ChartTest, MouseInputCarriesPositionButtonsAndDoubleClick)
{
    auto chart = MakeChart();
    TStringGrid grid;
    chart->SetSelectedPointsGrid(&grid);
    chart->AddTableLine(QStringLiteral("Name"), 0, 0);
    chart->AddTableLine(QStringLiteral("a"), 7, 8);
    ForgetCalls();
    const QPointF at(10, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    QCoreApplication::sendEvent(chart.get(), &press);
    // Shift (1) plus the left button (8) gives mask 9.
    EXPECT_TRUE(Fake().Called("MouseDown:10,20:9"));
    EXPECT_TRUE(chart->IsBusy()) << "a held button keeps the control busy";

    Fake().activeResult = 0;
    Fake().activeKey1 = 7;
    Fake().activeKey2 = 8;
    QMouseEvent release(QEvent::MouseButtonRelease, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::ShiftModifier);
    QCoreApplication::sendEvent(chart.get(), &release);
    // On release no button is held, so the mask carries only Shift, 1. The active point (7,8) then
    // selects its grid row, 1.
    EXPECT_TRUE(Fake().Called("MouseUp:1"));
    EXPECT_EQ(grid.Row(), 1) << "the active point's row is selected";
    PaintUntilIdle(*chart);
    EXPECT_FALSE(chart->IsBusy());

    QMouseEvent twice(QEvent::MouseButtonDblClick, at, chart->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(chart.get(), &twice);
    // The right button (16) plus the double-click bit (64) gives 80.
    EXPECT_TRUE(Fake().Called("MouseDown:10,20:80"));
    QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::RightButton, Qt::AltModifier);
    QCoreApplication::sendEvent(chart.get(), &move);
    // Alt (2) with the right button held (16) gives 18.
    EXPECT_TRUE(Fake().Called("MouseMove:18"));
}
