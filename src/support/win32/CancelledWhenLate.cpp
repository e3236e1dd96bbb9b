#include "support/win32/CancelledWhenLate.h"

namespace Kelmor {

CancelledWhenLate::CancelledWhenLate(std::chrono::milliseconds after) noexcept {
  HANDLE thread = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, THREAD_TERMINATE, FALSE,
                       0)) {
    return;  // unbounded, as the call is by itself
  }
  thread_.reset(thread);
  if (!CreateTimerQueueTimer(&timer_, nullptr, &CancelledWhenLate::cancel, this, static_cast<DWORD>(after.count()), 0,
                             WT_EXECUTEONLYONCE)) {
    timer_ = nullptr;
  }
}

CancelledWhenLate::~CancelledWhenLate() {
  // INVALID_HANDLE_VALUE: returns once a running cancel has ended.
  if (timer_ != nullptr) static_cast<void>(DeleteTimerQueueTimer(nullptr, timer_, INVALID_HANDLE_VALUE));
}

void CALLBACK CancelledWhenLate::cancel(void* self, BOOLEAN) noexcept {
  auto& bound = *static_cast<CancelledWhenLate*>(self);
  bound.late_.store(true);
  // Nothing waiting (the call returned meanwhile): nothing to cancel.
  static_cast<void>(CancelSynchronousIo(bound.thread_.get()));
}

}  // namespace Kelmor
