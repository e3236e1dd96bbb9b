// Drives one running Tolvane.exe through many Execute cycles and saves and
// samples the process after a warm-up and at the end, to show that nothing
// grows: handles, GDI and USER objects, private bytes and working set.
//
//   bench_soak <Tolvane.exe> <successes> <saves> <refusals> <warm-up>
//
// The stand-in service answers at once; a refusal comes from signalling the
// event the stand-in watches (TOLVANE_SR_REFUSE). Prints one line a figure:
//   name unit after-warm-up at-end growth
#include "ui/ControlIds.h"

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Sample {
  DWORD handles = 0;
  DWORD gdi = 0;
  DWORD user = 0;
  SIZE_T privateBytes = 0;
  SIZE_T workingSet = 0;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "soak: %s\n", what);
  std::exit(2);
}

std::wstring Windows(const char* unixPath) {
  std::wstring path = L"Z:";
  for (const char* c = unixPath; *c; ++c) path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
  return path;
}

struct Search {
  DWORD process;
  const wchar_t* windowClass;
  HWND found;
};

BOOL CALLBACK Match(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<Search*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (owner == search.process && IsWindowVisible(window) && wcscmp(name, search.windowClass) == 0) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

HWND WaitForTopLevel(DWORD process, const wchar_t* windowClass) {
  for (int tries = 0; tries < 100000; ++tries) {
    Search search{process, windowClass, nullptr};
    EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    Sleep(1);
  }
  Fail("no window came");
}

bool HasTopLevel(DWORD process, const wchar_t* windowClass) {
  Search search{process, windowClass, nullptr};
  EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
  return search.found != nullptr;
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

  void Save() {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(save_, BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &ignored);
    if (HasTopLevel(id_, L"#32770")) Fail("a save failed");
  }

  Sample Take() const {
    Sample sample;
    GetProcessHandleCount(process_, &sample.handles);
    sample.gdi = GetGuiResources(process_, GR_GDIOBJECTS);
    sample.user = GetGuiResources(process_, GR_USEROBJECTS);
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (GetProcessMemoryInfo(process_, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                             sizeof memory)) {
      sample.privateBytes = memory.PrivateUsage;
      sample.workingSet = memory.WorkingSetSize;
    }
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

void Print(const char* name, const char* unit, double first, double last) {
  const double growth = first > 0 ? (last - first) / first * 100.0 : 0.0;
  std::printf("%s %s %.0f %.0f %.2f\n", name, unit, first, last, growth);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) Fail("usage: bench_soak <Tolvane.exe> <successes> <saves> <refusals> <warm-up>");
  const int successes = std::atoi(argv[2]);
  const int saves = std::atoi(argv[3]);
  const int refusals = std::atoi(argv[4]);
  const int warmUp = std::atoi(argv[5]);
  Soak soak(Windows(argv[1]), L"TolvaneSoakRefuse-" + std::to_wstring(GetCurrentProcessId()));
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
  Print("soak-private-bytes", "KiB", static_cast<double>(first.privateBytes) / 1024.0,
        static_cast<double>(last.privateBytes) / 1024.0);
  Print("soak-working-set", "KiB", static_cast<double>(first.workingSet) / 1024.0,
        static_cast<double>(last.workingSet) / 1024.0);
  std::printf("soak-seconds s %d %.1f 0\n", successes + saves + refusals,
              static_cast<double>(GetTickCount64() - begin) / 1000.0);
  return 0;
}
