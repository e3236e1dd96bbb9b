#pragma once
// What the driver's rooms share among themselves; the tests see Driver.h.
#include "Driver.h"

#include <windows.h>

#include <string>
#include <vector>

namespace e2e::detail {

// Every wait stretches by TOLVANE_TIME_SCALE, for machines much slower than
// these (an emulated processor).
DWORD Scaled(DWORD milliseconds);

// Sends a message and waits for its answer as long as a stretched five
// seconds; -1 when none came.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

std::wstring Widen(const std::string& text);

// A Unix path as Wine's drive Z: shows it, and Wine's own name for a
// Windows path on the Unix side.
std::wstring WindowsPathOf(const std::string& unixPath);
std::wstring UnixPathOf(const std::wstring& path);

// The pixels the screen shows in the rectangle, 32 bits a pixel, top row
// first.
std::vector<DWORD> CapturePixels(const RECT& rect);

// Which standard icon a message box shows.
BoxIcon IconOfBox(HWND box);

}  // namespace e2e::detail
