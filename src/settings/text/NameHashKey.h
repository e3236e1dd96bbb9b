#pragma once
// The secret that keys the hash of the names an INI text is indexed by, so
// that nobody who writes a file can choose names that collide: drawn once a
// process, before the program's first line runs, from what differs between
// processes and cannot be known beforehand (settings/text/win32/, posix/).
#include <cstdint>

namespace settings {

struct NameHashKey {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};

const NameHashKey& nameHashKey() noexcept;

}  // namespace settings
