// A start leaves for another instance only where the session's mutex says
// one is there: made already, or made by another user's elevation, which
// this one may not open. Twenty starts at once under Wine never meet that
// race, so the decision is shown on the answers the creation can give.
#include "support/win32/SingleInstance.h"

#include <gtest/gtest.h>

namespace {

TEST(SingleInstance, AStartLeavesOnlyWhereAnotherInstanceHoldsTheMutex) {
  struct Row {
    const char* what;
    bool gotMutex;
    DWORD error;
    bool leaves;
  };
  const Row rows[] = {
      {"made by this start", true, ERROR_SUCCESS, false},
      {"made already", true, ERROR_ALREADY_EXISTS, true},
      {"another user's elevation's, not ours to open", false, ERROR_ACCESS_DENIED, true},
      {"the name another kind of object's: runs unguarded", false, ERROR_INVALID_HANDLE, false},
      {"no room for it: runs unguarded", false, ERROR_NOT_ENOUGH_MEMORY, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Kelmor::LeavesForAnotherInstance(row.gotMutex, row.error), row.leaves) << row.what;
  }
}

}  // namespace
