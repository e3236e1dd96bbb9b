// The data folder's levels, where one of them turns out to be on another
// computer only once it is open (a link of the user's to a share, say):
// nothing is made there as the administrator.
#include "support/win32/DataFolderLevels.h"
#include "TestFiles.h"
#include "TestText.h"
#include "TestTokens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::TempFolder;

// Says that the level of that name is on another computer, gives the user's
// token (or none), and notes each step and whether it was made as the user.
class ShareBehind final : public Kelmor::DataFolderSeam {
 public:
  // link: a name on the way said to be a link (which Wine never shows).
  ShareBehind(std::wstring level, bool withUserToken, std::wstring link = {})
      : level_(std::move(level)),
        link_(std::move(link)),
        user_(withUserToken ? testing_support::standInUserToken() : Kelmor::UniqueToken()) {}
  bool remote(std::wstring_view level, bool said) override { return said || level == level_; }
  bool isLink(std::wstring_view name, bool said) const override { return said || name == link_; }
  std::optional<HANDLE> userToken() override { return user_.get(); }
  void stepMade(const char* step) override { steps.emplace_back(step, testing_support::threadIsAs(user_.get())); }
  std::vector<std::pair<std::string, bool>> steps;

 private:
  std::wstring level_;
  std::wstring link_;
  Kelmor::UniqueToken user_;
};

TEST(DataFolder, ALevelOnAnotherComputerIsReachedAsTheUserOrNotAtAll) {
  const TempFolder roaming("data-folder");
  fs::create_directories(roaming.file("Kelmor Project"));
  const fs::path tol = roaming.file("Kelmor Project") / "Tol";
  // The first level says it is on another computer: with no token of the
  // user's, the second is not made.
  ShareBehind noUser(L"Kelmor Project", false);
  EXPECT_EQ(Kelmor::MakeDataFolderIn(roaming.path().wstring(), L"Tol", &noUser), Kelmor::DataFolderMade::NotAsTheUser);
  EXPECT_FALSE(fs::exists(tol));
  for (const auto& [step, asTheUser] : noUser.steps) EXPECT_NE(step, "make a level");
  // With one, the level is opened again as the user, and everything from
  // there on, the making included, is made so.
  ShareBehind user(L"Kelmor Project", true);
  EXPECT_EQ(Kelmor::MakeDataFolderIn(roaming.path().wstring(), L"Tol", &user), Kelmor::DataFolderMade::Done);
  EXPECT_TRUE(fs::is_directory(tol));
  std::vector<std::pair<std::string, bool>> expected{
      {"open the base", false}, {"open a level", false}, {"open a level", true}, {"open a level", true},
      {"make a level", true}};
  EXPECT_EQ(user.steps, expected);
  // Here, nothing is made as the user: the levels stand, and are opened.
  ShareBehind nowhere(L"no level of the path", false);
  EXPECT_EQ(Kelmor::MakeDataFolderIn(roaming.path().wstring(), L"Tol", &nowhere), Kelmor::DataFolderMade::Done);
  for (const auto& [step, asTheUser] : nowhere.steps) EXPECT_FALSE(asTheUser) << step;
}

// A link on the way to the special folder, or at a level, found by opening
// each name as itself: gone through as the user alone, and everything from
// there on made so; with no token of the user's, nothing is made.
TEST(DataFolder, ALinkOnTheWayIsGoneThroughAsTheUserAlone) {
  const TempFolder roaming("data-folder-link");
  const fs::path tol = roaming.file("Kelmor Project") / "Tol";
  using Steps = std::vector<std::pair<std::string, bool>>;
  struct Row {
    std::wstring link;
    Steps steps;
  };
  const Row rows[] = {
      {roaming.path().filename().wstring(),
       {{"open the base", false}, {"open the base", true}, {"open a level", true}, {"make a level", true},
        {"open a level", true}, {"make a level", true}}},
      {L"Kelmor Project",
       {{"open the base", false}, {"open a level", false}, {"follow a level's link", true}, {"open a level", true},
        {"make a level", true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(fs::path(row.link).string());
    fs::remove_all(roaming.file("Kelmor Project"));
    if (row.link == L"Kelmor Project") fs::create_directories(roaming.file("Kelmor Project"));
    ShareBehind noUser(L"no level of the path", false, row.link);
    EXPECT_EQ(Kelmor::MakeDataFolderIn(roaming.path().wstring(), L"Tol", &noUser),
              Kelmor::DataFolderMade::NotAsTheUser);
    EXPECT_FALSE(fs::exists(tol));
    for (const auto& [step, asTheUser] : noUser.steps) EXPECT_FALSE(asTheUser) << step;
    ShareBehind user(L"no level of the path", true, row.link);
    EXPECT_EQ(Kelmor::MakeDataFolderIn(roaming.path().wstring(), L"Tol", &user), Kelmor::DataFolderMade::Done);
    EXPECT_TRUE(fs::is_directory(tol));
    EXPECT_EQ(user.steps, row.steps);
  }
}

// A server that never answers, before any window: the seam's step made
// as the user blocks in a read of a pipe nobody writes to, which the
// making's own watcher cancels once the step's bound has passed. The level
// counts as one that cannot be had, nothing more is made, and the start
// would end.
class ServerThatNeverAnswers final : public Kelmor::DataFolderSeam {
 public:
  ServerThatNeverAnswers() : user_(testing_support::standInUserToken()) {}
  bool remote(std::wstring_view level, bool said) override { return said || level == L"Kelmor Project"; }
  std::optional<HANDLE> userToken() override { return user_.get(); }
  std::chrono::milliseconds longestStep() override { return std::chrono::milliseconds(300); }
  void stepMade(const char* step) override {
    steps.emplace_back(step);
    if (!testing_support::threadIsAs(user_.get()) || hung) return;
    hung = true;
    never_.wait();
  }
  std::vector<std::string> steps;
  bool hung = false;

 private:
  Kelmor::UniqueToken user_;
  testing_support::NeverAnswered never_;
};

TEST(DataFolder, AStepAsTheUserThatNeverEndsIsCancelledAndNothingMoreIsMade) {
  const TempFolder roaming("data-folder-hangs");
  fs::create_directories(roaming.file("Kelmor Project"));
  ServerThatNeverAnswers seam;
  const ULONGLONG began = GetTickCount64();
  EXPECT_EQ(Kelmor::MakeDataFolderIn(roaming.path().wstring(), L"Tol", &seam), Kelmor::DataFolderMade::Failed);
  const ULONGLONG took = GetTickCount64() - began;
  EXPECT_TRUE(seam.hung);
  EXPECT_GE(took, 300u);
  // The bound, with room for a slow machine: never the step's own end.
  EXPECT_LT(took, 10000u);
  // The vendor's level, opened again as the user, hung: nothing after it.
  EXPECT_EQ(seam.steps, (std::vector<std::string>{"open the base", "open a level", "open a level"}));
  EXPECT_FALSE(fs::exists(roaming.file("Kelmor Project") / "Tol"));
}

}  // namespace
