#pragma once
// DLL loading for an elevated process: nothing is ever taken from the
// program's own folder or the current directory.
#include "support/Handles.h"

namespace support {

// Drops the current directory and, where the system can (System() says),
// everything but the system folder from the DLL search of the whole process.
void HardenDllSearch() noexcept;

// A function of a loaded module, or null where this system's module lacks it.
template <typename Function>
Function FunctionOf(HMODULE module, const char* name) noexcept {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Loads a DLL of the system folder by its file name, by full path where
// LOAD_LIBRARY_SEARCH_SYSTEM32 is unknown (Vista and 7 without KB2533623).
UniqueModule LoadSystemLibrary(const wchar_t* fileName) noexcept;

// The common controls: by name, so that the manifest's side-by-side
// redirection applies (a full path would bypass it and load version 5).
UniqueModule LoadCommonControls() noexcept;

}  // namespace support
