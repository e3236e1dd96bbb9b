// A stand-in for the System Restore client library, installed in the test
// prefix's system folder. Each request is appended to the log named by
// TOLVANE_SR_LOG as one line:
//   event=<n> type=<n> sequence=<n> description=<UTF-16 units in hex>
// TOLVANE_SR_ANSWER=fail makes it refuse, =fail-first refuse only the first
// request it logs; TOLVANE_SR_REFUSE names an event while whose signalled
// state it refuses (so one running program can meet both answers);
// TOLVANE_SR_HOLD names an event that it waits for (up to a minute) before
// it answers.
// Built a second time with TOLVANE_PLANTED_COPY, as the copy an attacker
// would plant beside the program: its lines say planted=1.
#include <windows.h>
#include <srrestoreptapi.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Variable(const wchar_t* name) {
  wchar_t buffer[1024] = {};
  const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
  return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

// Answers whether the log held no request before this one.
bool Record(const RESTOREPOINTINFOW& request) {
  const std::wstring path = Variable(L"TOLVANE_SR_LOG");
  if (path.empty()) return true;
  std::string line = "event=" + std::to_string(request.dwEventType) +
                     " type=" + std::to_string(request.dwRestorePtType) +
                     " sequence=" + std::to_string(request.llSequenceNumber) +
#ifdef TOLVANE_PLANTED_COPY
                     " planted=1" +
#endif
                     " description=";
  char unit[8];
  for (std::size_t i = 0; i < MAX_DESC_W && request.szDescription[i] != L'\0'; ++i) {
    std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(request.szDescription[i]));
    line += unit;
  }
  line += "\r\n";
  const HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
  return size.QuadPart == 0;
}

}  // namespace

extern "C" BOOL WINAPI SRSetRestorePointW(PRESTOREPOINTINFOW request,
                                                                PSTATEMGRSTATUS status) {
  const bool first = Record(*request);
  const std::wstring hold = Variable(L"TOLVANE_SR_HOLD");
  if (!hold.empty()) {
    if (const HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, hold.c_str())) {
      WaitForSingleObject(release, 60000);
      CloseHandle(release);
    }
  }
  const std::wstring answer = Variable(L"TOLVANE_SR_ANSWER");
  bool refuse = answer == L"fail" || (answer == L"fail-first" && first);
  const std::wstring refusing = Variable(L"TOLVANE_SR_REFUSE");
  if (!refusing.empty()) {
    if (const HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, refusing.c_str())) {
      refuse = refuse || WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
      CloseHandle(event);
    }
  }
  status->nStatus = refuse ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  status->llSequenceNumber = refuse ? 0 : 1;
  return refuse ? FALSE : TRUE;
}
