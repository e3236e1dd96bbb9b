#include "ProgramTest.h"

namespace e2e {
namespace {

using StartupTest = ProgramTest;

TEST_F(StartupTest, FirstRunCreatesTheDataFolderAndEndsWithZero) {
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  EXPECT_TRUE(FolderExists(RoamingFolder() + L"\\Kelmor Project"));
  EXPECT_TRUE(FolderExists(DataFolder()));
  CloseWithExitButton(program);
}

TEST_F(StartupTest, ASecondStartEndsAtOnceWithoutAWindowAndLeavesTheFirst) {
  Program first;
  ASSERT_TRUE(first.WaitForWindow());
  Program second;
  EXPECT_EQ(second.WaitForExit(), 0);
  EXPECT_FALSE(first.BoxOpen());
  EXPECT_TRUE(IsWindowVisible(first.Window()));
  CloseWithExitButton(first);
  // The mutex went with the first process: a new start runs.
  Program third;
  ASSERT_TRUE(third.WaitForWindow());
  CloseWithExitButton(third);
}

TEST_F(StartupTest, AFileWhereTheVendorFolderBelongsEndsSilentlyWithZero) {
  WriteFileBytes(RoamingFolder() + L"\\Kelmor Project", "not a folder");
  Program program;
  EXPECT_EQ(program.WaitForExit(), 0);
  EXPECT_FALSE(FolderExists(DataFolder()));
  RemoveTree(RoamingFolder() + L"\\Kelmor Project");
}

}  // namespace
}  // namespace e2e
