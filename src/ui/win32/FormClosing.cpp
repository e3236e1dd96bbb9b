// How the window ends: a close asked for by the user, and the end of the
// session (log off, shut down). Neither drops a save the user asked for: a
// save that shows nothing has succeeded, so its outcome comes first.
#include "ui/win32/Application.h"
#include "ui/win32/MainForm.h"
#include "ui/win32/Texts.h"
#include "ui/win32/WindowMessages.h"

namespace ui {
namespace {

// How long a close waits for the settings file's other work (the unattended
// start's read, the start's finishing of an interrupted change) before it
// leaves it to itself: long enough for a finishing that is writing to end.
constexpr UINT kSettingsWorkOutlivedMs = 500;

// How long the end of the session waits for a save: its patience for a
// held file, and the writing of the largest file on a slow disk, with room
// to spare.
constexpr DWORD kSessionEndSaveWaitMs = 20000;

}  // namespace

bool TMainForm::SaveAskedFor() const {
  return settingsWorker_.Doing(SettingsWorker::Work::Save) || saveAfterFinishing_;
}

void TMainForm::OnClose() {
  // A close asked for while the request runs is carried out once its
  // outcome has been reported; so is one while a save runs or waits, once
  // the save has its outcome (every step it waits for is bounded by its
  // patience). Nothing the user asked of this run waits on the other work:
  // a step there that waits longer (for a file another program holds, or a
  // slow folder) does not keep the program, and every step survives the
  // process's end as it survives a kill.
  if (busy_ || settingsBusy_) {
    const bool askedBefore = closeWhenIdle_;
    closeWhenIdle_ = true;
    if (settingsBusy_ && !askedBefore) SetTimer(window_, kTimerLeaveSettingsWork, kSettingsWorkOutlivedMs, nullptr);
    return;
  }
  DestroyWindow(window_);
}

void TMainForm::OnSettingsWorkOutlived() {
  KillTimer(window_, kTimerLeaveSettingsWork);
  if (busy_ || !settingsBusy_ || SaveAskedFor()) return;
  KillTimer(window_, kTimerSettingsTakeLong);
  KillTimer(window_, kTimerWatchSettingsSteps);
  workLeftRunning_ = settingsWorker_.Abandon();
  settingsBusy_ = false;
  ShowWindow(window_, SW_HIDE);
  if (IsScreenCursorBusy()) SetScreenCursorBusy(false);
  DestroyWindow(window_);
}

// The session may end; the system is told why it should wait while a save
// is on its way, and the user sees that reason on the screen that lists
// what keeps Windows from ending.
LRESULT TMainForm::OnQueryEndSession() {
  if (SaveAskedFor()) {
    // Shown or not, the wait below is the same.
    static_cast<void>(ShutdownBlockReasonCreate(window_, kSavingBeforeTheEnd));
  }
  return TRUE;
}

// The process ends once this returns, while the session ends: a save on
// its way is given its time first (a kill then still leaves the old text
// or the new one whole), and one asked for while the start's finishing ran
// is made here, after it.
void TMainForm::OnEndSession(bool ending) {
  if (ending && SaveAskedFor() && settingsWorker_.WaitFor(kSessionEndSaveWaitMs) && saveAfterFinishing_) {
    saveAfterFinishing_ = false;
    SettingsWorker::Job job = JobFor(SettingsWorker::Work::Save);
    SettingsWorker::Do(job);
  }
  static_cast<void>(ShutdownBlockReasonDestroy(window_));  // none may have been made
}

}  // namespace ui
