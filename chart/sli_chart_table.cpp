// The table of selected points, kept in the owner's string grid with the keys of each row.
#include "sli_chart.h"

// Rebuilds the table from the library line by line, starting with key1 0 and key2 -2 and handing
// the same point back on each call until the result is no longer 1; lines with empty text add no
// row.
void TSliChart::ShowTable()
{
    if (!grid_) return;
    TChartPointInfo point{};
    point.key1 = 0;
    point.key2 = -2;
    ClearTable();
    while (QB_ChartGetTableLine(Slide, &point) == 1) {
        if (point.text && *point.text)
            AddTableLine(QString::fromUtf8(point.text), point.key1, point.key2);
    }
    grid_->viewport()->update();
    if (OnShowTable) OnShowTable(this);
}

// Leaves a 2 by 2 grid with one heading row; its second row is a placeholder that RowKeys rejects,
// because tableRows_ is 0.
void TSliChart::ClearTable()
{
    if (!grid_) return;
    tableRows_ = 0;
    tableNumbered_ = false;
    keys1_.clear();
    keys2_.clear();
    grid_->ClearCells();
    grid_->SetFixedCols(0);
    grid_->SetColCount(2);
    grid_->SetRowCount(2);
    grid_->SetFixedRows(1);
}

// Row 0 is the heading. With the heading ";X;Y", the fields "", "X" and "Y" go to columns 0 to 2,
// and data row 1 "a;b" writes "1", "a" and "b" there, so numbers and fields line up.
void TSliChart::AddTableLine(const QString& text, int32_t key1, int32_t key2)
{
    if (!grid_ || text.isEmpty()) return;
    const int row = tableRows_;
    // A heading line that starts with ";" leaves its first column to the row numbers.
    if (row == 0) tableNumbered_ = text.startsWith(QLatin1Char(';'));
    int col = 0;
    if (tableNumbered_ && row > 0) SetTableCell(row, col++, QString::number(row));
    for (const QString& field : text.split(QLatin1Char(';'))) SetTableCell(row, col++, field);
    // Reapplied for every line, because TStringGrid clamps fixed counts to the current grid size.
    grid_->SetFixedCols(tableNumbered_ ? 1 : 0);
    grid_->SetFixedRows(1);
    ++tableRows_;
    // Keys grow 20 slots past the need, so that adding rows does not resize each time: the first
    // line resizes them to 21, and the next resize comes at row 22.
    if (keys1_.size() < static_cast<size_t>(tableRows_)) {
        keys1_.resize(tableRows_ + 20);
        keys2_.resize(tableRows_ + 20);
    }
    keys1_[row] = key1;
    keys2_[row] = key2;
}

void TSliChart::SetTableCell(int row, int col, const QString& text)
{
    if (!grid_ || row < 0 || col < 0) return;
    // The grid grows to hold the cell, and a column only ever widens, to the text's width plus 5
    // pixels.
    if (col >= grid_->ColCount()) grid_->SetColCount(col + 1);
    if (row >= grid_->RowCount()) grid_->SetRowCount(row + 1);
    grid_->SetCells(col, row, text);
    const int wanted = grid_->fontMetrics().horizontalAdvance(text) + 5;
    if (grid_->ColWidths(col) < wanted) grid_->SetColWidths(col, wanted);
}

bool TSliChart::RowKeys(int row, int32_t& key1, int32_t& key2) const
{
    // Rows past the table (the empty table's placeholder row) have no point behind them.
    if (row < 0 || row >= tableRows_ || static_cast<size_t>(row) >= keys1_.size()) return false;
    key1 = keys1_[row];
    key2 = keys2_[row];
    return true;
}

// Only data rows are searched, and the first row with both keys equal becomes current at the first
// data column; with no match, the current cell stays.
void TSliChart::SelectTableRow(int32_t key1, int32_t key2)
{
    if (!grid_) return;
    for (int row = grid_->FixedRows(); row < tableRows_ && row < grid_->RowCount(); ++row) {
        int32_t rowKey1 = 0;
        int32_t rowKey2 = 0;
        if (RowKeys(row, rowKey1, rowKey2) && rowKey1 == key1 && rowKey2 == key2) {
            grid_->SetCurrentCell(grid_->FixedCols(), row);
            return;
        }
    }
}

// The column is ignored. The active point takes the clicked row's keys, and the library is asked
// to make that point active.
void TSliChart::GridSelectCell(int, int row)
{
    SelectDrawer();
    TChartPointInfo point{};
    if (QB_ChartGetActivePoint(Slide, &point) != 0) return;
    // A heading or placeholder row has no keys, so clicking it leaves the active point unchanged.
    if (!RowKeys(row, point.key1, point.key2)) return;
    QB_ChartSetActivePoint(Slide, &point, QB_DIR_KEYS);
    update();
}

void TSliChart::GridDblClick()
{
    if (!OnPointExecute || !grid_) return;
    SelectDrawer();
    TChartPointInfo point{};
    // Uses the grid's current row, which a double click has already made current.
    if (!RowKeys(grid_->Row(), point.key1, point.key2)) return;
    QB_ChartGetPointInfo(Slide, &point, QB_INFO_COMMAND);
    if (!point.text || !*point.text) return;
    // The library's text lasts only until its next call, which the handler may make.
    const QByteArray command(point.text);
    TChartBackInfo info{};
    info.user = this;
    info.code = QB_EV_POINT_COMMAND;
    info.text = command.constData();
    info.key1 = point.key1;
    info.key2 = point.key2;
    info.value = point.value;
    // A copy is called, so that the call still goes through even if the handler reassigns
    // OnPointExecute.
    const TChartEvent handler = OnPointExecute;
    handler(this, info);
}
