#include "string_grid.h"

#include <QHeaderView>
#include <algorithm>

namespace {
constexpr int kDefaultColWidth = 64;
constexpr int kDefaultRowHeight = 24;
} // namespace

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent)
{
    // Headings live in the fixed cells, so the table's own headers stay hidden.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        // Headings are never a selection of their own.
        if (row >= 0 && col >= 0 && !IsFixed(col, row) && OnSelectCell) OnSelectCell(this, col, row);
    });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
        if (OnDblClick) OnDblClick(this);
    });
}

// Cells added by a count change have no items yet and take their style when they get one,
// so only the headings' counts need keeping within the grid.
void TStringGrid::SetColCount(int count)
{
    setColumnCount(std::max(count, 0));
    fixedCols_ = std::min(fixedCols_, columnCount());
}

void TStringGrid::SetRowCount(int count)
{
    setRowCount(std::max(count, 0));
    fixedRows_ = std::min(fixedRows_, rowCount());
}

void TStringGrid::SetFixedCols(int count)
{
    count = std::clamp(count, 0, columnCount());
    if (count == fixedCols_) return;
    fixedCols_ = count;
    StyleAllCells();
}

void TStringGrid::SetFixedRows(int count)
{
    count = std::clamp(count, 0, rowCount());
    if (count == fixedRows_) return;
    fixedRows_ = count;
    StyleAllCells();
}

QString TStringGrid::Cells(int col, int row) const
{
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text)
{
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount()) return;
    QTableWidgetItem* cell = item(row, col);
    if (!cell) {
        setItem(row, col, new QTableWidgetItem(text)); // the table owns its items
        StyleCell(col, row);
    } else {
        cell->setText(text);
    }
}

void TStringGrid::ClearCells()
{
    clearContents();
}

void TStringGrid::SetCurrentCell(int col, int row)
{
    setCurrentCell(row, col);
}

void TStringGrid::StyleCell(int col, int row)
{
    QTableWidgetItem* cell = item(row, col);
    if (!cell) return;
    if (IsFixed(col, row)) {
        cell->setFlags(Qt::ItemIsEnabled);
        cell->setBackground(palette().button());
    } else {
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        cell->setBackground(QBrush());
    }
}

void TStringGrid::StyleAllCells()
{
    for (int row = 0; row < rowCount(); ++row)
        for (int col = 0; col < columnCount(); ++col) StyleCell(col, row);
}
