#pragma once
// Whether the process has room, now, for the large blocks a step is about
// to make. The program is built without exceptions, so a block the heap
// cannot give ends the process; a read or a save asks first, and answers a
// file it has no room for as too large, the file left as it is. The blocks
// are taken together (they live at the same time) and given back at once:
// the step's own allocations, made right after, get the same room.
#include <cstddef>
#include <initializer_list>

namespace settings {

bool haveRoomFor(std::initializer_list<std::size_t> blocks) noexcept;

}  // namespace settings
