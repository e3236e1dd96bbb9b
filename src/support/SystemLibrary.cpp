#include "support/SystemLibrary.h"

#include <string>

namespace support {
namespace {

// Not in every system's kernel32: looked up, never imported.
using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
using SetDllDirectoryFn = BOOL(WINAPI*)(LPCWSTR);

constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32

template <typename Function>
Function kernelFunction(const char* name) noexcept {
  return SystemFunction<Function>(L"kernel32.dll", name);
}

bool searchFlagsSupported() noexcept {
  return kernelFunction<SetDefaultDllDirectoriesFn>("SetDefaultDllDirectories") != nullptr;
}

}  // namespace

void HardenDllSearch() noexcept {
  if (auto setDefault = kernelFunction<SetDefaultDllDirectoriesFn>("SetDefaultDllDirectories")) {
    setDefault(kSearchSystem32);
  }
  if (auto setDirectory = kernelFunction<SetDllDirectoryFn>("SetDllDirectoryW")) {
    setDirectory(L"");
  }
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

}  // namespace support
