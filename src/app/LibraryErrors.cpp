// Where the C++ runtime cannot go on: memory used up, a container asked for
// more than it can hold, or one of the library's own checks failing. The
// program is built without exceptions, so there is nobody to hand such an
// error to: the process ends at once, as a kill would end it. Everything
// the program writes is made so that a kill spoils nothing (a save's
// temporary file vanishes, a change in place is finished at the next
// start). The toolchain's own versions of these throw, and would bring in
// the whole exception machinery, a third of the file, for that alone.
#include <windows.h>

#include <cstdlib>
#include <new>

namespace {

// Exit statuses: Windows' own for memory, the C runtime's abort's otherwise.
constexpr UINT kOutOfMemory = ERROR_NOT_ENOUGH_MEMORY;
constexpr UINT kLibraryFault = 3;

[[noreturn]] void endAtOnce(UINT status) noexcept {
  TerminateProcess(GetCurrentProcess(), status);
  // TerminateProcess on the process itself does not return.
  __builtin_unreachable();
}

void* allocated(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

}  // namespace

void* operator new(std::size_t size) {
  if (void* block = allocated(size)) return block;
  endAtOnce(kOutOfMemory);
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocated(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocated(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

// A call through an abstract class's table before its object was whole.
extern "C" void __cxa_pure_virtual() { endAtOnce(kLibraryFault); }

namespace std {

void __throw_bad_alloc() { endAtOnce(kOutOfMemory); }
void __throw_bad_array_new_length() { endAtOnce(kOutOfMemory); }
void __throw_length_error(const char*) { endAtOnce(kOutOfMemory); }
void __throw_logic_error(const char*) { endAtOnce(kLibraryFault); }
void __throw_out_of_range_fmt(const char*, ...) { endAtOnce(kLibraryFault); }

}  // namespace std
