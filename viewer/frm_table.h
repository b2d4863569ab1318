// The selected-points table window: the grid that the first main window's chart fills.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class TStringGrid;

class TfrmTable : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTable(QWidget* parent = nullptr);

    TStringGrid* grdMain = nullptr;

    // Client width from the columns, at most four fifths of the screen, plus room for the
    // scroll bar.
    void FitToGrid();
    int FittedClientWidth() const;
    // The selected block: the cells of a row joined by TAB, each row ended by CR LF.
    QString SelectionText() const;
    void CopySelection();
    // From the first non-fixed column of the first row to the last cell.
    void SelectAllCells();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    void TakeBlockFromSelection();

    // The selected block as the grid's own selection cannot hold it: select-all takes in
    // the heading row, whose cells the user cannot pick.
    QRect block_;
};
