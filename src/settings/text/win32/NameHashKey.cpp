#include "settings/text/NameHashKey.h"

#include <windows.h>

namespace settings {
namespace {

// One round of splitmix64: every bit of the input reaches every bit out.
std::uint64_t mixed(std::uint64_t x) noexcept {
  x += 0x9E3779B97F4A7C15u;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  return x ^ (x >> 31);
}

// What nobody who writes a file beforehand can know of this process: the
// high-resolution counter at its start, its and its thread's numbers, and
// where the system put its image, its stack and its heap. Drawn without the
// system's random source on purpose: that one loads a library of its own
// (cryptbase) by the default search, which this early, before the search is
// restricted, would start in the folder the program was started from.
NameHashKey drawn() noexcept {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  int onTheStack = 0;
  NameHashKey key;
  key.first = mixed(static_cast<std::uint64_t>(counter.QuadPart) ^
                    (std::uint64_t{GetCurrentProcessId()} << 32 | GetCurrentThreadId()));
  key.second = mixed(key.first ^ reinterpret_cast<std::uintptr_t>(&onTheStack) ^
                     (reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr)) << 16) ^
                     reinterpret_cast<std::uintptr_t>(GetProcessHeap()) ^ GetTickCount64());
  return key;
}

// Made before anything runs, so it needs no guarded first use.
const NameHashKey g_key = drawn();

}  // namespace

const NameHashKey& nameHashKey() noexcept { return g_key; }

}  // namespace settings
