#pragma once
// DLL loading for an elevated process, in one place: the process's DLL
// search restricted to the system folder, every system function the program
// looks up instead of importing (newer functions, so the program still
// starts on Vista; the common controls, which must not be linked at load
// time), and loading a library of the system folder by name.
#include "support/win32/Handles.h"
#include "support/win32/PlatformGaps.h"

#include <windows.h>
#include <commctrl.h>

namespace Kelmor {

// Each with the platform's own type. Null where this system lacks it, and
// the user falls back.
struct SystemFunctions {
  // user32: Windows 10 1607 and later.
  decltype(&::GetDpiForWindow) getDpiForWindow = nullptr;
  decltype(&::AdjustWindowRectExForDpi) adjustWindowRectExForDpi = nullptr;
  // comctl32 (version 6, through the manifest).
  decltype(&::InitCommonControlsEx) initCommonControlsEx = nullptr;
  decltype(&::SetWindowSubclass) setWindowSubclass = nullptr;
  decltype(&::RemoveWindowSubclass) removeWindowSubclass = nullptr;
  decltype(&::DefSubclassProc) defSubclassProc = nullptr;
};

// The first call of the process, on its one thread. In this order: drops
// the current directory and, where the system can, everything but the
// system folder from the DLL search of the whole process; asks not to
// follow redirections that non-administrators made, where the system can;
// looks up user32's functions above (user32 is loaded with the exe); loads
// the common controls' helpers from the system folder and the common
// controls by name; looks up the common controls' functions.
void PrepareSystem() noexcept;

// What PrepareSystem found (nothing before it ran); read-only afterwards,
// so any thread may read it.
const SystemFunctions& System() noexcept;

// Loads a DLL of the system folder by its file name: with
// LOAD_LIBRARY_SEARCH_SYSTEM32 where the system knows it, else by the
// system folder's full path (Vista and 7 without KB2533623). Asks the
// system itself, so it holds whenever it is called.
UniqueModule LoadSystemLibrary(const wchar_t* fileName) noexcept;

// A function of a loaded module with the type of its declaration, or null
// where this system's module lacks it.
template <typename Function>
Function FunctionOf(HMODULE module, const char* name) noexcept {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace Kelmor
