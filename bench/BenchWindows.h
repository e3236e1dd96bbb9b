#pragma once
// What the benchmark drivers share: paths handed in from the Unix side, and
// finding another process's visible top-level window.
#include <windows.h>

#include <cwchar>
#include <string>

namespace bench {

// A Unix path as Wine's drive Z: shows it.
inline std::wstring WindowsPath(const char* unixPath) {
  std::wstring path = L"Z:";
  for (const char* c = unixPath; *c; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  return path;
}

struct WindowSearch {
  DWORD process;
  const wchar_t* windowClass;
  HWND found;
};

inline BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter) {
  auto& wanted = *reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  const bool kind = wanted.windowClass == nullptr ? GetWindow(window, GW_OWNER) == nullptr
                                                  : std::wcscmp(name, wanted.windowClass) == 0;
  if (owner == wanted.process && IsWindowVisible(window) && kind) {
    wanted.found = window;
    return FALSE;
  }
  return TRUE;
}

// The process's first visible top-level window of the class, or, with no
// class given, its first visible unowned one (its main window); or null.
inline HWND VisibleTopLevel(DWORD process, const wchar_t* windowClass = nullptr) {
  WindowSearch search{process, windowClass, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace bench
