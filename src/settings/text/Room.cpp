#include "settings/text/Room.h"

#include <cstdlib>

namespace settings {

bool haveRoomFor(std::initializer_list<std::size_t> blocks) noexcept {
  constexpr std::size_t kMostBlocks = 4;
  void* taken[kMostBlocks] = {};
  std::size_t count = 0;
  bool room = blocks.size() <= kMostBlocks;
  for (const std::size_t size : blocks) {
    if (!room) break;
    taken[count] = std::malloc(size == 0 ? 1 : size);
    room = taken[count] != nullptr;
    ++count;
  }
  for (std::size_t i = 0; i < count; ++i) std::free(taken[i]);
  return room;
}

}  // namespace settings
