#pragma once
// Which Windows the program runs on, where its wording depends on it.

namespace Kelmor {

// True on version 6.1 (Windows 7 and Server 2008 R2). A failed query
// answers false.
bool IsWindows7();

}  // namespace Kelmor
