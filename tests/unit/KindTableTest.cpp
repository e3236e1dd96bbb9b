#include "restore/KindTable.h"

#include <gtest/gtest.h>

namespace {

// The contract with the service: each kind's position in the list and the
// restore-point type it is sent as. Its wording is the window test's.
struct SentAs {
  int kind;
  unsigned type;
};

constexpr SentAs kTypes[] = {{0, 0}, {1, 12}, {2, 7}};

TEST(KindTable, EachKindIsItsRowAndHasItsType) {
  ASSERT_EQ(restore::kindTable().size(), std::size(kTypes));
  for (const SentAs& expected : kTypes) {
    SCOPED_TRACE(expected.kind);
    const restore::KindRow* row = restore::findKind(expected.kind);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row, &restore::kindTable()[static_cast<std::size_t>(expected.kind)]);
    EXPECT_EQ(restore::restorePointTypeFor(expected.kind), expected.type);
  }
}

TEST(KindTable, AKindOutsideTheListHasNoRowAndIsSentAsAnInstallPoint) {
  for (int outside : {-1, 3, 5, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
    SCOPED_TRACE(outside);
    EXPECT_EQ(restore::findKind(outside), nullptr);
    EXPECT_EQ(restore::restorePointTypeFor(outside), 0u);
  }
}

}  // namespace
