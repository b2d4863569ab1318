// Translation of Qt input into the chart library's key codes and shift mask.
#pragma once

#include <Qt>
#include <cstdint>

// The library's key code of a Qt key; 0 for keys the library does not know.
int32_t ChartKeyCode(int qtKey);

// The library's shift mask: modifier keys, the buttons held, and a double click.
int32_t ChartShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton,
                        bool doubleClick = false);
