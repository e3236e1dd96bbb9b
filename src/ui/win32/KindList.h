#pragma once
// Keyboard behaviour of the kind list beyond the native control's: typing the
// beginning of an entry selects it (the typed text starts afresh after 500 ms
// without a key) and notifies when the selection changed; Backspace notifies
// without changing it.
#include <windows.h>

namespace ui {

void AttachKindListKeys(HWND comboBox);

}  // namespace ui
