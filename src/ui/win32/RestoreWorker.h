#pragma once
// The request to the System Restore service, made on a thread of its own so
// that the window's thread goes on handling messages while the service
// works (it can take minutes): the clip keeps moving, and the system never
// takes the window for one that hangs.
#include "restore/KindTable.h"
#include "support/win32/Handles.h"
#include "ui/win32/WindowMessages.h"

#include <windows.h>

#include <string>

namespace ui {

class RestoreWorker {
 public:
  // Starts one request; the window then receives kMsgRestoreFinished
  // exactly once, unless it is destroyed first. False when no thread could
  // be started: nothing was asked then, and no message follows.
  bool Start(HWND window, restore::RestorePointKind kind, const std::wstring& description);

  // For the window, once the message has arrived: the thread has nothing
  // left to do but end; this waits for it.
  void Finish();

 private:
  Kelmor::UniqueThread thread_;
};

}  // namespace ui
