#include "ui/win32/Application.h"

#include "support/win32/Handles.h"
#include "support/win32/SystemFunctions.h"
#include "ui/Layout.h"
#include "ui/win32/Texts.h"

namespace ui {
namespace {

bool g_busyCursor = false;

}  // namespace

void ShowMessageBox(HWND owner, const wchar_t* text, UINT icon) {
  MessageBoxW(owner, text, kApplicationTitle, MB_OK | icon);
}

void ShowErrorBox(HWND owner, std::wstring message) {
  if (!message.empty() && message.back() > L'.') message += L'.';
  ShowMessageBox(owner, message.c_str(), MB_ICONERROR);
}

void SetScreenCursorBusy(bool busy) {
  g_busyCursor = busy;
  if (busy) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  } else {
    // Let our window under the pointer choose its own cursor again now,
    // not at the next mouse move.
    POINT point{};
    GetCursorPos(&point);
    HWND under = WindowFromPoint(point);
    if (under != nullptr && GetWindowThreadProcessId(under, nullptr) == GetCurrentThreadId()) {
      const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
      SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                   MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
    }
  }
}

bool IsScreenCursorBusy() { return g_busyCursor; }

int RunMessageLoop(HWND mainWindow) {
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsWindow(mainWindow) && IsDialogMessageW(mainWindow, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

int DpiOfWindow(HWND window) {
  const auto getDpiForWindow = Kelmor::System().getDpiForWindow;
  if (getDpiForWindow != nullptr && window != nullptr) {
    if (const UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
  }
  const Kelmor::WindowDc screen(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : kDesignDpi;
}

}  // namespace ui
