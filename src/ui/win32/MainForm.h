#pragma once
// The program's one window. Idle, it shows the description, the kind list and
// three buttons; busy, an animation while a restore point is being made.
#include "restore/KindTable.h"
#include "support/win32/Handles.h"
#include "ui/win32/RestoreWorker.h"
#include "ui/win32/SettingsWorker.h"
#include "ui/win32/ShellResources.h"

#include <windows.h>

#include <memory>
#include <string>

namespace ui {

// What the entry routine knows and the window needs.
struct FormContext {
  std::u16string settingsPath;  // the auto-run data's file
  bool unattended = false;      // started with the switch /A
};

class TMainForm {
  // Only Create makes a form; the key lets it use make_unique.
  struct CreationKey {
    explicit CreationKey() = default;
  };

 public:
  // Creates the window (hidden) and runs FormCreate.
  static std::unique_ptr<TMainForm> Create(HINSTANCE instance, FormContext context);
  ~TMainForm();
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  TMainForm(CreationKey, HINSTANCE instance, FormContext context);

  // Centred on the screen, with the focus on ButtonExecute.
  void Show();
  HWND Handle() const { return window_; }
  // Finishes, off the window's thread, a change in place an earlier save
  // could not end; an unattended start's read does it first anyway.
  void FinishInterruptedSave();
  // The window closed while the settings file's other work than a save (the
  // unattended read, the start's finishing) waited, and left it running:
  // the process must end at once, without waiting for it.
  bool LeftWorkRunning() const { return workLeftRunning_; }

  // Event handlers; each takes the control that raised the event.
  void FormCreate(HWND sender);
  void FormActivate(HWND sender);
  // Execute's click (the button is ButtonExecute; the handler keeps the
  // name the window's form has always given it).
  void ButtonClick(HWND sender);
  void ButtonCloseClick(HWND sender);
  void ButtonSaveClick(HWND sender);
  void ComboBoxChange(HWND sender);

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                          LPARAM lParam) noexcept;
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  void ApplyDpi(int dpi);
  void OnCommand(int id, int code, HWND control);
  void OnActivate(bool active);
  void OnRestoreFinished(bool accepted);
  // The work, given what the window shows now.
  SettingsWorker::Job JobFor(SettingsWorker::Work work) const;
  // False where no thread could do it (a save or a read has said so in its
  // box then).
  [[nodiscard]] bool StartSettingsWork(SettingsWorker::Work work);
  void OnSettingsDone();
  void OnSettingsTakeLong();
  void OnSettingsWorkOutlived();
  void RunUnattended(restore::RestorePointKind kind, std::u16string_view description);
  // A save runs or waits, or follows the start's finishing.
  bool SaveAskedFor() const;
  void OnClose();
  LRESULT OnQueryEndSession();
  void OnEndSession(bool ending);
  void PrepareAnimation();
  void EnterBusyPresentation();
  void LeaveBusyPresentation();

  restore::RestorePointKind SelectedKind() const;
  void SelectKind(restore::RestorePointKind kind);
  void SetDescription(std::u16string_view text);

  HINSTANCE instance_;
  FormContext context_;
  HWND window_ = nullptr;

  // The components, in the order the form declares them.
  HWND PanelSub = nullptr;
  HWND Animate = nullptr;
  HWND PanelMain = nullptr;
  HWND Edit = nullptr;
  TShellResources ShellResources;
  HWND ButtonExecute = nullptr;
  HWND ButtonClose = nullptr;
  HWND ComboBox = nullptr;
  HWND ButtonSave = nullptr;

  int dpi_;
  int madeAtDpi_ = 0;  // the DPI the window's frame was made for
  std::wstring menuFace_;
  Kelmor::UniqueFont formFont_;
  Kelmor::UniqueFont controlFont_;

  bool busy_ = false;
  // The settings file's work (a save, the unattended start's read, or the
  // start's finishing of an interrupted change) runs.
  bool settingsBusy_ = false;
  // A click on Save made while the start's finishing runs.
  bool saveAfterFinishing_ = false;
  bool closeWhenIdle_ = false;
  bool workLeftRunning_ = false;
  bool activatedBefore_ = false;
  HWND focusBeforeDeactivation_ = nullptr;
  RestoreWorker worker_;
  SettingsWorker settingsWorker_;
};

}  // namespace ui
