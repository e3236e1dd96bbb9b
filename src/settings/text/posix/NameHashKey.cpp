#include "settings/text/NameHashKey.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

namespace settings {
namespace {

NameHashKey drawn() noexcept {
  NameHashKey key;
  // Where the system's source fails, what differs between processes and
  // runs still keys the hash.
  if (getrandom(&key, sizeof key, 0) == static_cast<ssize_t>(sizeof key)) return key;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  key.first = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 32);
  key.second = reinterpret_cast<std::uintptr_t>(&key) ^ static_cast<std::uint64_t>(now.tv_sec);
  return key;
}

const NameHashKey g_key = drawn();

}  // namespace

const NameHashKey& nameHashKey() noexcept { return g_key; }

}  // namespace settings
