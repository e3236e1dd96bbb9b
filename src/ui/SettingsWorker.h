#pragma once
// The settings file's work for the window, made on a thread of its own so
// that the window goes on answering while it waits for a file someone holds
// or for a slow folder: the Save button's save, and the unattended start's
// read of the auto-run data. The system never takes the window for one that
// hangs, and a click made meanwhile is seen (and ignored) at once.
#include "restore/KindTable.h"
#include "support/Handles.h"
#include "ui/WindowMessages.h"

#include <windows.h>

#include <memory>
#include <string>

namespace ui {

class SettingsWorker {
 public:
  SettingsWorker() = default;
  // Waits for work still running: it is never cut short by the window.
  ~SettingsWorker();
  SettingsWorker(const SettingsWorker&) = delete;
  SettingsWorker& operator=(const SettingsWorker&) = delete;

  enum class Work { Save, Read };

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
  // exactly once, unless it is destroyed first. False when no thread could
  // be started: nothing was done then, and no message follows.
  bool Start(Job job);

  // For the window, once the message has arrived: waits for the thread to
  // end, and answers the job as it ended.
  Job Finish();

  // The work, done on the calling thread.
  static void Do(Job& job);

 private:
  std::unique_ptr<Job> job_;
  support::UniqueThread thread_;
};

}  // namespace ui
