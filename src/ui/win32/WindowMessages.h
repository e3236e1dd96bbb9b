#pragma once
// The main window's private messages, all in one place so no two share a
// number.
#include <windows.h>

namespace ui {

// Posted to the window once the service has answered a started request
// (RestoreWorker).
//   wParam: 1 when the service accepted the request, 0 when it refused it
//           or could not be asked;
//   lParam: 0.
inline constexpr UINT kMsgRestoreFinished = WM_APP + 1;

// Posted by the window to itself at its first activation, so the
// unattended run starts once the activation is over. wParam and lParam: 0.
inline constexpr UINT kMsgFirstActivation = WM_APP + 2;

// Posted to the window once the settings file's work (SettingsWorker) has
// ended.
// wParam and lParam: 0; the outcome is the worker's.
inline constexpr UINT kMsgSettingsDone = WM_APP + 3;

// The window's timers. The settings file's work has taken longer than a
// moment, and the wait cursor shows from then on until it ends:
inline constexpr UINT_PTR kTimerSettingsTakeLong = 1;
// A close has waited as long as it waits for the settings file's work:
inline constexpr UINT_PTR kTimerLeaveSettingsWork = 2;
// While the settings file's work runs: a step of it that has waited on the
// system past its deadline is cancelled (it has no thread to do that itself).
inline constexpr UINT_PTR kTimerWatchSettingsSteps = 3;

// For a worker thread telling the window it is done. The window stays busy
// until the message arrives, so a post refused while its queue is full is
// tried again until it goes through or the window is gone.
inline void PostToWindowUntilDelivered(HWND window, UINT message, WPARAM wParam) {
  constexpr DWORD kRetryMs = 100;
  while (!PostMessageW(window, message, wParam, 0) && IsWindow(window)) Sleep(kRetryMs);
}

}  // namespace ui
