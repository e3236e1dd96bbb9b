#pragma once
// A bound on a call of the calling thread that may wait on the system
// without end (a rename that breaks another program's opportunistic lock
// and waits for it to let go, an open on a server that never answers),
// with no thread of its own: for the owner's lifetime the thread's deadline
// is published, and a watcher on another thread (the window's timer, while
// the settings file's work runs) cancels the thread's synchronous I/O once
// that deadline has passed; the call then answers that it was cancelled.
// With nobody watching, a call is as unbounded as it is by itself.
#include <windows.h>

#include <chrono>

namespace Kelmor {

class StepDeadline {
 public:
  explicit StepDeadline(std::chrono::milliseconds after) noexcept;
  ~StepDeadline();
  StepDeadline(const StepDeadline&) = delete;
  StepDeadline& operator=(const StepDeadline&) = delete;

  // The deadline has passed: a failure of the call now is its cancelling.
  bool late() const noexcept;

 private:
  ULONGLONG deadline_;
  int slot_ = -1;  // where it is published; none where every one is taken
};

// For a watcher: cancels the synchronous I/O of every thread whose
// published deadline has passed. (One that withdrew meanwhile may see its
// next call refused as cancelled, which every step takes for busy.)
void CancelLateSteps() noexcept;

}  // namespace Kelmor
