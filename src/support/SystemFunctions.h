#pragma once
// Every system function the program looks up instead of importing, found in
// one place, once, while the program starts: newer functions so the program
// still starts on Vista, and the common controls, which must not be linked
// at load time (see PrepareSystem).
#include <windows.h>
#include <commctrl.h>

namespace support {

struct SystemFunctions {
  // kernel32: Windows 7 with KB2533623, and Windows 8 and later.
  BOOL(WINAPI* setDefaultDllDirectories)(DWORD) = nullptr;
  // user32: Windows 10 1607 and later.
  UINT(WINAPI* getDpiForWindow)(HWND) = nullptr;
  BOOL(WINAPI* adjustWindowRectExForDpi)(LPRECT, DWORD, BOOL, DWORD, UINT) = nullptr;
  // comctl32 (version 6, through the manifest).
  BOOL(WINAPI* initCommonControlsEx)(const INITCOMMONCONTROLSEX*) = nullptr;
  BOOL(WINAPI* setWindowSubclass)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR) = nullptr;
  BOOL(WINAPI* removeWindowSubclass)(HWND, SUBCLASSPROC, UINT_PTR) = nullptr;
  LRESULT(WINAPI* defSubclassProc)(HWND, UINT, WPARAM, LPARAM) = nullptr;
};

// The first call of the process, on its one thread: restricts the DLL search
// to the system folder, then loads the common controls and looks up every
// function above. Whatever a system lacks stays null and its user falls back.
void PrepareSystem() noexcept;

// What PrepareSystem found; read-only afterwards, so any thread may read it.
const SystemFunctions& System() noexcept;

}  // namespace support
