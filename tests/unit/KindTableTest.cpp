#include "restore/KindTable.h"
#include "TestText.h"

#include <gtest/gtest.h>

namespace {

using testing_support::u16;

struct KindCase {
  int kind;
  const char* entry;
  const char* description;
  const char* windows7Entry;
  const char* windows7Description;
  unsigned type;
};

constexpr KindCase kKinds[] = {
    {0, "インストール", "インストール", "インストール", "インストール", 0},
    {1, "システム", "システム", "システム", "システム", 12},
    {2, "システム(システムチェックポイント)", "システムチェックポイント", "システム(自動復元ポイント)",
     "自動復元ポイント", 7},
};

TEST(KindTable, EachKindHasItsWordingOnEverySystemAndItsType) {
  ASSERT_EQ(restore::kindTable().size(), std::size(kKinds));
  for (const KindCase& expected : kKinds) {
    SCOPED_TRACE(expected.kind);
    const restore::KindRow* row = restore::findKind(expected.kind);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row, &restore::kindTable()[static_cast<std::size_t>(expected.kind)]);
    EXPECT_EQ(restore::wordingFor(*row, false).entry, u16(expected.entry));
    EXPECT_EQ(restore::wordingFor(*row, false).description, u16(expected.description));
    EXPECT_EQ(restore::wordingFor(*row, true).entry, u16(expected.windows7Entry));
    EXPECT_EQ(restore::wordingFor(*row, true).description, u16(expected.windows7Description));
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
