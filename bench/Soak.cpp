// Drives one running Tolvane.exe through many Execute cycles and saves and
// samples the process after a warm-up and at the end, to show that nothing
// grows: handles, GDI and USER objects, private bytes and working set.
//
//   bench_soak <Tolvane.exe> <successes> <saves> <refusals> <warm-up>
//
// The stand-in service answers at once; a refusal comes from signalling the
// event the stand-in watches (TOLVANE_SR_REFUSE). Prints one line a figure:
//   name unit after-warm-up at-end growth
#include "BenchWindows.h"
#include "ui/win32/ControlIds.h"

#include <windows.h>
#include <psapi.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each figure with the way it was read: Wine answers some of the usual
// queries with 0, and another way that counts the same thing is taken then.
struct Figure {
  double value = 0;
  const char* source = "";
};

struct Sample {
  Figure handles;
  Figure gdi;
  Figure user;
  Figure privateBytes;
  Figure workingSet;
};

// The system's handle table, entries of one process.
DWORD HandlesInSystemTable(DWORD process) {
  using Query = NTSTATUS(NTAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return 0;
  std::vector<BYTE> buffer(1 << 16);
  for (;;) {
    ULONG needed = 0;
    const NTSTATUS status =
        query(static_cast<SYSTEM_INFORMATION_CLASS>(16), buffer.data(),  // SystemHandleInformation
              static_cast<ULONG>(buffer.size()), &needed);
    if (status == static_cast<NTSTATUS>(0xC0000004L)) {  // STATUS_INFO_LENGTH_MISMATCH
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status < 0) return 0;
    break;
  }
  const auto* table = reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(buffer.data());
  DWORD count = 0;
  for (ULONG i = 0; i < table->Count; ++i) count += table->Handle[i].OwnerPid == process;
  return count;
}

// Committed memory of the process's own (not mapped from files or shared).
SIZE_T CommittedPrivateBytes(HANDLE process) {
  SIZE_T total = 0;
  MEMORY_BASIC_INFORMATION region{};
  for (const BYTE* address = nullptr;
       VirtualQueryEx(process, address, &region, sizeof region) == sizeof region;
       address = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
  }
  return total;
}

BOOL CALLBACK CountWindow(HWND window, LPARAM counter) {
  ++*reinterpret_cast<DWORD*>(counter);
  EnumChildWindows(window, CountWindow, counter);
  return TRUE;
}

struct WindowCount {
  DWORD process;
  DWORD windows;
};

BOOL CALLBACK CountTopLevel(HWND window, LPARAM parameter) {
  auto& count = *reinterpret_cast<WindowCount*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == count.process) {
    ++count.windows;
    DWORD children = 0;
    EnumChildWindows(window, CountWindow, reinterpret_cast<LPARAM>(&children));
    count.windows += children;
  }
  return TRUE;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "soak: %s\n", what);
  std::exit(2);
}

HWND WaitForTopLevel(DWORD process, const wchar_t* windowClass) {
  for (int tries = 0; tries < 100000; ++tries) {
    if (HWND found = bench::VisibleTopLevel(process, windowClass)) return found;
    Sleep(1);
  }
  Fail("no window came");
}

bool HasTopLevel(DWORD process, const wchar_t* windowClass) {
  return bench::VisibleTopLevel(process, windowClass) != nullptr;
}

// What tells one settings file from the next: its number and its last
// write (a number may be given again to the next file; 0: none).
unsigned long long SettingsFileMark() {
  wchar_t roaming[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"APPDATA", roaming, MAX_PATH) == 0) Fail("no APPDATA");
  const std::wstring path = std::wstring(roaming) + L"\\Kelmor Project\\Tol\\Tolvane.ini";
  const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION information{};
  const BOOL known = GetFileInformationByHandle(file, &information);
  CloseHandle(file);
  if (!known) return 0;
  const unsigned long long number =
      (static_cast<unsigned long long>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  const unsigned long long written =
      (static_cast<unsigned long long>(information.ftLastWriteTime.dwHighDateTime) << 32) |
      information.ftLastWriteTime.dwLowDateTime;
  return number ^ written;
}

