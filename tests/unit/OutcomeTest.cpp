// The settings layer's outcome: the standard's names for a value or an
// error, and the promises a caller cannot break without the process ending.
#include "settings/disk/Outcome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using settings::Outcome;
using settings::SettingsError;

TEST(Outcome, AValueOrAnErrorAsTheStandardsExpectedNamesThem) {
  Outcome<std::string> made = std::string("made");
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made.value(), "made");
  EXPECT_EQ(*made, "made");
  EXPECT_EQ(made->size(), 4u);
  EXPECT_EQ(std::move(made).value_or("other"), "made");
  const Outcome<std::string> failed = SettingsError(u"why");
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), u"why");
  EXPECT_EQ(failed.value_or("other"), "other");
  const Outcome<> done;
  EXPECT_TRUE(done.has_value());
  const Outcome<> refused = SettingsError(u"no");
  EXPECT_EQ(refused.error().message(), u"no");
}

// Moved on, the obligation to look goes with it.
TEST(Outcome, AMovedOutcomeIsLookedAtWhereItWent) {
  Outcome<int> first = SettingsError(u"why");
  Outcome<int> second = std::move(first);
  EXPECT_FALSE(second);
}

#ifndef _WIN32
#ifndef NDEBUG
TEST(OutcomeDeathTest, AnOutcomeNobodyLookedAtEndsTheProcess) {
  EXPECT_DEATH({ const Outcome<> unread = SettingsError(u"why"); }, "an outcome was never looked at");
  EXPECT_DEATH({ const Outcome<int> unread = 1; }, "an outcome was never looked at");
}
#endif

TEST(OutcomeDeathTest, AskingForTheSideItDoesNotHoldEndsTheProcess) {
  EXPECT_DEATH(
      {
        Outcome<int> failed = SettingsError(u"why");
        failed.ignore();
        static_cast<void>(failed.value());
      },
      "the value of an outcome that failed");
  EXPECT_DEATH(
      {
        const Outcome<int> passed = 1;
        passed.ignore();
        static_cast<void>(passed.error());
      },
      "the error of an outcome that passed");
  EXPECT_DEATH(
      {
        const Outcome<> passed;
        static_cast<void>(passed.error());
      },
      "the error of an outcome that passed");
}
#endif

}  // namespace
