// The window's event handlers: what each control's event does, step by
// step. Window creation, layout and the busy presentation are MainForm.cpp's.
#include "restore/win32/RestoreService.h"
#include "support/win32/WindowsVersion.h"
#include "support/win32/WideText.h"
#include "ui/win32/Application.h"
#include "ui/AutoRunData.h"
#include "ui/win32/Fonts.h"
#include "ui/win32/MainForm.h"
#include "ui/win32/Texts.h"

namespace ui {

restore::RestorePointKind TMainForm::SelectedKind() const {
  return static_cast<restore::RestorePointKind>(SendMessageW(ComboBox, CB_GETCURSEL, 0, 0));
}

void TMainForm::SelectKind(restore::RestorePointKind kind) {
  // Out of range, the list is left without a selection.
  const auto count = static_cast<restore::RestorePointKind>(SendMessageW(ComboBox, CB_GETCOUNT, 0, 0));
  SendMessageW(ComboBox, CB_SETCURSEL,
               kind >= 0 && kind < count ? static_cast<WPARAM>(kind) : static_cast<WPARAM>(-1), 0);
}

void TMainForm::SetDescription(std::u16string_view text) {
  SetWindowTextW(Edit, Kelmor::ToWide(text).c_str());
}

void TMainForm::FormCreate(HWND) {
  ShowWindow(PanelMain, SW_SHOW);
  ShowWindow(PanelSub, SW_HIDE);
  const bool windows7 = Kelmor::IsWindows7();
  for (const restore::KindRow& kind : restore::kindTable()) {
    SendMessageW(ComboBox, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(Kelmor::ToWide(wordingFor(kind, windows7).entry).c_str()));
  }
  SendMessageW(ComboBox, CB_SETCURSEL, 0, 0);
  menuFace_ = MenuFontFace();
  ApplyDpi(DpiOfWindow(window_));
  SetDescription(wordingFor(restore::kindTable().front(), windows7).description);
}

void TMainForm::ComboBoxChange(HWND) {
  const restore::KindRow* kind = restore::findKind(SelectedKind());
  SetDescription(kind == nullptr ? std::u16string_view()
                                 : wordingFor(*kind, Kelmor::IsWindows7()).description);
}

void TMainForm::ButtonCloseClick(HWND) { SendMessageW(window_, WM_CLOSE, 0, 0); }

void TMainForm::ButtonClick(HWND) {
  if (busy_) return;
  EnterBusyPresentation();
  const restore::RestorePointKind kind = SelectedKind();
  const std::wstring description = Kelmor::WindowText(Edit);
  const bool started = worker_.Start(window_, kind, description);
  // Without a thread the request is made here, on the window's thread: the
  // window then answers nothing (and Windows' clip stands still) until the
  // service has answered, and the outcome follows in the same order.
  if (!started) OnRestoreFinished(restore::CreateRestorePoint(kind, description));
}

void TMainForm::OnRestoreFinished(bool accepted) {
  worker_.Finish();
  if (!accepted) {
    ShowMessageBox(window_, kFailedText, MB_ICONERROR);
  } else if (!context_.unattended) {
    ShowMessageBox(window_, kCreatedText, MB_ICONINFORMATION);
  }
  if (context_.unattended) closeWhenIdle_ = true;
  const bool closing = closeWhenIdle_ && !settingsBusy_;
  // A window that closes leaves the screen at once; it returns to idle
  // unseen, without painting its controls once more on the way out, and
  // then goes.
  if (closing) ShowWindow(window_, SW_HIDE);
  LeaveBusyPresentation();
  if (closing) {
    DestroyWindow(window_);
  } else if (closeWhenIdle_) {
    PostMessageW(window_, WM_CLOSE, 0, 0);
  }
}

// Work on the settings file that takes no time changes nothing in the
// window; work that takes longer than a moment shows the wait cursor until
// it ends.
constexpr UINT kSettingsMomentMs = 200;

SettingsWorker::Job TMainForm::JobFor(SettingsWorker::Work work) const {
  return {window_, context_.settingsPath, work, SelectedKind(), Kelmor::ToUtf16(Kelmor::WindowText(Edit)), false, {}};
}

bool TMainForm::StartSettingsWork(SettingsWorker::Work work) {
  const std::optional<SettingsWorker::Job> notStarted = settingsWorker_.Start(JobFor(work));
  if (!notStarted) {
    settingsBusy_ = true;
    SetTimer(window_, kTimerSettingsTakeLong, kSettingsMomentMs, nullptr);
    SetTimer(window_, kTimerWatchSettingsSteps, SettingsWorker::kWatchEveryMs, nullptr);
    return true;
  }
  // Never on the window's thread, where a step that waits would stop it.
  // The start's finishing is tried again by the next read or save.
  if (work != SettingsWorker::Work::Finish) ShowErrorBox(window_, Kelmor::ToWide(notStarted->message));
  return false;
}

void TMainForm::FinishInterruptedSave() {
  if (!context_.unattended) static_cast<void>(StartSettingsWork(SettingsWorker::Work::Finish));  // not reported
}

void TMainForm::ButtonSaveClick(HWND) {
  if (settingsBusy_) return;
  static_cast<void>(StartSettingsWork(SettingsWorker::Work::Save));  // a failure to start has its box
}

void TMainForm::OnSettingsTakeLong() {
  KillTimer(window_, kTimerSettingsTakeLong);
  if (settingsBusy_) SetScreenCursorBusy(true);
}

void TMainForm::OnSettingsDone() {
  KillTimer(window_, kTimerSettingsTakeLong);
  KillTimer(window_, kTimerLeaveSettingsWork);
  KillTimer(window_, kTimerWatchSettingsSteps);
  const SettingsWorker::Job job = settingsWorker_.Finish();
  settingsBusy_ = false;
  if (IsScreenCursorBusy() && !busy_) SetScreenCursorBusy(false);
  // A save asked for while the start's finishing ran is made now, whatever
  // came meanwhile: a close, or a request, waits for its outcome.
  if (saveAfterFinishing_) {
    saveAfterFinishing_ = false;
    if (StartSettingsWork(SettingsWorker::Work::Save)) return;
  }
  if (job.failed) {
    ShowErrorBox(window_, Kelmor::ToWide(job.message));
  } else if (job.work == SettingsWorker::Work::Read && !closeWhenIdle_) {
    RunUnattended(job.kind, job.description);
    return;
  }
  if (closeWhenIdle_) PostMessageW(window_, WM_CLOSE, 0, 0);
}

// The file is read off the window's thread; the request follows the read,
// with the file's values in the window. A failed read is reported and the
// window stays, with no request made.
void TMainForm::FormActivate(HWND) {
  if (!context_.unattended) return;
  static_cast<void>(StartSettingsWork(SettingsWorker::Work::Read));  // a failure to start has its box
}

void TMainForm::RunUnattended(restore::RestorePointKind kind, std::u16string_view description) {
  SelectKind(kind);
  SetDescription(description);
  if (GetWindowTextLengthW(Edit) == 0) SetWindowTextW(Edit, kEmptyDescriptionReplacement);
  ButtonClick(window_);
}

}  // namespace ui
