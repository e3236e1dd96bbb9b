#include "support/win32/StepDeadline.h"

#include "support/win32/Handles.h"

#include <atomic>

namespace Kelmor {
namespace {

// A thread in a bounded step, and its deadline (none, 0, while the slot is
// being taken or given back). Few threads make steps at once (the settings
// file's worker; the start, before any window).
struct Published {
  std::atomic<DWORD> thread{0};
  std::atomic<ULONGLONG> deadline{0};
};
constexpr int kSlots = 4;
Published g_published[kSlots];

}  // namespace

StepDeadline::StepDeadline(std::chrono::milliseconds after) noexcept
    : deadline_(GetTickCount64() + static_cast<ULONGLONG>(after.count())) {
  for (int slot = 0; slot < kSlots; ++slot) {
    DWORD free = 0;
    if (!g_published[slot].thread.compare_exchange_strong(free, GetCurrentThreadId())) continue;
    g_published[slot].deadline.store(deadline_);
    slot_ = slot;
    return;
  }
}

StepDeadline::~StepDeadline() {
  if (slot_ < 0) return;
  g_published[slot_].deadline.store(0);
  g_published[slot_].thread.store(0);
}

bool StepDeadline::late() const noexcept { return GetTickCount64() >= deadline_; }

void CancelLateSteps() noexcept {
  const ULONGLONG now = GetTickCount64();
  for (Published& published : g_published) {
    const ULONGLONG deadline = published.deadline.load();
    const DWORD thread = published.thread.load();
    if (thread == 0 || deadline == 0 || now < deadline) continue;
    const UniqueThread late(OpenThread(THREAD_TERMINATE, FALSE, thread));
    // Nothing waiting (the call returned meanwhile): nothing to cancel.
    if (late) static_cast<void>(CancelSynchronousIo(late.get()));
  }
}

}  // namespace Kelmor
