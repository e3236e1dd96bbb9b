#include "ProgramTest.h"

#include <string>
#include <vector>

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
  // Status 0 is expected here too: a start that gives way to the first is no failure.
  EXPECT_EQ(second.WaitForExit(), 0);
  EXPECT_FALSE(first.BoxOpen());
  EXPECT_TRUE(IsWindowVisible(first.Window()));
  CloseWithExitButton(first);
  // The mutex went with the first process: a new start runs.
  Program third;
  // Once the process has ended, WaitForExit(0) merely reads its status for the failure message.
  ASSERT_TRUE(third.WaitForWindow()) << "the third start "
                                     << (third.Exited() ? "ended with status " + std::to_string(third.WaitForExit(0))
                                                        : std::string("still runs and shows no window"));
  CloseWithExitButton(third);
}

// A start by the user whose roaming folder is on another computer (by its
// spelling), where no token of the user's is to be had (no shell of theirs
// under Wine's virtual desktop): the save's box saying so comes within
// seconds of the click, the window answering, with no wait for a shell
// that, for a start by the user, is up or not coming.
TEST_F(StartupTest, AWindowStartWaitsForNoShellBeforeAFolderOnAnotherComputerIsGivenUp) {
  const ScopedFolder share(TemporaryFolder() + L"tolvane-share");
  ASSERT_TRUE(share);
  const std::wstring unixPath = UnixNameOf(share.Path());
  ASSERT_FALSE(unixPath.empty());
  std::wstring spelled = L"\\\\?\\unix" + unixPath;
  for (wchar_t& c : spelled) c = c == L'/' ? L'\\' : c;
  const PrefixSetting roaming(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", L"AppData",
                              spelled.c_str());
  ASSERT_EQ(RoamingFolder(), spelled) << "the shell does not take the folder";
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  program.Click(ui::kIdButtonSave);
  const Box box = program.WaitForBox(20000);
  ASSERT_TRUE(box) << "no box within 20 s of the click";
  Program::SaveShot(box.window, "box-folder-on-another-computer");
  const std::wstring refused = L"はほかのコンピューターにあり、ユーザー本人として開けないため、開きません。";
  EXPECT_NE(box.text.find(refused), std::wstring::npos) << testing::PrintToString(box.text);
  Program::Answer(box);
  EXPECT_TRUE(WaitUntil([&] { return !program.BoxOpen(); }));
  CloseWithExitButton(program);
  EXPECT_EQ(FolderEntries(share.Path()), std::vector<std::wstring>{});
}

TEST_F(StartupTest, AFileWhereTheVendorFolderBelongsEndsSilentlyWithZero) {
  WriteFileBytes(RoamingFolder() + L"\\Kelmor Project", "not a folder");
  Program program;
  EXPECT_EQ(program.WaitForExit(), 0);
  EXPECT_FALSE(FolderExists(DataFolder()));
  RemoveTree(RoamingFolder() + L"\\Kelmor Project");
}

TEST_F(StartupTest, ANameTakenByAnotherKindOfObjectDoesNotKeepTheProgramFromStarting) {
  // Windows keeps named events and mutexes in one namespace, so no mutex of this name can be
  // created while the event lives.
  const Kelmor::UniqueEvent squatter(CreateEventW(nullptr, TRUE, FALSE, L"Tolvane/Kelmor Project"));
  ASSERT_TRUE(squatter);
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  MakeOnePointAndClose(program);
}

// The vendor folder may be a link elsewhere: what counts is what it leads to.
struct LinkCase {
  const char* name;
  bool targetThere;
};

class VendorFolderLink : public StartupTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(VendorFolderLink, CountsAsTheFolderItLeadsTo) {
  const ScopedFolder targetFolder(RoamingFolder() + L"\\link-target");
  ASSERT_TRUE(targetFolder);
  const std::wstring& target = targetFolder.Path();
  {
    // The inner block removes the link before the folder it leads to is cleaned up.
    const UnixLink link(RoamingFolder() + L"\\Kelmor Project", target);
    ASSERT_TRUE(link.Made()) << testing::PrintToString(link.Describe());
    // Removed only after the link is made, which leaves a link to nothing; the call works because
    // the folder is still empty.
    if (!GetParam().targetThere) RemoveDirectoryW(target.c_str());
    Program program;
    if (GetParam().targetThere) {
      ASSERT_TRUE(program.WaitForWindow());
      // The data folder was made inside the link's target, and saving works there.
      EXPECT_TRUE(FolderExists(target + L"\\Tol"));
      program.Click(ui::kIdButtonSave);
      EXPECT_TRUE(WaitUntil([&] { return !ReadFileBytes(target + L"\\Tol\\Tolvane.ini").empty(); }));
      EXPECT_FALSE(program.BoxOpen());
      CloseWithExitButton(program);
    } else {
      // A link to nothing is no folder: the program ends silently.
      EXPECT_EQ(program.WaitForExit(), 0);
      EXPECT_FALSE(FolderExists(target));
    }
  }
}

// The names become test name suffixes, such as TargetGone, so they may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Targets, VendorFolderLink,
                         ::testing::Values(LinkCase{"TargetThere", true}, LinkCase{"TargetGone", false}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace e2e
