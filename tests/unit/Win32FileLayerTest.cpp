// What only the Windows file layer does: a folder on another computer,
// where that computer judges the user and a rename goes by the folder's
// full path; and where a symbolic link that leads nowhere yet leads.
#include "settings/disk/win32/Links.h"
#include "support/RemotePaths.h"
#include "settings/SettingsFile.h"
#include "support/win32/Handles.h"
#include "support/win32/NtFiles.h"
#include "support/win32/StepDeadline.h"
#include "TestFiles.h"
#include "settings/disk/WholeTextSave.h"
#include "TestOutcome.h"
#include "TestText.h"
#include "TestTokens.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using settings::Outcome;
using testing_support::failed;
using testing_support::passed;
using testing_support::readBytes;
using testing_support::standInUserToken;
using testing_support::TempFolder;
using testing_support::writeBytes;

// Tells the layer the folder is on another computer (or not), that the
// user may do nothing, gives it the user's token (or none), and notes how
// each file took its name and what token each step was made as.
class ElsewhereAndRefused final : public settings::FileSystemSeam {
 public:
  explicit ElsewhereAndRefused(bool remote, bool withUserToken = true)
      : remote_(remote), user_(withUserToken ? standInUserToken() : Kelmor::UniqueToken()) {}
  bool remote(bool) override { return remote_; }
  bool userMay(bool) override { return false; }
  void renaming(const std::u16string& name, bool byFullPath) override {
    renamed = name;
    renamedByFullPath = byFullPath;
  }
  std::optional<void*> userToken() override { return user_.get(); }
  void stepMade(const char* step) override { steps.push_back({step, testing_support::threadIsAs(user_.get())}); }
  std::u16string renamed;
  std::optional<bool> renamedByFullPath;
  std::vector<std::pair<std::string, bool>> steps;  // each step, and whether made as the user

 private:
  bool remote_;
  Kelmor::UniqueToken user_;
};

// On another computer every step of a read and a save (a plain file's, a
// file with two names changed in place, a record's) is made as the user's
// own token, from the first open of a path spelled for another computer
// ("\\?\unix\..." here, which is no drive letter's); none as the process.
// Where no such token can be had, the error names the folder, and no step
// is made there at all.
TEST(RemoteFolder, EveryStepThereIsMadeAsTheUsersOwnToken) {
  const TempFolder folder("remote-as-user");
  const fs::path file = folder.file("Tolvane.ini");
  writeBytes(file, "[Auto]\r\nType=1\r\n");
  std::wstring unixPath = testing_support::wine::unixPathOf(file);
  ASSERT_FALSE(unixPath.empty());
  for (wchar_t& c : unixPath) c = c == L'/' ? L'\\' : c;
  const std::u16string spelled = u"\\\\?\\unix" + std::u16string(unixPath.begin(), unixPath.end());
  ASSERT_TRUE(Kelmor::mayBeOnAnotherComputer(spelled));
  ElsewhereAndRefused elsewhere(true);
  ASSERT_TRUE(passed(settings::saveKeepingOneTextWhole(*settings::platformFileSystemWith(elsewhere), spelled,
                                                       "[Auto]\r\nType=2\r\n")));
  ASSERT_TRUE(testing_support::makeHardLink(file, folder.file("other-name.ini")));
  {
    auto files = settings::platformFileSystemWith(elsewhere);
    auto opened = settings::SettingsFile::open(spelled, *files);
    ASSERT_TRUE(passed(opened));
    opened->writeInteger(u"Auto", u"Type", 3);
    ASSERT_TRUE(passed(opened->writeBack()));
  }
  EXPECT_EQ(readBytes(file), "[Auto]\r\nType=3\r\n\r\n");
  EXPECT_EQ(readBytes(folder.file("other-name.ini")), "[Auto]\r\nType=3\r\n\r\n");
  ASSERT_FALSE(elsewhere.steps.empty());
  std::set<std::string> kinds;
  for (const auto& [step, asTheUser] : elsewhere.steps) {
    EXPECT_TRUE(asTheUser) << step;
    kinds.insert(step);
  }
  for (const char* step : {"learn where it leads", "walk the links", "open the folder", "judge the folder", "look",
                           "judge the file", "read", "stamp", "create", "copy security", "mark for removal", "rename",
                           "open in place", "read own", "remove own", "list"}) {
    EXPECT_EQ(kinds.count(step), 1u) << step << " was never made";
  }
  // No token of the user's: refused, naming the folder, and nothing made.
  ElsewhereAndRefused noUser(true, false);
  const std::string before = readBytes(file);
  const Outcome<> refused =
      settings::saveKeepingOneTextWhole(*settings::platformFileSystemWith(noUser), spelled, "[Auto]\r\nType=4\r\n");
  ASSERT_FALSE(refused);
  const std::u16string folderShown = spelled.substr(4, spelled.size() - 4 - std::u16string(u"\\Tolvane.ini").size());
  EXPECT_EQ(refused.error().message(), u"ファイル \"" + folderShown + u"\\Tolvane.ini\" に書き込めません。 フォルダー \"" +
                                           folderShown + u"\" はほかのコンピューターにあり、ユーザー本人として開けないため、開きません。");
  const auto read = settings::SettingsFile::open(spelled, *settings::platformFileSystemWith(noUser));
  EXPECT_TRUE(failed(read));
  EXPECT_TRUE(noUser.steps.empty());
  EXPECT_EQ(readBytes(file), before);
}

