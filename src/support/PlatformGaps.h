#pragma once
// Declarations the program uses that mingw-w64's headers (version 10, as
// Debian 12 ships them) hide behind a newer _WIN32_WINNT than our Vista
// target. Each is only ever used where the system supports it.
#include <windows.h>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
