// The switch that makes a start unattended.
#include "support/UnattendedArgument.h"

#include <gtest/gtest.h>

namespace {

// Pins the rule that only the element after the program's name decides, and later ones are
// ignored.
TEST(UnattendedSwitch, OnlyAnExactFirstArgument) {
  using Kelmor::IsUnattendedArgumentList;
  EXPECT_TRUE(IsUnattendedArgumentList({u"Tolvane.exe", u"/A"}));
  EXPECT_TRUE(IsUnattendedArgumentList({u"Tolvane.exe", u"/A", u"ignored"}));
  // Trimming, case folding or prefix matching would each accept one of these.
  for (const auto& other : {u"/a", u"-A", u"/A ", u"/AA", u"A", u""}) {
    EXPECT_FALSE(IsUnattendedArgumentList({u"Tolvane.exe", other}));
  }
  EXPECT_FALSE(IsUnattendedArgumentList({u"Tolvane.exe", u"x", u"/A"}));
  // Lists too short to hold a switch give false.
  EXPECT_FALSE(IsUnattendedArgumentList({u"Tolvane.exe"}));
  EXPECT_FALSE(IsUnattendedArgumentList({}));
}

}  // namespace
