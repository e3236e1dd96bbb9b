#include "support/SystemFunctions.h"

#include "support/SystemLibrary.h"

namespace support {
namespace {

SystemFunctions g_functions;

// What the common controls bring in, by import or by delayed import, loaded
// from the system folder before them: a name already loaded is never looked
// for again. Wine resolves a system library's delayed imports by the
// standard search even when the search is restricted (uxtheme's msimg32),
// and Vista and 7 without KB2533623 resolve every dependency that way.
constexpr const wchar_t* kCommonControlsDependencies[] = {L"uxtheme.dll", L"msimg32.dll"};

template <typename Function>
void Find(Function& function, HMODULE module, const char* name) noexcept {
  function = FunctionOf<Function>(module, name);
}

}  // namespace

void PrepareSystem() noexcept {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  Find(g_functions.setDefaultDllDirectories, kernel, "SetDefaultDllDirectories");
  HardenDllSearch();

  const HMODULE user = GetModuleHandleW(L"user32.dll");
  Find(g_functions.getDpiForWindow, user, "GetDpiForWindow");
  Find(g_functions.adjustWindowRectExForDpi, user, "AdjustWindowRectExForDpi");

  // Were the exe linked to comctl32, the loader would resolve that
  // library's own dependencies (the theme and image helpers) by the
  // standard search, which starts in the program's folder, before this
  // function could run. Loaded now, after the search is restricted, they
  // come from the system folder; the manifest's activation context still
  // redirects the name to version 6 in the side-by-side store. The library
  // stays loaded for the life of the process, and so do its dependencies.
  for (const wchar_t* dependency : kCommonControlsDependencies) {
    static_cast<void>(LoadSystemLibrary(dependency).release());
  }
  const HMODULE controls = LoadCommonControls().release();
  if (controls == nullptr) return;
  Find(g_functions.initCommonControlsEx, controls, "InitCommonControlsEx");
  Find(g_functions.setWindowSubclass, controls, "SetWindowSubclass");
  Find(g_functions.removeWindowSubclass, controls, "RemoveWindowSubclass");
  Find(g_functions.defSubclassProc, controls, "DefSubclassProc");
}

const SystemFunctions& System() noexcept { return g_functions; }

}  // namespace support
