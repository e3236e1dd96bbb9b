// The program's entry: data folder, single instance, COM, the window.
#include "restore/win32/RestoreService.h"
#include "support/win32/ComSecurity.h"
#include "support/win32/CommandLine.h"
#include "support/win32/Handles.h"
#include "support/win32/DataFolder.h"
#include "support/win32/SingleInstance.h"
#include "support/win32/SystemFunctions.h"
#include "support/win32/UserToken.h"
#include "support/win32/WideText.h"
#include "ui/win32/Application.h"
#include "ui/AutoRunData.h"
#include "ui/win32/MainForm.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

namespace {

constexpr wchar_t kDataFolderName[] = L"Tol";
// An unattended start at logon may come before the user's shell is up: the
// first step on another computer waits this long for it, once, off the
// window's thread, before such a folder is given up.
constexpr DWORD kShellWaitMs = 60000;
// No namespace prefix: one instance per Windows session.
constexpr wchar_t kInstanceMutexName[] = L"Tolvane/Kelmor Project";

// Another instance holds the mutex: it exists, whether or not we may open it.
bool AnotherInstanceRuns() {
  Kelmor::UniqueMutex existing(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, kInstanceMutexName));
  return existing || GetLastError() == ERROR_ACCESS_DENIED;
}

int Run(HINSTANCE instance) {
  if (!Kelmor::PrepareDataFolder(kDataFolderName, false)) return 0;
  if (AnotherInstanceRuns()) return 0;
  SetLastError(ERROR_SUCCESS);
  Kelmor::UniqueMutex instanceMutex(CreateMutexW(nullptr, FALSE, kInstanceMutexName));
  if (Kelmor::LeavesForAnotherInstance(static_cast<bool>(instanceMutex), GetLastError())) return 0;

  const Kelmor::ComApartment com(COINIT_APARTMENTTHREADED);
  if (com) Kelmor::AllowRestoreServiceCallbacks();
  restore::LoadRestoreService();

  const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_ANIMATE_CLASS};
  if (const auto initialize = Kelmor::System().initCommonControlsEx) initialize(&controls);

  ui::FormContext context{ui::SettingsPathIn(Kelmor::ToUtf16(Kelmor::UserDataFolder)),
                          Kelmor::IsUnattendedMode()};
  if (context.unattended) Kelmor::AllowOneWaitForTheShell(kShellWaitMs);
  if (auto mainForm = ui::TMainForm::Create(instance, std::move(context))) {
    mainForm->Show();
    // A save cut short (killed, say) in the middle of a change in place is
    // finished now, with the window up and answering while a step waits;
    // where it cannot be, the next read or save tries again, and reports
    // what stops it.
    mainForm->FinishInterruptedSave();
    ui::RunMessageLoop(mainForm->Handle());
    // Nothing of the program may run on beside work left waiting, which
    // ends with the process as with a kill; the mutex goes with it.
    if (mainForm->LeftWorkRunning()) TerminateProcess(GetCurrentProcess(), 0);
  }
  // The mutex is closed as this returns, after the window is gone.
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  Kelmor::PrepareSystem();
  Run(instance);
  // Every orderly end is status 0.
  return 0;
}
