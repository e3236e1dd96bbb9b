// The baseline for an unattended run: loads srclient.dll from the system
// folder and asks for one restore point, nothing else.
#include <windows.h>
#include <srrestoreptapi.h>

int main() {
  wchar_t path[MAX_PATH] = {};
  GetSystemDirectoryW(path, MAX_PATH);
  lstrcatW(path, L"\\srclient.dll");
  HMODULE library = LoadLibraryW(path);
  if (library == nullptr) return 2;
  using SetRestorePointW = BOOL(WINAPI*)(PRESTOREPOINTINFOW, PSTATEMGRSTATUS);
  const auto call = reinterpret_cast<SetRestorePointW>(
      reinterpret_cast<void*>(GetProcAddress(library, "SRSetRestorePointW")));
  RESTOREPOINTINFOW request{};
  request.dwEventType = BEGIN_SYSTEM_CHANGE;
  request.dwRestorePtType = APPLICATION_INSTALL;
  lstrcpyW(request.szDescription, L"インストール");
  STATEMGRSTATUS status{};
  return call != nullptr && call(&request, &status) ? 0 : 1;
}
