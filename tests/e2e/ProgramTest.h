#pragma once
#include "Driver.h"

#include <gtest/gtest.h>

namespace e2e {

// Every test starts from a user who never ran the program.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveTree(RoamingFolder() + L"\\Kelmor Project"); }

  // Closes the window with 終了 and expects an orderly end.
  static void CloseWithExitButton(Program& program) {
    program.Click(ui::kIdButtonClose);
    EXPECT_EQ(program.WaitForExit(), 0);
  }
};

}  // namespace e2e
