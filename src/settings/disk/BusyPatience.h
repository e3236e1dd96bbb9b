#pragma once
// Scanners, indexers, backup and sync clients open a file for a moment. A
// step they refuse is tried again, with growing waits, for about two seconds
// in all: one patience serves a whole read, or a whole read and save (from
// the file's opening to its release), however many of its steps are
// refused; well within the five seconds after which Windows calls a window
// that does not answer hung. A step that itself waits (for another
// program's opportunistic lock to be let go, say) is cancelled once it has
// waited the whole patience (kLongestStep), and counts as refused as busy;
// the time a refused step took counts against the patience too.
#include "settings/disk/FileSystem.h"

#include <algorithm>
#include <chrono>

namespace settings {

// The longest a single step may wait on the system before it is cancelled:
// the whole patience.
inline constexpr std::chrono::milliseconds kLongestStep{2000};

class BusyPatience {
 public:
  explicit BusyPatience(FileSystem& files) : files_(&files) {}

  // Runs step (which answers an Outcome) until it passes, is refused for
  // another reason than busy, or the patience is used up; answers its last
  // outcome.
  template <class Step>
  auto retried(Step step) {
    for (;;) {
      const auto began = files_->now();
      auto outcome = step();
      if (outcome.has_value() || !outcome.error().busy()) return outcome;
      waited_ += files_->now() - began;
      if (!waitOnce()) return outcome;
    }
  }

  // Waits once more; false, without waiting, once the patience is used up.
  bool waitOnce() {
    if (waited_ >= kPatience) return false;
    files_->pause(wait_);
    waited_ += wait_;
    wait_ = std::min(wait_ * 2, kLongestWait);
    return true;
  }

 private:
  static constexpr std::chrono::milliseconds kPatience = kLongestStep;
  static constexpr std::chrono::milliseconds kLongestWait{400};

  FileSystem* files_;
  std::chrono::milliseconds waited_{0};
  std::chrono::milliseconds wait_{20};
};

}  // namespace settings
