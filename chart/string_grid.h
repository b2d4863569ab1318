// A table of text cells addressed by column and row, where the leading "fixed" rows and
// columns are headings inside the cell grid itself (they cannot be selected), as the
// selected-points table expects.
#pragma once

#include <QTableWidget>
#include <functional>

class TStringGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);

    int ColCount() const { return columnCount(); }
    void SetColCount(int count);
    int RowCount() const { return rowCount(); }
    void SetRowCount(int count);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int count);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int count);

    // Empty text for a cell outside the grid; writes outside it are ignored.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    void ClearCells();

    int ColWidths(int col) const { return columnWidth(col); }
    void SetColWidths(int col, int width) { setColumnWidth(col, width); }
    int GridLineWidth() const { return 1; }

    // The current cell; -1 when there is none.
    int Row() const { return currentRow(); }
    int Col() const { return currentColumn(); }
    void SetCurrentCell(int col, int row);

    // Raised when a cell becomes current (by the user or by SetCurrentCell) and on a
    // double click.
    std::function<void(TStringGrid* sender, int col, int row)> OnSelectCell;
    std::function<void(TStringGrid* sender)> OnDblClick;

private:
    bool IsFixed(int col, int row) const { return col < fixedCols_ || row < fixedRows_; }
    void StyleCell(int col, int row);
    void StyleAllCells();

    int fixedCols_ = 0;
    int fixedRows_ = 0;
};
