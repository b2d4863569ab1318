/*
 * Translates Qt input into the chart library's terms. A Qt key becomes a library key code, and Qt
 * modifier and button flags plus a double-click flag become one shift mask. Keys the library has
 * no code for map to QB_KEY_NONE.
 */
#include "chart_input.h"

#include "quenby.h"

int32_t ChartKeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left: return QB_KEY_LEFT;
    case Qt::Key_Right: return QB_KEY_RIGHT;
    case Qt::Key_Up: return QB_KEY_UP;
    case Qt::Key_Down: return QB_KEY_DOWN;
    case Qt::Key_PageUp: return QB_KEY_PAGEUP;
    case Qt::Key_PageDown: return QB_KEY_PAGEDOWN;
    case Qt::Key_Home: return QB_KEY_HOME;
    case Qt::Key_End: return QB_KEY_END;
    // Qt reports Shift+Tab as its own key; the library sees tab with the shift bit.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QB_KEY_TAB;
    // Both Enter keys are one key to the library.
    case Qt::Key_Return:
    case Qt::Key_Enter: return QB_KEY_RETURN;
    case Qt::Key_Insert: return QB_KEY_INSERT;
    case Qt::Key_Delete: return QB_KEY_DELETE;
    case Qt::Key_Backspace: return QB_KEY_BACKSPACE;
    case Qt::Key_Space: return QB_KEY_SPACE;
    case Qt::Key_Escape: return QB_KEY_ESCAPE;
    default: return QB_KEY_NONE;
    }
}

int32_t ChartShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons, bool doubleClick)
{
    // Each Qt flag sets one library bit on its own. For example, Shift with the left button held
    // gives QB_SHIFT | QB_LEFT. A double click comes only from the caller's argument.
    int32_t mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= QB_SHIFT;
    if (modifiers & Qt::AltModifier) mask |= QB_ALT;
    if (modifiers & Qt::ControlModifier) mask |= QB_CTRL;
    if (buttons & Qt::LeftButton) mask |= QB_LEFT;
    if (buttons & Qt::RightButton) mask |= QB_RIGHT;
    if (buttons & Qt::MiddleButton) mask |= QB_MIDDLE;
    if (doubleClick) mask |= QB_DOUBLE;
    return mask;
}