// Says that one name on the way is a link (which Wine never shows), gives
// the user's token (or none), and notes each step and whether it was made
// as the user.
class LinkOnTheWay final : public settings::FileSystemSeam, public Kelmor::LinkJudge {
 public:
  LinkOnTheWay(std::wstring name, bool withUserToken)
      : name_(std::move(name)), user_(withUserToken ? standInUserToken() : Kelmor::UniqueToken()) {}
  bool isLink(std::wstring_view name, bool said) const override { return said || name == name_; }
  std::optional<void*> userToken() override { return user_.get(); }
  void stepMade(const char* step) override { steps.push_back({step, testing_support::threadIsAs(user_.get())}); }
  std::vector<std::pair<std::string, bool>> steps;  // each step, and whether made as the user

 private:
  std::wstring name_;
  Kelmor::UniqueToken user_;
};

// A link on the way to the settings file (the folder it is in, or the
// file's own name), found by opening the path one name at a time as
// itself, is gone through as the user alone: the process's only step is
// the open that stopped there, and from then on every step, the save's and
// the read's, is made as the user. Where no token of the user's can be
// had, the error names the folder and nothing is made or changed.
TEST(LinkOnTheWay, IsGoneThroughAsTheUserAlone) {
  const TempFolder folder("link-on-the-way");
  const fs::path file = folder.file("Tolvane.ini");
  const std::wstring links[] = {folder.path().filename().wstring(), L"Tolvane.ini"};
  for (const std::wstring& link : links) {
    SCOPED_TRACE(std::string(link.begin(), link.end()));
    writeBytes(file, "[Auto]\r\nType=1\r\n");
    LinkOnTheWay seam(link, true);
    ASSERT_TRUE(passed(settings::saveKeepingOneTextWhole(*settings::platformFileSystemWith(seam, seam), file.u16string(),
                                                         "[Auto]\r\nType=2\r\n")));
    const auto read = settings::SettingsFile::open(file.u16string(), *settings::platformFileSystemWith(seam, seam));
    ASSERT_TRUE(passed(read));
    EXPECT_EQ(read->readInteger(u"Auto", u"Type", 0), 2);
    EXPECT_EQ(readBytes(file), "[Auto]\r\nType=2\r\n");
    ASSERT_GE(seam.steps.size(), 3u);
    std::vector<std::pair<std::string, bool>> expectedFirst{{"learn where it leads", false}};
    // The folder's own name stops the open of the file too; the file's name
    // only that one.
    expectedFirst.emplace_back("learn where it leads", true);
    EXPECT_EQ(std::vector(seam.steps.begin(), seam.steps.begin() + 2), expectedFirst);
    int asTheProcess = 0;
    for (const auto& [step, asTheUser] : seam.steps) asTheProcess += asTheUser ? 0 : 1;
    // The save's stopped open and the read's.
    EXPECT_EQ(asTheProcess, 2);

    LinkOnTheWay noUser(link, false);
    const Outcome<> refused = settings::saveKeepingOneTextWhole(*settings::platformFileSystemWith(noUser, noUser),
                                                                file.u16string(), "[Auto]\r\nType=3\r\n");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), u"ファイル \"" + file.u16string() + u"\" に書き込めません。 フォルダー \"" +
                                             folder.path().u16string() +
                                             u"\" はほかのコンピューターにあり、ユーザー本人として開けないため、開きません。");
    EXPECT_EQ(noUser.steps, (std::vector<std::pair<std::string, bool>>{{"learn where it leads", false}}));
    EXPECT_TRUE(
        failed(settings::SettingsFile::open(file.u16string(), *settings::platformFileSystemWith(noUser, noUser))));
    EXPECT_EQ(readBytes(file), "[Auto]\r\nType=2\r\n");
    EXPECT_EQ(testing_support::namesIn(folder.path()), std::vector<std::string>{"Tolvane.ini"});
  }
}

