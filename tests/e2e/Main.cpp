#include "Driver.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv) {
  // Started by a test as a helper that loads one library by the default
  // search and ends: 0 when it was loaded.
  if (argc == 3 && std::strcmp(argv[1], "--load-library") == 0) {
    return LoadLibraryA(argv[2]) != nullptr ? 0 : 1;
  }
  // The program is per-monitor aware; a driver that is not sees its window's
  // sizes scaled to 96 DPI where the system does that (Wine 10 does). Asked
  // by name: Windows before 10 1703 and Wine 8 have no such call, and treat
  // every process alike there.
  using SetAwareness = BOOL(WINAPI*)(HANDLE);
  if (const auto set = reinterpret_cast<SetAwareness>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")))) {
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2; a refusal leaves it as it was.
    static_cast<void>(set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4))));
  }
  ::testing::InitGoogleTest(&argc, argv);
  e2e::InstallStandInService();
  return RUN_ALL_TESTS();
}
