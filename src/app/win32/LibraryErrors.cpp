// Where the C++ runtime cannot go on: memory used up, a container asked for
// more than it can hold, or one of the library's own checks failing. The
// program is built without exceptions, so there is nobody to hand such an
// error to: the process ends at once, as a kill would end it. Everything
// the program writes is made so that a kill spoils nothing (a save's
// temporary file vanishes, a change in place is finished at the next
// start). The toolchain's own versions of these throw, and would bring in
// the whole exception machinery, a third of the file, for that alone.
#include "support/win32/EndAtOnce.h"

#include <cstdlib>
#include <new>

namespace {

using Kelmor::EndAtOnce;
constexpr UINT kOutOfMemory = Kelmor::kOutOfMemoryStatus;
constexpr UINT kLibraryFault = Kelmor::kLibraryFaultStatus;

void* allocated(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = allocated(size)) return block;
  EndAtOnce(kOutOfMemory);
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocated(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocated(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

// A call through an abstract class's table before its object was whole.
extern "C" void __cxa_pure_virtual() { EndAtOnce(kLibraryFault); }

namespace std {

void __throw_bad_alloc() { EndAtOnce(kOutOfMemory); }
void __throw_bad_array_new_length() { EndAtOnce(kOutOfMemory); }
void __throw_length_error(const char*) { EndAtOnce(kOutOfMemory); }
void __throw_logic_error(const char*) { EndAtOnce(kLibraryFault); }
void __throw_out_of_range_fmt(const char*, ...) { EndAtOnce(kLibraryFault); }

}  // namespace std