// A name with a colon would be a stream of another file (x.dat:s), which a
// folder's check of the right to add a file does not cover: refused at
// each place a name reaches the layer (the settings path, a step in the
// folder), and nothing is made.
TEST(StreamNames, ANameWithAColonIsRefusedAndNothingIsMade) {
  const TempFolder folder("stream-names");
  writeBytes(folder.file("x.dat"), "the user's");
  const std::u16string stream = folder.file("x.dat").u16string() + u":s";
  EXPECT_TRUE(failed(settings::SettingsFile::open(stream)));
  EXPECT_TRUE(failed(settings::saveKeepingOneTextWhole(settings::platformFileSystem(), stream, "[Auto]\r\n")));
  auto place = settings::platformFileSystem().findToRead(folder.file("x.dat").u16string());
  ASSERT_TRUE(passed(place) && *place);
  settings::Folder& opened = *(*place)->folder;
  EXPECT_TRUE(failed(opened.read(u"x.dat:s")));
  EXPECT_TRUE(failed(opened.openInPlace(u"x.dat:s")));
  EXPECT_TRUE(failed(opened.createTemporary(u"x.dat:s", 0)));
  EXPECT_TRUE(failed(opened.readOwn(u"x.dat:s", 100)));
  EXPECT_EQ(readBytes(folder.file("x.dat")), "the user's");
  EXPECT_EQ(testing_support::namesIn(folder.path()), std::vector<std::string>{"x.dat"});
}

TEST(RemoteFolder, TheServerJudgesTheUserAndTheFileTakesItsNameByTheFullPath) {
  const TempFolder folder("remote");
  const fs::path file = folder.file("Tolvane.ini");
  writeBytes(file, "[Auto]\r\nType=1\r\n");
  ElsewhereAndRefused elsewhere(true);
  EXPECT_TRUE(passed(settings::saveKeepingOneTextWhole(*settings::platformFileSystemWith(elsewhere),
                                                       file.u16string(), "[Auto]\r\nType=2\r\n")));
  EXPECT_EQ(readBytes(file), "[Auto]\r\nType=2\r\n");
  EXPECT_EQ(elsewhere.renamed, u"Tolvane.ini");
  EXPECT_EQ(elsewhere.renamedByFullPath, std::optional<bool>(true));
  // Here the program's own check judges, and the same user is refused.
  ElsewhereAndRefused here(false);
  EXPECT_TRUE(failed(settings::saveKeepingOneTextWhole(*settings::platformFileSystemWith(here), file.u16string(),
                                                        "[Auto]\r\nType=3\r\n")));
  EXPECT_EQ(readBytes(file), "[Auto]\r\nType=2\r\n");
  EXPECT_EQ(here.renamedByFullPath, std::nullopt);
}

