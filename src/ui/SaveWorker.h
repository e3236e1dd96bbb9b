#pragma once
// The save of the auto-run data, made on a thread of its own so that the
// window goes on answering while the save waits for a file someone holds
// or for a slow folder: the system never takes the window for one that
// hangs, and a click made meanwhile is seen (and ignored) at once.
#include "restore/KindTable.h"
#include "support/Handles.h"
#include "ui/WindowMessages.h"

#include <windows.h>

#include <memory>
#include <string>

namespace ui {

class SaveWorker {
 public:
  SaveWorker() = default;
  // Waits for a save still running: it is never cut short by the window.
  ~SaveWorker();
  SaveWorker(const SaveWorker&) = delete;
  SaveWorker& operator=(const SaveWorker&) = delete;

  // Starts one save; the window then receives kMsgSaveFinished exactly
  // once, unless it is destroyed first. False when no thread could be
  // started: nothing was saved then, and no message follows.
  bool Start(HWND window, std::u16string path, restore::RestorePointKind kind, std::u16string description);

  struct Outcome {
    bool failed = false;
    std::u16string message;  // of the error that ended the save
  };

  // What the thread is given, and what it leaves for Finish.
  struct Job {
    HWND window;
    std::u16string path;
    restore::RestorePointKind kind;
    std::u16string description;
    Outcome outcome;
  };

  // For the window, once the message has arrived: waits for the thread to
  // end, and answers how the save went.
  Outcome Finish();

 private:
  std::unique_ptr<Job> job_;
  support::UniqueThread thread_;
};

}  // namespace ui
