#pragma once
// How the program ends where it cannot go on (memory used up, a library
// check failing, a broken promise of the settings layer's): at once, as a
// kill would end it, with no box. Everything the program writes is made so
// that a kill spoils nothing.
#include <windows.h>

namespace Kelmor {

// Exit statuses: Windows' own for memory, the C runtime's abort's otherwise.
inline constexpr UINT kOutOfMemoryStatus = ERROR_NOT_ENOUGH_MEMORY;
inline constexpr UINT kLibraryFaultStatus = 3;

[[noreturn]] inline void EndAtOnce(UINT status) noexcept {
  TerminateProcess(GetCurrentProcess(), status);
  // TerminateProcess on the process itself does not return.
  __builtin_unreachable();
}

}  // namespace Kelmor
