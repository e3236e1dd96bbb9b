// The exe's load configuration. Its one setting asks Windows 10 (1607 and
// later) to take every library the exe needs at load time, and every library
// those need, from the system folder alone, as if each were loaded with
// LOAD_LIBRARY_SEARCH_SYSTEM32: the loader resolves them before the first
// line of the program can restrict the search. Older systems ignore the
// field. On x86 the handler table is left empty (no table, no count): the
// exe's own code registers no structured exception handlers (C++ exceptions
// unwind by DWARF tables), so the system's rules for an image without a
// table are the ones that already held without this record.
//
// The record lives in a section of its own, which the build's post-link
// step (cmake/LoadConfig.cmake) finds by name and enters in the image's
// load-configuration directory; the GNU linker does not do that itself.
#include <windows.h>

namespace {

constexpr IMAGE_LOAD_CONFIG_DIRECTORY Record() {
  IMAGE_LOAD_CONFIG_DIRECTORY record{};
  record.Size = sizeof record;
  // DependentLoadFlags, which mingw-w64's headers still call Reserved1.
  record.Reserved1 = LOAD_LIBRARY_SEARCH_SYSTEM32;
  return record;
}

}  // namespace

extern "C" constinit const IMAGE_LOAD_CONFIG_DIRECTORY _load_config_used
    __attribute__((section(".lcfg"), used)) = Record();
