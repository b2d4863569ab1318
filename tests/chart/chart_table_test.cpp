/*
 * Tests how TSliChart fills and uses the TStringGrid attached with SetSelectedPointsGrid. Table
 * lines are separated by semicolons. A heading that starts with a semicolon adds a fixed column
 * that numbers the rows, and each later line carries the two keys that link its row to a chart
 * point. Row selection and double clicks pass those keys back to the library, and the tests
 * inspect the library's recorded calls.
 */
#include "chart_fixture.h"

#include <QFontMetrics>

class ChartTableTest : public ChartTest {
protected:
    void SetUp() override
    {
        ChartTest::SetUp();
        chart = MakeChart();
        chart->SetSelectedPointsGrid(&grid);
        // Each test starts from the cleared table: a heading row and one empty row.
        chart->ClearTable();
    }
    void Add(const char* text, int32_t key1 = 0, int32_t key2 = 0)
    {
        chart->AddTableLine(QString::fromUtf8(text), key1, key2);
    }
    std::string Cell(int col, int row) const { return grid.Cells(col, row).toStdString(); }

    TStringGrid grid;
    std::unique_ptr<TSliChart> chart;
};

TEST_F(ChartTableTest, HeadingWithoutLeadingSemicolonHasNoNumberColumn)
{
    Add("Name;X;Y");
    Add("a;1;2", 11, 12);
    Add("b;3;4", 13, 14);
    // An empty line adds no row, so the count stays at the heading plus two.
    Add("");
    EXPECT_EQ(grid.FixedCols(), 0);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(Cell(0, 0), "Name");
    EXPECT_EQ(Cell(0, 1), "a");
    EXPECT_EQ(Cell(2, 2), "4");
}

TEST_F(ChartTableTest, HeadingWithLeadingSemicolonNumbersTheRows)
{
    Add(";Name;X");
    Add("a;1", 11, 12);
    // A data line longer than the heading widens the grid to four columns.
    Add("b;2;extra", 13, 14);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(Cell(0, 0), "");
    EXPECT_EQ(Cell(1, 0), "Name");
    EXPECT_EQ(Cell(0, 1), "1");
    EXPECT_EQ(Cell(1, 1), "a");
    EXPECT_EQ(Cell(0, 2), "2");
    EXPECT_EQ(Cell(2, 2), "2");
    EXPECT_EQ(Cell(3, 2), "extra");
    EXPECT_EQ(grid.ColCount(), 4);

    // Finds the row by its keys; the cursor lands on the first column after the numbers.
    chart->SelectTableRow(13, 14);
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 1) << "the first column that is not fixed";
}

TEST_F(ChartTableTest, ColumnsWidenToTheirText)
{
    const QString wide = QStringLiteral("a rather long heading for one column");
    chart->AddTableLine(wide, 0, 0);
    // The expected width is the text's advance plus 5 pixels.
    EXPECT_EQ(grid.ColWidths(0), grid.fontMetrics().horizontalAdvance(wide) + 5);
    grid.SetColWidths(0, 1000);
    chart->SetTableCell(1, 0, QStringLiteral("x"));
    EXPECT_EQ(grid.ColWidths(0), 1000) << "a wider column is kept";
}

TEST_F(ChartTableTest, ClearingLeavesAHeadingAndOneEmptyRow)
{
    Add(";A;B");
    Add("x;y", 1, 2);
    chart->ClearTable();
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.FixedCols(), 0);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(Cell(1, 1), "");
}

TEST_F(ChartTableTest, ShowTableReadsTheLibraryLinesAndSkipsEmptyOnes)
{
    int shown = 0;
    chart->OnShowTable = [&](TSliChart*) { ++shown; };
    // The library hands out keys 100 + index and 200 + index, so "q;2" at index 3 gets 103 and 203
    // but lands in grid row 2, because the empty line at index 2 is skipped.
    Fake().tableLines = {";N;V", "p;1", "", "q;2"};
    chart->ShowTable();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(Cell(1, 2), "q");
    chart->SelectTableRow(103, 203);
    EXPECT_EQ(grid.Row(), 2);
    // The library restarts its list only when asked with keys 0 and -2, so a row count of 3 again
    // shows the table was rebuilt from the start rather than appended to.
    chart->ShowTable();
    EXPECT_EQ(grid.RowCount(), 3) << "a second showing starts afresh";
}