class Soak {
 public:
  Soak(const std::wstring& program, const std::wstring& refuseEvent) {
    refuse_ = CreateEventW(nullptr, TRUE, FALSE, refuseEvent.c_str());
    SetEnvironmentVariableW(L"TOLVANE_SR_REFUSE", refuseEvent.c_str());
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info)) {
      Fail("cannot start the program");
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    window_ = WaitForTopLevel(id_, ui::kMainWindowClass);
    HWND panel = GetDlgItem(window_, ui::kIdPanelMain);
    execute_ = GetDlgItem(panel, ui::kIdButtonExecute);
    save_ = GetDlgItem(panel, ui::kIdButtonSave);
    Idle();
  }

  ~Soak() {
    PostMessageW(window_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_, 10000) != WAIT_OBJECT_0) TerminateProcess(process_, 1);
    CloseHandle(process_);
    CloseHandle(refuse_);
  }

  // One Execute, its box answered, the window idle again.
  void Execute(bool refused) {
    if (refused) SetEvent(refuse_); else ResetEvent(refuse_);
    PostMessageW(execute_, BM_CLICK, 0, 0);
    HWND box = WaitForTopLevel(id_, L"#32770");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    for (int tries = 0; HasTopLevel(id_, L"#32770"); ++tries) {
      if (tries > 100000) Fail("the box stayed");
      Sleep(1);
    }
    Idle();
  }

  // One save, ended: the click only starts it (it runs beside the window),
  // and its end shows as another file in the settings file's place.
  void Save() {
    const unsigned long long before = SettingsFileMark();
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(save_, BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &ignored);
    for (int tries = 0; SettingsFileMark() == before; ++tries) {
      if (HasTopLevel(id_, L"#32770")) Fail("a save failed");
      if (tries > 100000) Fail("a save never ended");
      Sleep(1);
    }
    Idle();
  }

  Sample Take() const {
    Sample sample;
    DWORD handles = 0;
    GetProcessHandleCount(process_, &handles);
    sample.handles = handles != 0 ? Figure{double(handles), "GetProcessHandleCount"}
                                  : Figure{double(HandlesInSystemTable(id_)), "system handle table"};
    sample.gdi = {double(GetGuiResources(process_, GR_GDIOBJECTS)), "GetGuiResources"};
    const DWORD user = GetGuiResources(process_, GR_USEROBJECTS);
    WindowCount windows{id_, 0};
    if (user == 0) EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&windows));
    sample.user = user != 0 ? Figure{double(user), "GetGuiResources"}
                            : Figure{double(windows.windows), "windows of the process"};
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(process_, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                         sizeof memory);
    sample.privateBytes =
        memory.PrivateUsage != 0
            ? Figure{double(memory.PrivateUsage) / 1024.0, "PrivateUsage"}
            : Figure{double(CommittedPrivateBytes(process_)) / 1024.0, "committed private pages"};
    sample.workingSet = {double(memory.WorkingSetSize) / 1024.0, "WorkingSetSize"};
    return sample;
  }

 private:
  // The window's thread has handled everything sent before.
  void Idle() const {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
  }

  HANDLE process_ = nullptr;
  HANDLE refuse_ = nullptr;
  DWORD id_ = 0;
  HWND window_ = nullptr;
  HWND execute_ = nullptr;
  HWND save_ = nullptr;
};

void Print(const char* name, const char* unit, const Figure& first, const Figure& last) {
  const double growth = first.value > 0 ? (last.value - first.value) / first.value * 100.0 : 0.0;
  std::printf("%s %s %.0f %.0f %.2f %s\n", name, unit, first.value, last.value, growth,
              first.source);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) Fail("usage: bench_soak <Tolvane.exe> <successes> <saves> <refusals> <warm-up>");
  const int successes = std::atoi(argv[2]);
  const int saves = std::atoi(argv[3]);
  const int refusals = std::atoi(argv[4]);
  const int warmUp = std::atoi(argv[5]);
  Soak soak(bench::WindowsPath(argv[1]), L"TolvaneSoakRefuse-" + std::to_wstring(GetCurrentProcessId()));
  const ULONGLONG begin = GetTickCount64();
  for (int i = 0; i < warmUp; ++i) soak.Execute(false);
  const Sample first = soak.Take();
  for (int i = warmUp; i < successes; ++i) soak.Execute(false);
  for (int i = 0; i < saves; ++i) soak.Save();
  for (int i = 0; i < refusals; ++i) soak.Execute(true);
  const Sample last = soak.Take();
  Print("soak-handles", "count", first.handles, last.handles);
  Print("soak-gdi-objects", "count", first.gdi, last.gdi);
  Print("soak-user-objects", "count", first.user, last.user);
  Print("soak-private-bytes", "KiB", first.privateBytes, last.privateBytes);
  Print("soak-working-set", "KiB", first.workingSet, last.workingSet);
  std::printf("soak-seconds s %d %.1f 0 -\n", successes + saves + refusals,
              static_cast<double>(GetTickCount64() - begin) / 1000.0);
  return 0;
}
