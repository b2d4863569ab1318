/*
 * Shows a grid of text cells in its own top-level window and copies a rectangular block of it to
 * the clipboard as tab-separated text. The grid's selection signal keeps block_ current, while
 * select-all sets block_ itself after changing the selection. SelectionText reads block_ together
 * with the grid's cells. Ctrl+C, Ctrl+Insert and Ctrl+A are caught on the grid, through an event
 * filter, and on the window itself.
 */
#include "frm_table.h"

#include "string_grid.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr int kScrollBarRoom = 17;
constexpr double kScreenShare = 0.8;
}  // namespace

TfrmTable::TfrmTable(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Таблица выделенных точек"));
    grdMain = new TStringGrid(this);  // owned by the window
    grdMain->setObjectName(QStringLiteral("grdMain"));
    // Keys pressed while the grid has focus reach eventFilter first, so the copy and select-all
    // keys work there too.
    grdMain->installEventFilter(this);
    connect(grdMain, &QTableWidget::itemSelectionChanged, this, &TfrmTable::TakeBlockFromSelection);
    auto* layout = new QVBoxLayout(this);  // owned by the window
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grdMain);
    resize(400, 300);
}

int TfrmTable::FittedClientWidth() const
{
    int columns = 0;
    // Each column counts its width plus one grid line, so three 64-pixel columns with 1-pixel
    // lines give 195.
    for (int col = 0; col < grdMain->ColCount(); ++col) columns += grdMain->ColWidths(col) + grdMain->GridLineWidth();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : columns;
    // Continuing the example on a 1920-pixel screen, the cap is 1536 and min(195, 1536) is 195.
    // Adding 17 for the scroll bar gives 212. With no screen at all, the columns' own total is
    // used, so the cap has no effect.
    return std::min(columns, static_cast<int>(std::lround(screenWidth * kScreenShare))) + kScrollBarRoom;
}

void TfrmTable::FitToGrid() { resize(FittedClientWidth(), height()); }

void TfrmTable::TakeBlockFromSelection()
{
    QRect block;
    for (const QTableWidgetSelectionRange& range : grdMain->selectedRanges())
        block |= QRect(QPoint(range.leftColumn(), range.topRow()), QPoint(range.rightColumn(), range.bottomRow()));
    block_ = block;
}

QString TfrmTable::SelectionText() const
{
    QString text;
    if (block_.isEmpty()) return text;
    for (int row = block_.top(); row <= block_.bottom(); ++row) {
        for (int col = block_.left(); col <= block_.right(); ++col) {
            // TAB goes only between cells, and every row, the last one too, ends with CR LF.
            // Columns 1 to 2 of rows 0 to 1 give a TAB b CR LF c TAB d CR LF.
            if (col > block_.left()) text += u'\t';
            text += grdMain->Cells(col, row);
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TfrmTable::CopySelection()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(SelectionText());
}

void TfrmTable::SelectAllCells()
{
    // Returns early when there are no rows or no non-fixed columns, so the range below never has
    // its right edge before its left.
    if (grdMain->RowCount() == 0 || grdMain->ColCount() <= grdMain->FixedCols()) return;
    grdMain->clearSelection();
    grdMain->setRangeSelected(QTableWidgetSelectionRange(0, grdMain->FixedCols(), grdMain->RowCount() - 1,
                                                         grdMain->ColCount() - 1),
                              true);
    // The heading row is part of what is copied, although the user cannot pick it.
    block_ = QRect(QPoint(grdMain->FixedCols(), 0), QPoint(grdMain->ColCount() - 1, grdMain->RowCount() - 1));
}

bool TfrmTable::HandleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag is ignored, but any modifier besides Control, such as Shift, leaves the key
    // unhandled.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
    switch (key) {
    case Qt::Key_Insert:
    case Qt::Key_C: CopySelection(); return true;
    case Qt::Key_A: SelectAllCells(); return true;
    default: return false;
    }
}

bool TfrmTable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grdMain && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A handled key is consumed so the grid never sees it, and other keys go on as usual.
        if (HandleKey(key->key(), key->modifiers())) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmTable::keyPressEvent(QKeyEvent* event)
{
    if (!HandleKey(event->key(), event->modifiers())) QWidget::keyPressEvent(event);
}
