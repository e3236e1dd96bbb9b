#include "settings/text/NameHashKey.h"

#include <windows.h>
#include <ntsecapi.h>

namespace settings {
namespace {

NameHashKey drawn() noexcept {
  NameHashKey key;
  // RtlGenRandom (advapi32, every Windows the program runs on). Where it
  // fails, what differs between processes and runs still keys the hash.
  if (RtlGenRandom(&key, sizeof key)) return key;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  key.first = static_cast<std::uint64_t>(now.QuadPart) ^ (std::uint64_t{GetCurrentProcessId()} << 32);
  key.second = reinterpret_cast<std::uintptr_t>(&key) ^ GetTickCount64();
  return key;
}

// Made before anything runs, so it needs no guarded first use.
const NameHashKey g_key = drawn();

}  // namespace

const NameHashKey& nameHashKey() noexcept { return g_key; }

}  // namespace settings
