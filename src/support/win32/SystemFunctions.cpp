#include "support/win32/SystemFunctions.h"

#include <string>

namespace Kelmor {
namespace {

SystemFunctions g_functions;

// kernel32: Windows 7 with KB2533623, and Windows 8 and later.
decltype(&::SetDefaultDllDirectories) FindSetDefaultDllDirectories() noexcept {
  return FunctionOf<decltype(&::SetDefaultDllDirectories)>(GetModuleHandleW(L"kernel32.dll"),
                                                          "SetDefaultDllDirectories");
}

// What the common controls bring in by import or by delayed import, loaded
// from the system folder before them, because a name already loaded is
// never looked for again: Wine resolves a system library's delayed imports
// by the standard search even when the search is restricted (uxtheme's
// msimg32), and Vista and 7 without KB2533623 resolve every dependency that
// way. These two are the ones seen here; a dependency of theirs that is not
// loaded yet is found by the search as it stands.
constexpr const wchar_t* kCommonControlsDependencies[] = {L"uxtheme.dll", L"msimg32.dll"};

template <typename Function>
void Find(Function& function, HMODULE module, const char* name) noexcept {
  function = FunctionOf<Function>(module, name);
}

// Redirection trust (Windows 10 22H2, Windows 11): junctions and other
// redirections that a program without administrator rights made are not
// followed for this process at all, so nobody redirects its file work into
// a folder of the system's. Elsewhere the program goes on without it.
void TrustNoUsersRedirection() noexcept {
  using SetMitigation = decltype(&::SetProcessMitigationPolicy);
  const auto setMitigation =
      FunctionOf<SetMitigation>(GetModuleHandleW(L"kernel32.dll"), "SetProcessMitigationPolicy");
  if (setMitigation == nullptr) return;
  PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY policy{};
  policy.EnforceRedirectionTrust = 1;
  setMitigation(ProcessRedirectionTrustPolicy, &policy, sizeof policy);
}

}  // namespace

void PrepareSystem() noexcept {
  if (const auto setDefaultDllDirectories = FindSetDefaultDllDirectories()) {
    setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  SetDllDirectoryW(L"");
  TrustNoUsersRedirection();

  const HMODULE user = GetModuleHandleW(L"user32.dll");
  Find(g_functions.getDpiForWindow, user, "GetDpiForWindow");
  Find(g_functions.adjustWindowRectExForDpi, user, "AdjustWindowRectExForDpi");

  // Were the exe linked to comctl32, the loader would resolve that
  // library's own dependencies (the theme and image helpers) by the
  // standard search, which starts in the program's folder, before this
  // function could run. Loaded now, after the search is restricted, they
  // come from the system folder. By name, so that the manifest's activation
  // context still redirects it to version 6 in the side-by-side store (a
  // full path would bypass that and load version 5). The libraries stay
  // loaded for the life of the process.
  for (const wchar_t* dependency : kCommonControlsDependencies) {
    static_cast<void>(LoadSystemLibrary(dependency).release());
  }
  const HMODULE controls = LoadLibraryW(L"comctl32.dll");
  if (controls == nullptr) return;
  Find(g_functions.initCommonControlsEx, controls, "InitCommonControlsEx");
  Find(g_functions.setWindowSubclass, controls, "SetWindowSubclass");
  Find(g_functions.removeWindowSubclass, controls, "RemoveWindowSubclass");
  Find(g_functions.defSubclassProc, controls, "DefSubclassProc");
}

const SystemFunctions& System() noexcept { return g_functions; }

UniqueModule LoadSystemLibrary(const wchar_t* fileName) noexcept {
  if (FindSetDefaultDllDirectories() != nullptr) {
    return UniqueModule(LoadLibraryExW(fileName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  }
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return UniqueModule();
  std::wstring path(folder, length);
  path += L'\\';
  path += fileName;
  return UniqueModule(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

}  // namespace Kelmor
