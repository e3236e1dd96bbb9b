#pragma once
// The words a broken promise ends the process with, alike on every
// platform: what was broken, and where. Made in a buffer of its own, since
// the process may be out of memory when it breaks one.
#include <cstddef>
#include <cstdint>

namespace settings {

struct BrokenPromiseWords {
  char text[512];
  std::size_t length;  // the terminating nul left out
};

// "broken promise: <what>, at <file>:<line> in <function>", a line end and
// a nul, cut short to the buffer where the names are long. The place is
// given by its parts, as a source location has them (a compiler without
// one builds the product, which names none).
BrokenPromiseWords brokenPromiseWords(const char* what, const char* file, std::uint_least32_t line,
                                      const char* function) noexcept;
// The same where no place was kept: "..., at image offset 0x<offset>", the
// address it was broken from, less the start of the image that holds it.
BrokenPromiseWords brokenPromiseWordsAt(const char* what, std::uintptr_t offset) noexcept;

}  // namespace settings
