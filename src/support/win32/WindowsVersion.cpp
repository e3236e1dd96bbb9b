#include "support/win32/WindowsVersion.h"

#include <windows.h>

namespace Kelmor {

bool IsWindows7() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // The manifest declares every system up to 10, so the true version comes back.
  if (!GetVersionExW(&version)) return false;
#pragma GCC diagnostic pop
  return version.dwMajorVersion == 6 && version.dwMinorVersion == 1;
}

}  // namespace Kelmor
