/*
 * Checks the two side windows the drawer shares with other windows: the command editor, which
 * sends typed lines to the first drawer on F2, and the points table with its copy keys and fitted
 * width. TableTest fills a three-by-three grid whose first row and column are fixed, then makes
 * the table the active window so key presses reach its shortcuts. Tests send keys through QTest
 * and read the clipboard, the films and the window sizes back.
 */
#include "frm_drawer.h"
#include "frm_table.h"
#include "frm_zrd_source.h"
#include "sli_chart.h"
#include "string_grid.h"
#include "viewer_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <cmath>

namespace {

TEST_F(ViewerTest, F2SendsTheEditorLinesToTheFirstWindow)
{
    TfrmDrawer* w1 = Start({WriteFilm(QStringLiteral("one.zrd"), {"A"})});
    ASSERT_NE(w1, nullptr);
    TfrmZrdSource& editor = app_->ZrdSource();
    // The editor starts with a hint line that begins with a ## comment.
    EXPECT_TRUE(editor.edtSource->toPlainText().startsWith(
        QStringLiteral("## Для передачи набранных здесь команд текущему слайду нажмите F2")));
    w1->actViewSourceExecute();
    EXPECT_TRUE(editor.isVisible());

    editor.edtSource->setPlainText(QStringLiteral("## a comment line\n#NewSlide typed\n#Title Typed here"));
    const int32_t before = w1->Chart().Slide;
    QTest::keyClick(editor.edtSource, Qt::Key_F2);
    // The typed #NewSlide lines create and show a new slide, so the film grows to two.
    EXPECT_NE(w1->Chart().Slide, before);
    EXPECT_EQ(w1->FilmSlides().size(), 2u);
    // The text still has its two line breaks, so F2 was taken as a command and inserted nothing.
    EXPECT_EQ(editor.edtSource->toPlainText().count(u'\n'), 2);  // F2 typed nothing

    // With window 1 gone, the editor serves the window that remains.
    TfrmDrawer* w2 = w1->LoadInNewWindows({WriteFilm(QStringLiteral("two.zrd"), {"B"})}).front();
    w1->close();
    Settle();
    editor.edtSource->setPlainText(QStringLiteral("#NewSlide"));
    QTest::keyClick(editor.edtSource, Qt::Key_F2);
    // After window 1 closes, F2 adds a slide to window 2's film instead.
    EXPECT_EQ(w2->FilmSlides().size(), 2u);
}

class TableTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        Start();
        grid_ = app_->Table().grdMain;
        grid_->SetColCount(3);
        grid_->SetRowCount(3);
        // Row 0 is the heading and column 0 holds row numbers; both become fixed below, so the
        // data block is rows 1 to 2 and columns 1 to 2.
        const char* cells[3][3] = {{"", "X", "Y"}, {"1", "10", "20"}, {"2", "30", "40"}};
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) grid_->SetCells(col, row, QString::fromLatin1(cells[row][col]));
        grid_->SetFixedRows(1);
        grid_->SetFixedCols(1);
        // Keys go to the active window's shortcuts first, so the table must be the one.
        app_->Table().show();
        app_->Table().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&app_->Table()));
    }
    TStringGrid* grid_ = nullptr;
};

TEST_F(TableTest, CopyKeysCopyTheSelectedBlockAsTabbedLines)
{
    grid_->setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 2), true);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Ctrl+Shift+C must not copy: the clipboard still holds "before".
    QTest::keyClick(grid_, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);  // not exactly Ctrl
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QTest::keyClick(grid_, Qt::Key_Insert, Qt::ControlModifier);
    // Cells are joined by tabs, and every row, the last included, ends with CR LF.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("10\t20\r\n30\t40\r\n"));

    // Ctrl+A takes the heading row too, from the first column that is not fixed.
    QTest::keyClick(grid_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(grid_, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("X\tY\r\n10\t20\r\n30\t40\r\n"));
}

TEST_F(TableTest, FittingSizesTheWindowToTheColumns)
{
    grid_->SetColWidths(0, 30);
    grid_->SetColWidths(1, 50);
    grid_->SetColWidths(2, 70);
    app_->Table().FitToGrid();
    // Each column counts its width plus 1, plus 17 for the rest of the window: 31 + 51 + 71 + 17 =
    // 170.
    EXPECT_EQ(app_->Table().width(), (30 + 1) + (50 + 1) + (70 + 1) + 17);

    // Very wide columns stop at four fifths of the screen.
    grid_->SetColWidths(2, 100000);
    const int screenWidth = app_->Table().screen()->geometry().width();
    // The column total is capped at four fifths of the screen, rounded, before the 17 is added.
    // For example, a 1920-pixel screen gives 1536 + 17 = 1553.
    EXPECT_EQ(app_->Table().FittedClientWidth(), int(std::lround(screenWidth * 0.8)) + 17);
}

}  // namespace
