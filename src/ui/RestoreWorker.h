#pragma once
// The request to the System Restore service, made on a thread of its own so
// that the window's thread goes on handling messages while the service
// works (it can take minutes): the clip keeps moving, and the system never
// takes the window for one that hangs.
#include "restore/KindTable.h"
#include "support/Handles.h"

#include <windows.h>

#include <string>

namespace ui {

// Posted to the window once the service has answered a started request.
//   wParam: 1 when the service accepted the request, 0 when it refused it
//           or could not be asked;
//   lParam: 0.
inline constexpr UINT kMsgRestoreFinished = WM_APP + 1;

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
  support::UniqueThread thread_;
};

}  // namespace ui
