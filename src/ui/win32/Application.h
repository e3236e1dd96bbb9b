#pragma once
// The application layer around the one window: its title, message boxes,
// the screen cursor and the box for an error that leaves a handler.
#include <windows.h>

#include <string>

namespace ui {

// A modal box owned by the window, OK only, captioned with the title.
void ShowMessageBox(HWND owner, const wchar_t* text, UINT icon);

// The error's message, with "." appended when its last character's code is
// greater than that of "." (so a Japanese full stop gets one too), the
// title as caption, the error icon and OK.
void ShowErrorBox(HWND owner, std::wstring message);

// The screen cursor: while busy, every window of the program shows the
// hourglass; back to default, each window's own cursor.
void SetScreenCursorBusy(bool busy);
bool IsScreenCursorBusy();

// Runs until the main window is destroyed, with dialog keyboard handling
// (Tab, Enter, Space) for it.
int RunMessageLoop(HWND mainWindow);

// The window's DPI, on systems with and without per-monitor queries.
int DpiOfWindow(HWND window);

}  // namespace ui
