/*
 * Checks that TStringGrid ignores cells outside its bounds, keeps its fixed headings within the
 * grid size, and reports a selection only for cells outside the headings.
 */
#include "string_grid.h"

#include <gtest/gtest.h>
#include <vector>

TEST(StringGrid, CellsOutsideTheGridReadEmptyAndIgnoreWrites)
{
    TStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetCells(1, 1, QStringLiteral("x"));
    // Each pair falls outside the 2x2 grid on one side: a negative column or row, one past the
    // end, or far beyond both ends.
    for (auto [col, row] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {100, 100}}) {
        grid.SetCells(col, row, QStringLiteral("y"));
        EXPECT_TRUE(grid.Cells(col, row).isEmpty());
    }
    EXPECT_EQ(grid.Cells(1, 1), QStringLiteral("x"));
    EXPECT_TRUE(grid.Cells(0, 0).isEmpty());
}

TEST(StringGrid, HeadingsStayWithinTheGridAndAreNeverSelected)
{
    TStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(3);
    // Five fixed columns on a three-column grid are clamped to three.
    grid.SetFixedCols(5);
    EXPECT_EQ(grid.FixedCols(), 3);
    grid.SetFixedCols(1);
    grid.SetFixedRows(1);
    grid.SetCells(0, 1, QStringLiteral("1"));
    grid.SetCells(1, 1, QStringLiteral("a"));
    EXPECT_FALSE(grid.item(1, 0)->flags() & Qt::ItemIsSelectable);
    EXPECT_TRUE(grid.item(1, 1)->flags() & Qt::ItemIsSelectable);

    std::vector<std::pair<int, int>> selected;
    grid.OnSelectCell = [&](TStringGrid*, int col, int row) { selected.emplace_back(col, row); };
    // With one fixed column and one fixed row, (0,1) and (1,0) lie in headings, so only (2,2)
    // reaches OnSelectCell and becomes the current cell.
    grid.SetCurrentCell(0, 1);
    grid.SetCurrentCell(1, 0);
    grid.SetCurrentCell(2, 2);
    EXPECT_EQ(selected, (std::vector<std::pair<int, int>>{{2, 2}}));
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.Col(), 2);

    // Fixed rows follow the row count down to zero.
    grid.SetRowCount(0);
    EXPECT_EQ(grid.FixedRows(), 0);
}
