// The settings layer's outcome: the standard's names for a value or an
// error, and the promises a caller cannot break without the process ending.
// Each promise is shown twice: broken, the process ends with its message;
// kept, the same steps go on.
#include "settings/disk/Outcome.h"

#include "settings/disk/BrokenPromise.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>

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
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), u"no");
}

Outcome<> passedOn(Outcome<> step) {
  PASS_ON_FAILURE(std::move(step));
  return {};
}

Outcome<> reworded(Outcome<int> step) {
  PASS_ON_FAILURE_AS(cannotWrite, u"C:\\a.ini", step);
  return {};
}

// The one spelling of passing on: the same error, or the same cause and
// refusal worded for the file the user knows.
TEST(Outcome, AFailureIsPassedOnWhole) {
  const Outcome<> passed = passedOn(SettingsError(u"why", u"cause", SettingsError::Refusal::Busy));
  ASSERT_FALSE(passed.has_value());
  EXPECT_EQ(passed.error().message(), u"why");
  EXPECT_TRUE(passed.error().busy());
  const Outcome<> named = reworded(SettingsError(u"why", u"cause", SettingsError::Refusal::NameTaken));
  ASSERT_FALSE(named.has_value());
  EXPECT_EQ(named.error().message(), u"ファイル \"C:\\a.ini\" に書き込めません。 cause");
  EXPECT_TRUE(named.error().nameTaken());
  EXPECT_TRUE(passedOn({}).has_value());
  EXPECT_TRUE(reworded(1).has_value());
}

// A value that itself tests as a bool gives its outcome no test as one:
// `now.value_or` and `now->value_or` would both compile.
static_assert(!std::is_constructible_v<bool, Outcome<int>>);
static_assert(!std::is_constructible_v<bool, Outcome<std::optional<int>>>);
static_assert(!std::is_constructible_v<bool, Outcome<const char*>>);
// The control: where the value does not test as one, the outcome does.
static_assert(std::is_constructible_v<bool, Outcome<std::string>>);
static_assert(std::is_constructible_v<bool, Outcome<>>);
// Nor a value_or of its own where the value has one: only `now->value_or`.
template <class O, class F>
concept HasValueOr = requires(O outcome, F fallback) { outcome.value_or(fallback); };
static_assert(!HasValueOr<Outcome<std::optional<int>>, int>);
static_assert(HasValueOr<Outcome<std::string>, const char*>);

std::string wordsOf(const settings::BrokenPromiseWords& words) {
  EXPECT_EQ(words.text[words.length], '\0');
  return std::string(words.text, words.length);
}

TEST(BrokenPromise, SaysWhatAndWhereInOneLine) {
  EXPECT_EQ(wordsOf(settings::brokenPromiseWords("what", "src/a.cpp", 1207, "void f()")),
            "broken promise: what, at src/a.cpp:1207 in void f()\n");
  EXPECT_EQ(wordsOf(settings::brokenPromiseWords("what", "a.cpp", 0, "")), "broken promise: what, at a.cpp:0 in \n");
  EXPECT_EQ(wordsOf(settings::brokenPromiseWordsAt("what", 0x1a2b)), "broken promise: what, at image offset 0x1a2b\n");
  EXPECT_EQ(wordsOf(settings::brokenPromiseWordsAt("what", 0)), "broken promise: what, at image offset 0x0\n");
  // Names longer than its buffer are cut short, and the line still ends.
  const std::string longWhat(2000, 'w');
  const std::string cut = wordsOf(settings::brokenPromiseWords(longWhat.c_str(), "a.cpp", 1, "f"));
  EXPECT_EQ(cut.size(), sizeof settings::BrokenPromiseWords{}.text - 1);
  EXPECT_EQ(cut, "broken promise: " + std::string(cut.size() - 17, 'w') + "\n");
}

// A kept promise ends the child as it would end normally.
#define EXPECT_GOES_ON(steps) EXPECT_EXIT({ steps std::exit(0); }, testing::ExitedWithCode(0), "")

// Where a promise was broken is named by the file, its line and the
// function (the regular expressions are those both platforms' tests read);
// without assertions, by the address it was broken from.
#ifdef NDEBUG
#define AT_THIS_TEST " at image offset 0x"
#else
#define AT_THIS_TEST " at .*tests/unit/OutcomeTest.cpp:.* in .*TestBody"
#endif

#ifndef NDEBUG
TEST(OutcomeDeathTest, AnOutcomeNobodyLookedAtEndsTheProcessASuccessToo) {
  EXPECT_DEATH({ const Outcome<> unread = SettingsError(u"why"); }, "an outcome was never looked at," AT_THIS_TEST);
  EXPECT_DEATH({ const Outcome<int> unread = 1; }, "an outcome was never looked at," AT_THIS_TEST);
  EXPECT_DEATH({ const Outcome<> unread; }, "an outcome was never looked at," AT_THIS_TEST);
  EXPECT_GOES_ON({
    const Outcome<> looked;
    if (!looked.has_value()) std::abort();
  });
}

