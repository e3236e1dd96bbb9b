#include "support/SystemLibrary.h"

#include "support/SystemFunctions.h"

#include <string>

namespace support {
namespace {

bool searchFlagsSupported() noexcept { return System().setDefaultDllDirectories != nullptr; }

}  // namespace

void HardenDllSearch() noexcept {
  if (searchFlagsSupported()) System().setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
}

UniqueModule LoadSystemLibrary(const wchar_t* fileName) noexcept {
  if (searchFlagsSupported()) {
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

UniqueModule LoadCommonControls() noexcept {
  // The name resolves through the activation context first and, with the
  // search restricted, the system folder after it. Where the system cannot
  // restrict the search (Vista and 7 without KB2533623) the side-by-side
  // store still answers for the library itself, and its dependencies are
  // already loaded from the system folder (PrepareSystem).
  return UniqueModule(LoadLibraryW(L"comctl32.dll"));
}

}  // namespace support
