#pragma once
// One instance per Windows session: what a start does once it has asked
// for the session's single-instance mutex.
#include <windows.h>

namespace Kelmor {

// Whether the start leaves, given whether the creation gave a handle and
// the error it left. Two starts at the same moment can both have found no
// other instance; the one that did not create the mutex leaves, and so does
// one that finds it made by another user's elevation it may not open. Any
// other failure (the name taken by an event or a semaphore of some other
// program, say) must not keep the program from ever starting: it runs
// without the guard then.
bool LeavesForAnotherInstance(bool gotMutex, DWORD error) noexcept;

}  // namespace Kelmor
