// The owners of Windows handles: a reset leaves the last error as it was,
// so that the error of the call that made the new value is still there to
// read after it (reset(CreateThread(...)), then GetLastError()).
#include "support/win32/Handles.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(UniqueHandle, AResetKeepsTheLastError) {
  // No handle of ours: closing it fails, with an error of its own.
  Kelmor::UniqueEvent event(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7FF0)));
  SetLastError(ERROR_ALREADY_EXISTS);
  event.reset(nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

}  // namespace
