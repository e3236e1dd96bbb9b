#pragma once
// A plain container with a raised one-pixel bevel. It passes its children's
// commands on to its parent, so every handler lives in the main window.
#include <windows.h>

namespace ui {

void RegisterPanelClass(HINSTANCE instance);
HWND CreatePanel(HWND parent, HINSTANCE instance, int id);

}  // namespace ui
