#pragma once
// A bound on a call of the calling thread that may wait on the system
// without end (a rename that breaks another program's opportunistic lock
// and waits for it to let go, an open on a server that never answers): once
// the time is up, the thread's synchronous I/O is cancelled, and the call
// answers that it was. The owner's going waits for the timer, so nothing is
// cancelled after it.
#include "support/win32/Handles.h"

#include <windows.h>

#include <atomic>
#include <chrono>

namespace Kelmor {

class CancelledWhenLate {
 public:
  explicit CancelledWhenLate(std::chrono::milliseconds after) noexcept;
  ~CancelledWhenLate();
  CancelledWhenLate(const CancelledWhenLate&) = delete;
  CancelledWhenLate& operator=(const CancelledWhenLate&) = delete;

  // The time was up: what the call answers now is the cancelling.
  bool late() const noexcept { return late_.load(); }

 private:
  static void CALLBACK cancel(void* self, BOOLEAN) noexcept;

  UniqueThread thread_;
  HANDLE timer_ = nullptr;
  std::atomic<bool> late_{false};
};

}  // namespace Kelmor
