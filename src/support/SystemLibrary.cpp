#include "support/SystemLibrary.h"

#include "support/SystemFunctions.h"

#include <string>

namespace support {
namespace {

constexpr DWORD kSearchSystem32 = LOAD_LIBRARY_SEARCH_SYSTEM32;

bool searchFlagsSupported() noexcept { return System().setDefaultDllDirectories != nullptr; }

}  // namespace

void HardenDllSearch(BOOL(WINAPI* setDefaultDllDirectories)(DWORD)) noexcept {
  if (setDefaultDllDirectories != nullptr) setDefaultDllDirectories(kSearchSystem32);
  SetDllDirectoryW(L"");
}

UniqueModule LoadSystemLibrary(const wchar_t* fileName) noexcept {
  if (searchFlagsSupported()) {
    return UniqueModule(LoadLibraryExW(fileName, nullptr, kSearchSystem32));
  }
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return UniqueModule();
  std::wstring path(folder, length);
  path += L'\\';
  path += fileName;
  return UniqueModule(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

UniqueModule LoadCommonControls() noexcept {
  // With the search restricted, the name resolves through the activation
  // context first and the system folder after it. Where the system cannot
  // restrict the search (Vista and 7 without KB2533623) the side-by-side
  // store still answers for the library itself; its dependencies then
  // follow that system's standard order, which nothing in a process can
  // change there.
  return UniqueModule(LoadLibraryW(L"comctl32.dll"));
}

}  // namespace support
