#pragma once
// The settings file's work for the window, made on a thread of its own so
// that the window goes on answering while it waits for a file someone holds
// or for a slow folder: the Save button's save, the unattended start's read
// of the auto-run data, and the start's finishing of a change an earlier
// save could not end. The system never takes the window for one that hangs,
// and a click made meanwhile is seen (and ignored) at once. Work is never
// done on the window's thread.
#include "restore/KindTable.h"
#include "support/win32/Handles.h"
#include "ui/win32/WindowMessages.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

namespace ui {

class SettingsWorker {
 public:
  SettingsWorker() = default;
  // Work still running is left to itself (Abandon).
  ~SettingsWorker();
  SettingsWorker(const SettingsWorker&) = delete;
  SettingsWorker& operator=(const SettingsWorker&) = delete;

  // Finish: the start's finishing of an interrupted change, whose failure
  // is not reported (the next read or save tries again and reports).
  enum class Work { Save, Read, Finish };

  // What the work was given, and, once it is done, what it found.
  struct Job {
    HWND window;
    std::u16string path;
    Work work;
    // Save: the values to save. Read: the window's, answered where the file
    // has none; then the file's.
    restore::RestorePointKind kind;
    std::u16string description;
    bool failed = false;
    std::u16string message;  // of the error that ended the work
  };

  // Starts one piece of work; the window then receives kMsgSettingsDone
  // exactly once, unless it is destroyed first. Where no thread could be
  // started, nothing is done and no message follows: the answer is the job
  // failed, its message naming the file and the system's words for why.
  std::optional<Job> Start(Job job);

  // Whether that work is running.
  bool Doing(Work work) const { return thread_ && job_ && job_->work == work; }

  // For the window, once the message has arrived: waits for the thread to
  // end (it has only to return), and answers the job as it ended.
  Job Finish();

  // How often the window looks for a step of the work that has waited on
  // the system past its deadline, to cancel it.
  static constexpr UINT kWatchEveryMs = 250;

  // Waits, as long as the time at most, for the running work's thread to
  // end, for a window whose process ends once it returns (the session
  // ends), cancelling meanwhile a step past its deadline; the message
  // follows as ever. True when it has ended (or none ran).
  bool WaitFor(DWORD milliseconds) const;

  // Leaves the running work to itself, for a window that closes while a
  // step of other work than a save waits: the thread goes on until the
  // process ends, which every step of the settings file survives as it
  // survives a kill. True when there was work to leave.
  bool Abandon();

  // The work, done on the calling thread: the worker's.
  static void Do(Job& job);

 private:
  std::unique_ptr<Job> job_;
  Kelmor::UniqueThread thread_;
};

}  // namespace ui
