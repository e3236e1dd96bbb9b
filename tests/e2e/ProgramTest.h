#pragma once
#include "Driver.h"

#include <gtest/gtest.h>

namespace e2e {

inline constexpr wchar_t kBusyCaption[] = L"Tolvane - 復元ポイントを作成中\u2026";

// Every test starts from a user who never ran the program.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveTree(RoamingFolder() + L"\\Kelmor Project"); }

  // A settings file as a user's editor might have left it.
  static void PutSettings(const std::string& bytes) {
    CreateDirectoryW((RoamingFolder() + L"\\Kelmor Project").c_str(), nullptr);
    CreateDirectoryW(DataFolder().c_str(), nullptr);
    WriteFileBytes(SettingsFile(), bytes);
  }

  // An unattended run that must end by itself with 0; what it asked for.
  static std::vector<Request> UnattendedRequests(DWORD timeoutMs = 10000) {
    Program program(L"/A");
    EXPECT_EQ(program.WaitForExit(timeoutMs), 0);
    return program.Requests();
  }

  // Closes the window with 終了 and expects an orderly end.
  static void CloseWithExitButton(Program& program) {
    program.Click(ui::kIdButtonClose);
    EXPECT_EQ(program.WaitForExit(), 0);
  }
};

}  // namespace e2e
