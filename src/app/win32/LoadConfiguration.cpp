// The exe's load configuration. Its one setting asks Windows 10 (1607 and
// later) to resolve the libraries the exe imports from the system folder
// alone, as if each were loaded with LOAD_LIBRARY_SEARCH_SYSTEM32: the
// loader resolves them before the first line of the program can restrict
// the search. Whether the setting reaches the imports of those libraries in
// turn is not documented, and Wine does not read it, so nothing here shows
// either way; the exe imports only libraries Windows always takes from the
// system folder (scripts/lib/check-exes), which is what holds everywhere.
// Older systems ignore the field. On x86 the handler table is left empty
// (no table, no count): the exe registers no structured exception handlers
// (it is built without C++ exceptions, and nothing of it installs a
// handler) and says so with NO_SEH.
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
