#pragma once
// DLL loading for an elevated process: nothing is ever taken from the
// program's own folder or the current directory.
#include "support/Handles.h"

namespace support {

// First thing in the process: drops the current directory (and, where the
// system has it, everything but the system folder) from the DLL search.
void HardenDllSearch() noexcept;

// A function of a loaded module, or null where this system's module lacks
// it: newer functions are looked up, never imported, so the program still
// starts on Vista.
template <typename Function>
Function FunctionOf(HMODULE module, const char* name) noexcept {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

template <typename Function>
Function SystemFunction(const wchar_t* module, const char* name) noexcept {
  return FunctionOf<Function>(GetModuleHandleW(module), name);
}

// Loads a DLL of the system folder by its file name, by full path where
// LOAD_LIBRARY_SEARCH_SYSTEM32 is unknown (Vista and 7 without KB2533623).
UniqueModule LoadSystemLibrary(const wchar_t* fileName) noexcept;

}  // namespace support
