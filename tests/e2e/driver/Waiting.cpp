// Waits: stretched on a slower machine, polled, or for a window's answer.
#include "driver/Shared.h"

#include <cstdlib>

namespace e2e {
namespace detail {

constexpr DWORD kMessageTimeoutMs = 5000;

DWORD Scaled(DWORD milliseconds) {
  static const DWORD scale = [] {
    const char* value = std::getenv("TOLVANE_TIME_SCALE");
    const long parsed = value == nullptr ? 1 : std::strtol(value, nullptr, 10);
    return parsed > 1 ? static_cast<DWORD>(parsed) : DWORD{1};
  }();
  return milliseconds * scale;
}

// Not SMTO_ABORTIFHUNG: on an emulated processor a busy start can look hung
// to the system for seconds, and the message would then never be sent.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL,
                           Scaled(kMessageTimeoutMs), &result)) {
    return -1;
  }
  return static_cast<LRESULT>(result);
}

}  // namespace detail

using detail::Scaled;

void Pause(DWORD milliseconds) { Sleep(Scaled(milliseconds)); }

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + Scaled(timeoutMs);
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() > end) return false;
    Sleep(20);
  }
}

bool AnswersWithin(HWND window, DWORD timeoutMs) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, Scaled(timeoutMs), &ignored) != 0;
}

}  // namespace e2e
