// A library of the tests that exports nothing and only notes that it was
// loaded: copied beside the program under the names of system libraries, it
// shows whether the loader ever takes one of those from the program's folder.
// Each load appends the name it was loaded as to the file named by
// TOLVANE_LOAD_LOG.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t log[MAX_PATH] = {};
  const DWORD logLength = GetEnvironmentVariableW(L"TOLVANE_LOAD_LOG", log, MAX_PATH);
  if (logLength == 0 || logLength >= MAX_PATH) return TRUE;
  wchar_t self[MAX_PATH] = {};
  const DWORD selfLength = GetModuleFileNameW(instance, self, MAX_PATH);
  const HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return TRUE;
  DWORD written = 0;
  WriteFile(file, self, selfLength * sizeof(wchar_t), &written, nullptr);
  WriteFile(file, L"\r\n", 2 * sizeof(wchar_t), &written, nullptr);
  CloseHandle(file);
  return TRUE;
}