TEST_F(ChartTableTest, SelectingARowActivatesItsPointOnlyWhenTheRowHasOne)
{
    // An active-point result of 0 means the library reports an active point.
    Fake().activeResult = 0;
    ForgetCalls();
    chart->GridSelectCell(0, 1);
    EXPECT_EQ(Fake().CountPrefix("SetActive:"), 0) << "the empty table's placeholder row";

    Add("Name");
    Add("a", 21, 22);
    ForgetCalls();
    grid.SetCurrentCell(0, 1);
    EXPECT_TRUE(Fake().Called("SetActive:21,22:0"));
    ForgetCalls();
    // A row before the data, one just past the end and one far past it must all be ignored.
    for (int row : {-1, 2, 1000}) chart->GridSelectCell(0, row);
    EXPECT_EQ(Fake().CountPrefix("SetActive:"), 0);

    Fake().activeResult = -1;
    chart->GridSelectCell(0, 1);
    EXPECT_EQ(Fake().CountPrefix("SetActive:"), 0) << "no active point";
}

TEST_F(ChartTableTest, DoubleClickExecutesThePointCommand)
{
    Add("Name");
    Add("a", 21, 22);
    grid.SetCurrentCell(0, 1);
    ForgetCalls();
    chart->GridDblClick();
    EXPECT_FALSE(Fake().Called("PointInfo:21,22:9")) << "nobody to execute it";

    Fake().pointCommand = "start readme.txt";
    TChartBackInfo got{};
    // The text is copied inside the handler because info.text points into the library's
    // pointCommand, which is cleared below.
    std::string text;
    chart->OnPointExecute = [&](TSliChart*, TChartBackInfo& info) {
        got = info;
        text = info.text;
    };
    emit grid.cellDoubleClicked(1, 0);
    EXPECT_TRUE(Fake().Called("PointInfo:21,22:9"));
    EXPECT_EQ(got.code, QB_EV_POINT_COMMAND);
    EXPECT_EQ(text, "start readme.txt");
    EXPECT_EQ(got.key1, 21);
    EXPECT_EQ(got.key2, 22);
    // 2.5 is the value the library writes into every point info.
    EXPECT_EQ(got.value, 2.5);

    Fake().pointCommand.clear();
    text.clear();
    chart->GridDblClick();
    EXPECT_EQ(text, "") << "a point without a command";
}

TEST_F(ChartTest, WithoutAGridTheTableDoesNothing)
{
    auto chart = MakeChart();
    int shown = 0;
    chart->OnShowTable = [&](TSliChart*) { ++shown; };
    chart->OnPointExecute = [](TSliChart*, TChartBackInfo&) {};
    Fake().tableLines = {"a"};
    Fake().activeResult = 0;
    chart->ShowTable();
    chart->AddTableLine(QStringLiteral("x;y"), 1, 2);
    chart->SelectTableRow(1, 2);
    chart->GridSelectCell(0, 0);
    chart->GridDblClick();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(Fake().CountPrefix("SetActive:"), 0);
    EXPECT_EQ(Fake().CountPrefix("PointInfo:"), 0);

    {
        TStringGrid gone;
        // The grid is destroyed at the end of this block while still attached.
        chart->SetSelectedPointsGrid(&gone);
    }
    chart->ShowTable();
    EXPECT_EQ(shown, 0) << "a grid destroyed before the control is forgotten";
}

TEST_F(ChartTest, AGridOutlivingTheControlIsLeftWithoutItsHandlers)
{
    TStringGrid grid;
    {
        auto chart = MakeChart();
        chart->SetSelectedPointsGrid(&grid);
        EXPECT_TRUE(grid.OnSelectCell);
    }
    // The control's destructor is expected to clear both handlers.
    EXPECT_FALSE(grid.OnSelectCell);
    EXPECT_FALSE(grid.OnDblClick);
}
