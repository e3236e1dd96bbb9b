#include "support/win32/SingleInstance.h"

namespace Kelmor {

bool LeavesForAnotherInstance(bool gotMutex, DWORD error) noexcept {
  return error == ERROR_ALREADY_EXISTS || (!gotMutex && error == ERROR_ACCESS_DENIED);
}

}  // namespace Kelmor