// Another program's opportunistic lock on the settings file being broken,
// which Wine never has: the seam answers so for the opens of the read, as
// many times as told.
class OplockBeingBroken final : public settings::FileSystemSeam {
 public:
  explicit OplockBeingBroken(int times) : left_(times) {}
  void stepMade(const char* step) override { reading_ = std::strcmp(step, "read") == 0; }
  long openAnswered(long status) override {
    if (!reading_ || status < 0 || left_ == 0) return status;
    --left_;
    ++answered;
    return Kelmor::kOplockBreakInProgress;
  }
  int answered = 0;

 private:
  int left_;
  bool reading_ = false;
};

// An open that completes while the lock is broken counts as the file held:
// the read tries again within its patience and reads the file once the
// lock is gone; where it stays, the read ends in the error of a file in use
// (the box a start or a save then shows), the file as it was.
TEST(OplockBreak, AnOpenWhileALockIsBrokenIsWaitedForWithinThePatience) {
  const TempFolder folder("oplock");
  const fs::path file = folder.file("Tolvane.ini");
  writeBytes(file, "[Auto]\r\nType=1\r\n");
  OplockBeingBroken briefly(3);
  {
    auto files = settings::platformFileSystemWith(briefly);
    auto opened = settings::SettingsFile::open(file.u16string(), *files);
    ASSERT_TRUE(passed(opened));
    EXPECT_EQ(opened->readInteger(u"Auto", u"Type", 0), 1);
  }
  EXPECT_EQ(briefly.answered, 3);
  OplockBeingBroken always(1 << 30);
  auto files = settings::platformFileSystemWith(always);
  const auto refused = settings::SettingsFile::open(file.u16string(), *files);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().busy());
  // Tried with growing waits over about two seconds: 20, 40, ... 400 ms.
  EXPECT_GE(always.answered, 8);
  EXPECT_LE(always.answered, 12);
  const std::u16string named = u"ファイル \"" + file.u16string() + u"\" を開けません。 ";
  EXPECT_EQ(refused.error().message().substr(0, named.size()), named);
  EXPECT_EQ(readBytes(file), "[Auto]\r\nType=1\r\n");
}

// A rename that waits on the system without end (another program's
// opportunistic lock on the file it replaces, never let go): the seam's
// renaming blocks in a synchronous read of a pipe nobody writes to, as many
// times as told.
class RenameThatHangs final : public settings::FileSystemSeam {
 public:
  explicit RenameThatHangs(int times) : left_(times) {}
  void renaming(const std::u16string&, bool) override {
    if (left_ == 0) return;
    --left_;
    ++hung;
    never_.wait();
  }
  int hung = 0;

 private:
  int left_;
  testing_support::NeverAnswered never_;
};

