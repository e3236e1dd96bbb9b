#pragma once
// DLL loading for an elevated process: nothing is ever taken from the
// program's own folder or the current directory.
#include "Handles.h"

namespace support {

// First thing in the process: drops the current directory (and, where the
// system has it, everything but the system folder) from the DLL search.
void HardenDllSearch() noexcept;

// Loads a DLL of the system folder by its file name, by full path where
// LOAD_LIBRARY_SEARCH_SYSTEM32 is unknown (Vista and 7 without KB2533623).
UniqueModule LoadSystemLibrary(const wchar_t* fileName) noexcept;

}  // namespace support
