// Mouse and key input of the control: forwarded to the library, plus the Ctrl shortcuts.
#include "sli_chart.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {
// Modifiers that only tell where a key sits on the keyboard.
Qt::KeyboardModifiers ChordModifiers(Qt::KeyboardModifiers modifiers)
{
    // Keeps only Shift, Ctrl, Alt and Meta. Flags such as KeypadModifier are dropped, so an arrow
    // on the numeric pad with nothing else held compares equal to Qt::NoModifier in KeyDown.
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool IsArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}
} // namespace

// Shared by single and double clicks: the screen drawer is made current so that the library draws
// any feedback there, and the double-click flag travels inside the shift state.
void TSliChart::MouseDown(QMouseEvent* event, bool doubleClick)
{
    if (!isVisible()) return;
    mouseDown_ = true;
    UseScreenDrawer();
    const QPoint at = event->position().toPoint();
    QB_OnMouseDown(Slide, at.x(), at.y(), ChartShiftState(event->modifiers(), event->buttons(), doubleClick));
    // Only schedules a paint; the screen surface reaches the window in paintEvent.
    update();
}

void TSliChart::mousePressEvent(QMouseEvent* event)
{
    MouseDown(event, false);
    QWidget::mousePressEvent(event);
}

void TSliChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    MouseDown(event, true);
    QWidget::mouseDoubleClickEvent(event);
}

void TSliChart::mouseMoveEvent(QMouseEvent* event)
{
    // Moves are dropped during an off-screen export, because UseScreenDrawer would take the
    // export's drawer away partway through its draw.
    if (!isVisible() || drawingOff_) return;
    UseScreenDrawer();
    const QPoint at = event->position().toPoint();
    QB_OnMouseMove(Slide, at.x(), at.y(), ChartShiftState(event->modifiers(), event->buttons()));
    QWidget::mouseMoveEvent(event);
    // Sets drawing_, so the next paint event runs another drawing step for whatever the move
    // changed.
    ContinuePaint();
}

void TSliChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isVisible()) return;
    mouseDown_ = false;
    UseScreenDrawer();
    const QPoint at = event->position().toPoint();
    const int32_t result =
        QB_OnMouseUp(Slide, at.x(), at.y(), ChartShiftState(event->modifiers(), event->buttons()));
    TChartPointInfo point{};
    // Once the library has settled the button release, the table row whose keys match the active
    // point becomes current.
    if (QB_ChartGetActivePoint(Slide, &point) == 0) SelectTableRow(point.key1, point.key2);
    // A result of 1 from the library is what opens the context menu, and this happens only after
    // the table row has been synced.
    if (result == 1) ShowPopupMenu();
    QWidget::mouseReleaseEvent(event);
    ContinuePaint();
}

void TSliChart::ShowPopupMenu()
{
    // exec blocks until the menu closes; when no menu is set, the request is ignored.
    if (popupMenu_) popupMenu_->exec(QCursor::pos());
}

void TSliChart::keyPressEvent(QKeyEvent* event)
{
    // The control takes every key, so that the owner's window never sees one twice.
    KeyDown(event->key(), event->modifiers());
    // The event is accepted even when KeyDown returns false.
    event->accept();
}

bool TSliChart::focusNextPrevChild(bool)
{
    // Tab and Shift+Tab belong to the chart, not to dialog navigation.
    return false;
}

// The library gets the key first; Ctrl shortcuts and arrow moves are tried only when it does not
// return 1, and an arrow moves the point only when no chord modifier is held.
bool TSliChart::KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (!isVisible()) return false;
    // Any handling step that changes Slide, for example a "#Slide" command, then gets a full
    // Redraw of the new slide.
    const int32_t slideBefore = Slide;
    const Qt::KeyboardModifiers chord = ChordModifiers(modifiers);
    bool handled = false;
    UseScreenDrawer();
    if (QB_OnKeyPress(Slide, ChartKeyCode(key), ChartShiftState(chord)) == 1) {
        ContinuePaint();
        handled = true;
    } else if (chord == Qt::ControlModifier) {
        handled = HandleCtrlShortcut(key);
    } else if (chord == Qt::NoModifier && IsArrowKey(key)) {
        MoveActivePoint(key);
        handled = true;
    }
    if (Slide != slideBefore) Redraw();
    // A repaint is scheduled whether or not the key was handled.
    update();
    return handled;
}

bool TSliChart::HandleCtrlShortcut(int key)
{
    switch (key) {
    case Qt::Key_PageUp: SendCommand(QStringLiteral("#Slide <")); return true;
    case Qt::Key_PageDown: SendCommand(QStringLiteral("#Slide >")); return true;
    case Qt::Key_Insert:
    // Ctrl+Insert and Ctrl+C both copy; whether the copy worked is not passed on.
    case Qt::Key_C: CopyToClipboard(); return true;
    case Qt::Key_A: QB_ChartSelectAll(Slide, selectMode_); return true;
    // Steps through four select modes and wraps, so mode 3 goes back to 0; Ctrl+S below steps
    // through five shapes the same way.
    case Qt::Key_M: SetSelectMode(static_cast<TSelectMode>((selectMode_ + 1) % 4)); return true;
    case Qt::Key_P: Print(); return true;
    case Qt::Key_R: Redraw(); return true;
    case Qt::Key_S: SetSelectShape(static_cast<TSelectShape>((selectShape_ + 1) % 5)); return true;
    case Qt::Key_T: ShowTable(); return true;
    default: return false;
    }
}

// Works only while a point is active. The arrow's direction is handed to the library with that
// point, and if the library succeeds the table follows the point's new keys.
void TSliChart::MoveActivePoint(int key)
{
    TChartPointInfo point{};
    if (QB_ChartGetActivePoint(Slide, &point) != 0) return;
    // This starting value is never sent, because a key outside the four arrows returns at the
    // default case.
    int32_t direction = QB_DIR_KEYS;
    switch (key) {
    case Qt::Key_Left: direction = QB_DIR_PREVIOUS; break;
    case Qt::Key_Right: direction = QB_DIR_NEXT; break;
    case Qt::Key_Up: direction = QB_DIR_UP; break;
    case Qt::Key_Down: direction = QB_DIR_DOWN; break;
    default: return;
    }
    if (QB_ChartSetActivePoint(Slide, &point, direction) == 0) SelectTableRow(point.key1, point.key2);
}