// Such a step is cancelled, by a watcher on another thread as the window's
// timer is, once it has waited the whole patience, and counts as busy with
// the patience used up: the save ends as one of a file in use (the busy
// box) after about the patience, once tried, the old text whole and nothing
// beside it.
TEST(StepBound, ARenameThatNeverReturnsIsCancelledWithinThePatience) {
  const TempFolder folder("rename-hangs");
  const fs::path file = folder.file("Tolvane.ini");
  writeBytes(file, "[Auto]\r\nType=1\r\n");
  RenameThatHangs seam(1000);
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    while (!done) {
      Kelmor::CancelLateSteps();
      Sleep(50);
    }
  });
  const ULONGLONG began = GetTickCount64();
  const Outcome<> saved =
      settings::saveKeepingOneTextWhole(*settings::platformFileSystemWith(seam), file.u16string(), "[Auto]\r\nType=2\r\n");
  const ULONGLONG took = GetTickCount64() - began;
  done = true;
  watcher.join();
  EXPECT_GE(took, 1900u);
  // The patience, with room for a slow machine: never the rename's own end.
  EXPECT_LT(took, 10000u);
  ASSERT_FALSE(saved.has_value());
  EXPECT_TRUE(saved.error().busy());
  EXPECT_EQ(seam.hung, 1);
  EXPECT_EQ(readBytes(file), "[Auto]\r\nType=1\r\n");
  EXPECT_EQ(testing_support::namesIn(folder.path()), std::vector<std::string>{"Tolvane.ini"});
}

// The reparse data of a symbolic link, as FSCTL_GET_REPARSE_POINT gives it.
std::string symbolicLinkData(const std::u16string& substitute, bool relative, DWORD tag = IO_REPARSE_TAG_SYMLINK) {
  std::string data(20, '\0');
  const auto word = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int index = 0; index < bytes; ++index) data[at + index] = static_cast<char>((value >> (8 * index)) & 0xFF);
  };
  const auto length = static_cast<std::uint32_t>(substitute.size() * 2);
  word(0, tag, 4);
  word(4, 12 + length * 2, 2);
  word(8, 0, 2);           // substitute name at the start of the path buffer
  word(10, length, 2);
  word(12, length, 2);     // the print name after it (the same text)
  word(14, length, 2);
  word(16, relative ? 1 : 0, 4);
  for (int copy = 0; copy < 2; ++copy) data.append(reinterpret_cast<const char*>(substitute.data()), length);
  return data;
}

TEST(SymbolicLinkData, ALinkThatLeadsNowhereYetLeadsToAFullPath) {
  const std::u16string folder = u"\\\\?\\C:\\Users\\u\\AppData\\Roaming\\Kelmor Project\\Tol";
  struct Row {
    std::u16string substitute;
    bool relative;
    std::optional<std::u16string> leadsTo;
  };
  const Row rows[] = {
      {u"\\??\\D:\\Synced\\later.ini", false, u"\\\\?\\D:\\Synced\\later.ini"},
      {u"\\??\\UNC\\server\\share\\later.ini", false, u"\\\\?\\UNC\\server\\share\\later.ini"},
      {u"later.ini", true, folder + u"\\later.ini"},
      {u"..\\..\\Synced\\.\\later.ini", true, u"\\\\?\\C:\\Users\\u\\AppData\\Roaming\\Synced\\later.ini"},
      {u"..\\..\\..\\..\\..\\..\\..\\..\\later.ini", true, u"\\\\?\\C:\\later.ini"},
      // A relative target from the drive's root, and one with no native prefix: none the program knows.
      {u"\\later.ini", true, std::nullopt},
      {u"D:\\Synced\\later.ini", false, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(settings::utf16ToUtf8(row.substitute));
    EXPECT_EQ(settings::symbolicLinkTargetIn(symbolicLinkData(row.substitute, row.relative), folder), row.leadsTo);
  }
  // Not a symbolic link (a junction), and data cut short.
  EXPECT_EQ(settings::symbolicLinkTargetIn(symbolicLinkData(u"\\??\\D:\\x", false, IO_REPARSE_TAG_MOUNT_POINT), folder),
            std::nullopt);
  const std::string whole = symbolicLinkData(u"\\??\\D:\\Synced\\later.ini", false);
  EXPECT_EQ(settings::symbolicLinkTargetIn(whole.substr(0, 30), folder), std::nullopt);
  EXPECT_EQ(settings::symbolicLinkTargetIn(whole.substr(0, 10), folder), std::nullopt);
}

}  // namespace
