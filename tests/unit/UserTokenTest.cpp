// Which token may stand for the user on another computer. Wine gives every
// process one user and keeps no change made to a token's session or level
// (its linked token is even of high integrity), so the decision is shown
// on the facts a token gives, and the reading of them on the tokens Wine
// has: only Windows has another user's, another session's and a medium
// linked token to read.
#include "support/win32/UserAccess.h"
#include "support/win32/UserToken.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// The facts of the user's own shell token on Windows.
Kelmor::TokenFacts usersOwn() {
  Kelmor::TokenFacts facts;
  facts.sameUser = true;
  facts.elevated = false;
  facts.elevationType = TokenElevationTypeLimited;
  facts.integrityLevel = Kelmor::kMediumIntegrity;
  facts.sameSession = true;
  return facts;
}

TEST(UsersOwnToken, OnlyTheSameUsersUnelevatedMediumTokenInThisSessionCounts) {
  struct Row {
    const char* what;
    void (*change)(Kelmor::TokenFacts&);
    bool counts;
  };
  const Row rows[] = {
      {"the user's own", [](Kelmor::TokenFacts&) {}, true},
      {"UAC off: no split", [](Kelmor::TokenFacts& f) { f.elevationType = TokenElevationTypeDefault; }, true},
      {"another user's", [](Kelmor::TokenFacts& f) { f.sameUser = false; }, false},
      {"another session's", [](Kelmor::TokenFacts& f) { f.sameSession = false; }, false},
      {"elevated", [](Kelmor::TokenFacts& f) { f.elevated = true; }, false},
      {"the elevated half of a split", [](Kelmor::TokenFacts& f) { f.elevationType = TokenElevationTypeFull; }, false},
      {"of high integrity", [](Kelmor::TokenFacts& f) { f.integrityLevel = Kelmor::kHighIntegrity; }, false},
      {"of low integrity", [](Kelmor::TokenFacts& f) { f.integrityLevel = 0x1000; }, false},
  };
  for (const Row& row : rows) {
    Kelmor::TokenFacts facts = usersOwn();
    row.change(facts);
    EXPECT_EQ(Kelmor::IsUsersOwn(facts), row.counts) << row.what;
  }
}

// This process's own token is elevated under Wine as on Windows: read so,
// and refused; so is no token at all.
TEST(UsersOwnToken, TheElevatedProcessTokenIsReadAsSuchAndRefused) {
  HANDLE own = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own));
  const Kelmor::UniqueToken process(own);
  const Kelmor::TokenFacts facts = Kelmor::FactsOf(process.get());
  EXPECT_TRUE(facts.sameUser);
  EXPECT_TRUE(facts.sameSession);
  EXPECT_TRUE(facts.elevated);
  EXPECT_FALSE(Kelmor::IsUsersOwnToken(process.get()));
  EXPECT_FALSE(Kelmor::IsUsersOwnToken(nullptr));
}

}  // namespace
