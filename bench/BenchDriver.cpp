// Start-up, unattended-run and memory figures of Tolvane.exe against the
// floor program (the least this job costs) and against bare references,
// measured in one run with all of them interleaved (A F W, F A W, ...).
//
//   bench_driver <Tolvane.exe> <floor.exe> <bare window.exe> <bare request.exe> <pairs>
//
// Prints one line a figure: name, A's median, the baseline's median, the
// ratio of the medians, and the smallest and largest ratio of one pair.
#include "BenchWindows.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

double Now() {
  LARGE_INTEGER frequency{}, counter{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Started {
  HANDLE process = nullptr;
  DWORD id = 0;
  double begin = 0;  // when the start that succeeded was asked for
};

Started Start(const std::wstring& program, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // Wine now and then fails a start outright (the new process's address
  // space taken where it maps its shared data): that start is tried again,
  // and the time counts from the new start.
  double begin = Now();
  for (int tries = 1; !CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &info);
       ++tries, begin = Now()) {
    const DWORD error = GetLastError();
    std::fprintf(stderr, "cannot start %ls (error %lu, try %d)\n", program.c_str(), error, tries);
    if (tries == 3) std::exit(2);
  }
  CloseHandle(info.hThread);
  return {info.hProcess, info.dwProcessId, begin};
}

// Milliseconds from the start until the window is shown and its thread has
// gone idle (it answers a message sent after the showing); then closes it
// and reports the process's peak working set in KiB.
double TimeToWindow(const std::wstring& program, double& peakKiB) {
  const Started started = Start(program, L"");
  HWND window = nullptr;
  // A program that ends without a window (it found another copy running,
  // say) would leave this loop waiting for ever.
  while ((window = bench::VisibleTopLevel(started.id)) == nullptr) {
    if (WaitForSingleObject(started.process, 0) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(started.process, &code);
      std::fprintf(stderr, "%ls ended with %lu before it showed a window\n", program.c_str(), code);
      std::exit(3);
    }
    Sleep(0);
  }
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
  const double elapsed = Now() - started.begin;
  PROCESS_MEMORY_COUNTERS memory{};
  memory.cb = sizeof memory;
  peakKiB = GetProcessMemoryInfo(started.process, &memory, sizeof memory)
                ? static_cast<double>(memory.PeakWorkingSetSize) / 1024.0
                : 0.0;
  PostMessageW(window, WM_CLOSE, 0, 0);
  // Still running, it would be the copy the next start finds.
  if (WaitForSingleObject(started.process, 10000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "%ls did not close within 10 s\n", program.c_str());
    std::exit(3);
  }
  CloseHandle(started.process);
  return elapsed;
}

double TimeToExit(const std::wstring& program, const std::wstring& arguments) {
  const Started started = Start(program, arguments);
  if (WaitForSingleObject(started.process, 30000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "%ls %ls did not end within 30 s\n", program.c_str(), arguments.c_str());
    std::exit(3);
  }
  const double elapsed = Now() - started.begin;
  DWORD code = 1;
  GetExitCodeProcess(started.process, &code);
  CloseHandle(started.process);
  if (code != 0) {
    std::fprintf(stderr, "%ls ended with %lu\n", program.c_str(), code);
    std::exit(3);
  }
  return elapsed;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void Report(const char* name, const char* unit, const std::vector<double>& a,
            const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size(); ++i) ratios.push_back(a[i] / b[i]);
  const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf("%s %s %.2f %.2f %.3f %.3f %.3f\n", name, unit, Median(a), Median(b),
              Median(a) / Median(b), *low, *high);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: bench_driver <Tolvane.exe> <floor> <bare window> <bare request> <pairs>\n");
    return 2;
  }
  const std::wstring tolvane = bench::WindowsPath(argv[1]);
  const std::wstring floor = bench::WindowsPath(argv[2]);
  const std::wstring bareWindow = bench::WindowsPath(argv[3]);
  const std::wstring bareRequest = bench::WindowsPath(argv[4]);
  const int pairs = std::atoi(argv[5]);

  std::vector<double> startA, startF, startW, memoryA, memoryF, memoryW, runA, runF, runR;
  for (int i = -2; i < pairs; ++i) {  // two warm-up rounds, not counted
    // A start right after another program's end pays for Wine's clean-up
    // of it (about 5 % here, measured with the floor in both slots), so
    // Tolvane and the floor take turns at going first.
    const auto inTurn = [tolvaneFirst = i % 2 == 0](const auto& ofTolvane, const auto& ofFloor) {
      if (tolvaneFirst) {
        ofTolvane();
        ofFloor();
      } else {
        ofFloor();
        ofTolvane();
      }
    };
    double peakA = 0, peakF = 0, peakW = 0, a = 0, f = 0, unattendedA = 0, unattendedF = 0;
    inTurn([&] { a = TimeToWindow(tolvane, peakA); }, [&] { f = TimeToWindow(floor, peakF); });
    const double w = TimeToWindow(bareWindow, peakW);
    inTurn([&] { unattendedA = TimeToExit(tolvane, L"/A"); }, [&] { unattendedF = TimeToExit(floor, L"/A"); });
    const double unattendedR = TimeToExit(bareRequest, L"");
    if (i < 0) continue;
    startA.push_back(a);
    startF.push_back(f);
    startW.push_back(w);
    memoryA.push_back(peakA);
    memoryF.push_back(peakF);
    memoryW.push_back(peakW);
    runA.push_back(unattendedA);
    runF.push_back(unattendedF);
    runR.push_back(unattendedR);
  }
  Report("start-to-window", "ms", startA, startF);
  Report("peak-memory", "KiB", memoryA, memoryF);
  Report("unattended-run", "ms", runA, runF);
  Report("start-vs-bare-window", "ms", startA, startW);
  Report("memory-vs-bare-window", "KiB", memoryA, memoryW);
  Report("unattended-vs-bare-caller", "ms", runA, runR);
  return 0;
}