// As LLVM's errors: whoever asks about a failure reads it, takes a
// fallback for it, or says it is of no account.
TEST(OutcomeDeathTest, AFailureAskedAboutAndDroppedUnreadEndsTheProcess) {
  EXPECT_DEATH(
      {
        const Outcome<> failed = SettingsError(u"why");
        if (failed.has_value()) std::exit(1);
      },
      "a failure was asked about, then dropped unread," AT_THIS_TEST);
  EXPECT_DEATH(
      {
        const Outcome<std::string> failed = SettingsError(u"why");
        if (failed) std::exit(1);
      },
      "a failure was asked about, then dropped unread," AT_THIS_TEST);
  EXPECT_GOES_ON({
    const Outcome<> read = SettingsError(u"why");
    if (read.has_value() || read.error().message() != u"why") std::abort();
    const Outcome<std::string> fallen = SettingsError(u"why");
    if (fallen.value_or("other") != "other") std::abort();
    const Outcome<> ignored = SettingsError(u"why");
    if (!ignored.has_value()) ignored.ignore();
    const Outcome<int> ofNoAccount = SettingsError(u"why");
    if (ofNoAccount.hasValueIgnoringError()) std::abort();
    const Outcome<int> passed = 1;
    if (!passed.has_value()) std::abort();
  });
}

Outcome<int> askedThenReturned(Outcome<int> made) {
  Outcome<int> answer = std::move(made);
  answer.ignore();
  return answer;
}

// An outcome a function looked at and then returned is the caller's to look
// at afresh: no copy elision hands it over already asked.
TEST(OutcomeDeathTest, AnOutcomeReturnedAfterItWasAskedIsOwedALookAfresh) {
  EXPECT_DEATH({ const auto unread = askedThenReturned(1); }, "an outcome was never looked at,");
  EXPECT_DEATH({ const auto unread = askedThenReturned(SettingsError(u"why")); }, "an outcome was never looked at,");
  EXPECT_GOES_ON({
    const auto looked = askedThenReturned(1);
    if (!looked.has_value()) std::abort();
  });
}

TEST(OutcomeDeathTest, ReadingBeforeAskingEndsTheProcess) {
  EXPECT_DEATH(
      {
        const Outcome<int> passed = 1;
        if (*passed != 1) std::exit(1);
      },
      "an outcome was read before anyone asked whether it passed, at ");
  EXPECT_DEATH(
      {
        const Outcome<> failed = SettingsError(u"why");
        if (failed.error().message().empty()) std::exit(1);
      },
      "an outcome was read before anyone asked whether it passed," AT_THIS_TEST);
  EXPECT_GOES_ON({
    const Outcome<int> passed = 1;
    if (!passed.has_value() || *passed != 1) std::abort();
    const Outcome<> failed = SettingsError(u"why");
    if (failed.has_value() || failed.error().message() != u"why") std::abort();
  });
}
#endif

// In every build: a moved-from outcome holds nothing to answer with.
TEST(OutcomeDeathTest, AnyUseAfterAMoveEndsTheProcess) {
  EXPECT_DEATH(
      {
        Outcome<std::string> first = std::string("made");
        const Outcome<std::string> second = std::move(first);
        second.ignore();
        if (first.has_value()) std::exit(1);
      },
      "an outcome was used after it was moved from," AT_THIS_TEST);
  EXPECT_DEATH(
      {
        Outcome<> first = SettingsError(u"why");
        const Outcome<> second = std::move(first);
        second.ignore();
        if (first.error().message().empty()) std::exit(1);
      },
      "an outcome was used after it was moved from," AT_THIS_TEST);
  EXPECT_DEATH(
      {
        Outcome<> first;
        const Outcome<> second = std::move(first);
        second.ignore();
        const Outcome<> third = std::move(first);
        third.ignore();
      },
      "an outcome was used after it was moved from," AT_THIS_TEST);
#ifndef NDEBUG
  // The one moved to is asked afresh: an answer passed back is a new one.
  EXPECT_DEATH(
      {
        Outcome<int> first = SettingsError(u"why");
        first.ignore();
        const Outcome<int> second = std::move(first);
      },
      "an outcome was never looked at," AT_THIS_TEST);
#endif
  EXPECT_GOES_ON({
    Outcome<std::string> first = std::string("made");
    const Outcome<std::string> second = std::move(first);
    if (!second.has_value() || *second != "made") std::abort();
  });
}

TEST(OutcomeDeathTest, AskingForTheSideItDoesNotHoldEndsTheProcess) {
  EXPECT_DEATH(
      {
        Outcome<int> failed = SettingsError(u"why");
        failed.ignore();
        static_cast<void>(failed.value());
      },
      "the value of an outcome that failed," AT_THIS_TEST);
  EXPECT_DEATH(
      {
        const Outcome<int> passed = 1;
        passed.ignore();
        static_cast<void>(passed.error());
      },
      "the error of an outcome that passed," AT_THIS_TEST);
  EXPECT_DEATH(
      {
        const Outcome<> passed;
        passed.ignore();
        static_cast<void>(passed.error());
      },
      "the error of an outcome that passed," AT_THIS_TEST);
  EXPECT_GOES_ON({
    Outcome<int> failed = SettingsError(u"why");
    failed.ignore();
    static_cast<void>(failed.error());
    const Outcome<int> passed = 1;
    passed.ignore();
    static_cast<void>(passed.value());
  });
}

}  // namespace
