// The save of the settings file: at every step of every way it can go, a
// failure leaves every name of the file with the old text whole and nothing
// of the save's beside it.
#include "settings/disk/ChangeRecord.h"
#include "settings/disk/FileSystem.h"
#include "FailingFileSystem.h"
#include "TestFiles.h"
#include "settings/SettingsFile.h"
#include "settings/disk/WholeTextSave.h"
#include "settings/disk/SettingsError.h"
#include "TestOutcome.h"
#include "TestText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <numeric>
#include <vector>

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using settings::Outcome;
using settings::SettingsError;
using std::chrono::milliseconds;
using testing_support::FailingFileSystem;
using testing_support::failed;
using testing_support::passed;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

const std::string& kOld = testing_support::kOldSettingsText;
// Longer than the old text, so that a change in place lengthens the file.
const std::string kNew = "[Auto]\r\nType=2\r\nDescription=" + std::string(10000, 'n') + "\r\n\r\n";

std::u16string unwritable(const std::u16string& path) {
  return u"ファイル \"" + path + u"\" に書き込めません。";
}

using Step = FailingFileSystem::Step;

// Every name in the two folders and what it holds: a file's bytes (a long
// text by its length and hash, to keep a failure's message short), or where
// a link leads.
using Snapshot = std::map<std::string, std::string>;

std::string held(const std::string& bytes) {
  if (bytes.size() <= 100) return bytes;
  return "<" + std::to_string(bytes.size()) + " bytes, hash " +
         std::to_string(std::hash<std::string>{}(bytes)) + ">";
}

// The settings file's names, laid out one way a user may have them: the file
// itself in one folder, what links lead to in another.
class Layout {
 public:
  explicit Layout(const std::string& name)
      : here_(name + "-here"), elsewhere_(name + "-elsewhere") {}

  fs::path file() const { return here_.file("Tolvane.ini"); }
  std::u16string path() const { return file().u16string(); }
  fs::path here(const std::string& name) const { return here_.file(name); }
  fs::path elsewhere(const std::string& name) const { return elsewhere_.file(name); }

  Snapshot snapshot() const {
    Snapshot names;
    for (const auto& [label, folder] : {std::pair{"here/", &here_}, std::pair{"elsewhere/", &elsewhere_}}) {
      for (const fs::directory_entry& entry : fs::directory_iterator(folder->path())) {
        const std::string key = label + entry.path().filename().string();
        names[key] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                                        : held(readBytes(entry.path()));
      }
    }
    return names;
  }

 private:
  TempFolder here_;
  TempFolder elsewhere_;
};

bool tryToLink(const fs::path& target, const fs::path& link) {
  std::error_code error;
  fs::create_symlink(target, link, error);
  return !error;
}

struct Branch {
  const char* name;
  // Lays the names out with the old text; false where this system cannot.
  bool (*make)(const Layout&);
  // The names that show the text: after a save they hold the new one.
  std::vector<std::string> namesOfTheText;
  bool inPlace;
};

const Branch kBranches[] = {
    {"PlainFile",
     [](const Layout& at) {
       writeBytes(at.file(), kOld);
       return true;
     },
     {"here/Tolvane.ini"}, false},
    {"SymbolicLink",
     [](const Layout& at) {
       writeBytes(at.elsewhere("synced.ini"), kOld);
       return tryToLink(at.elsewhere("synced.ini"), at.file());
     },
     {"elsewhere/synced.ini"}, false},
    {"LinkChain",
     [](const Layout& at) {
       writeBytes(at.elsewhere("synced.ini"), kOld);
       return tryToLink(at.elsewhere("synced.ini"), at.elsewhere("middle.ini")) &&
              tryToLink(at.elsewhere("middle.ini"), at.file());
     },
     {"elsewhere/synced.ini"}, false},
    {"DanglingLink",
     [](const Layout& at) { return tryToLink(at.elsewhere("later.ini"), at.file()); },
     {"elsewhere/later.ini"}, false},
    {"HardLink",
     [](const Layout& at) {
       writeBytes(at.file(), kOld);
       std::error_code error;
       fs::create_hard_link(at.file(), at.here("other-name.ini"), error);
       return !error;
     },
     {"here/Tolvane.ini", "here/other-name.ini"}, true},
};

void PrintTo(const Branch& branch, std::ostream* out) { *out << branch.name; }

const Step kReplaceSteps[] = {Step::FindTarget, Step::CreateTemporary, Step::WriteTemporary,
                              Step::FlushTemporary, Step::Replace};
const Step kInPlaceSteps[] = {Step::FindTarget,  Step::OpenInPlace, Step::ReadInPlace,  Step::CreateRecord,
                              Step::WriteRecord, Step::FlushRecord, Step::NameRecord,   Step::Lengthen,
                              Step::Overwrite,   Step::SetLength,   Step::FlushInPlace, Step::RemoveRecord};

std::vector<Step> stepsOf(const Branch& branch) {
  return branch.inPlace ? std::vector<Step>(std::begin(kInPlaceSteps), std::end(kInPlaceSteps))
                        : std::vector<Step>(std::begin(kReplaceSteps), std::end(kReplaceSteps));
}

// The steps after which the file's own bytes have begun to change.
bool changesBegun(Step step) {
  return step == Step::Overwrite || step == Step::SetLength || step == Step::FlushInPlace;
}

Outcome<> save(settings::FileSystem& files, const Layout& at, const std::string& bytes) {
  return settings::saveKeepingOneTextWhole(files, at.path(), bytes);
}

// What the file held before the save: nothing, where a link led nowhere.
std::string oldTextOf(const Branch& branch) {
  return branch.name == std::string_view("DanglingLink") ? std::string() : kOld;
}

// What the next start does before it reads, then what it reads.
std::string nextStartReads(const Layout& at) {
  settings::FileSystem& files = settings::platformFileSystem();
  EXPECT_TRUE(passed(settings::finishInterruptedChange(files, at.path())));
  const auto place = files.findToRead(at.path());
  EXPECT_TRUE(passed(place));
  if (!place.has_value() || !place->has_value()) return {};
  const auto read = (*place)->folder->read((*place)->name);
  EXPECT_TRUE(passed(read));
  return read.has_value() && read->has_value() ? (*read)->bytes : std::string();
}

// The one name the snapshot after has that the one before had not.
std::string addedName(const Snapshot& before, const Snapshot& after) {
  std::string added;
  for (const auto& [name, bytes] : after) {
    if (!before.count(name)) added = name;
  }
  return added;
}

class EachBranch : public ::testing::TestWithParam<Branch> {};

TEST_P(EachBranch, ASaveGivesEveryNameTheNewTextAndLeavesNothingBeside) {
  const Layout at(std::string("save-") + GetParam().name);
  if (!GetParam().make(at)) GTEST_SKIP() << "no such link can be made here";
  Snapshot expected = at.snapshot();
  for (const std::string& name : GetParam().namesOfTheText) expected[name] = held(kNew);
  FailingFileSystem files;
  EXPECT_TRUE(passed(save(files, at, kNew)));
  EXPECT_EQ(at.snapshot(), expected);
  // And back to a shorter text, which a change in place must cut to length.
  for (const std::string& name : GetParam().namesOfTheText) expected[name] = held(kOld);
  EXPECT_TRUE(passed(save(files, at, kOld)));
  EXPECT_EQ(at.snapshot(), expected);
}

TEST_P(EachBranch, AFailureAtAnyStepLeavesEveryNameAsItWas) {
  const Branch& branch = GetParam();
  for (const Step step : stepsOf(branch)) {
    SCOPED_TRACE("failing step " + std::to_string(static_cast<int>(step)));
    const Layout at(std::string("fail-") + branch.name);
    if (!branch.make(at)) GTEST_SKIP() << "no such link can be made here";
    const Snapshot before = at.snapshot();
    FailingFileSystem files(step);
    if (step == Step::RemoveRecord) {
      // Saved; the record left behind proves itself and asks for what the
      // file holds already, and the next start removes it.
      EXPECT_TRUE(passed(save(files, at, kNew)));
      EXPECT_EQ(nextStartReads(at), kNew);
      Snapshot expected = before;
      for (const std::string& name : branch.namesOfTheText) expected[name] = held(kNew);
      EXPECT_EQ(at.snapshot(), expected);
      continue;
    }
    const Outcome<> saved = save(files, at, kNew);
    ASSERT_FALSE(saved);
    const std::u16string message = saved.error().message();
    Snapshot after = at.snapshot();
    if (!changesBegun(step)) {
      // The settings file the user knows, never the temporary one.
      EXPECT_EQ(message, unwritable(at.path()) + u" the injected cause");
      EXPECT_EQ(after, before);
      EXPECT_EQ(held(nextStartReads(at)), held(oldTextOf(branch)));
      continue;
    }
    // The old text is back and the new one kept beside it, where the
    // message says.
    const std::string copy = addedName(before, after);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(after[copy], held(kNew));
    const std::u16string copyName = fs::path(copy).filename().u16string();
    EXPECT_EQ(copyName.substr(0, 12), u"Tolvane.ini.");
    const std::u16string named = unwritable(at.path()) + u" the injected cause ";
    EXPECT_EQ(message.substr(0, named.size()), named);
    EXPECT_NE(message.find(u" 元の内容に戻しました。新しい内容は \""), std::u16string::npos);
    EXPECT_NE(message.find(copyName + u"\" に残してあります。"), std::u16string::npos);
    after.erase(copy);
    EXPECT_EQ(after, before);
    // The next save takes the copy away with it.
    EXPECT_TRUE(passed(save(settings::platformFileSystem(), at, kOld)));
    EXPECT_EQ(at.snapshot(), before);
  }
}

#ifndef _WIN32
// Ends a save at the step as a kill would, in a child process: what the
// child left is what the next start finds.
void killedAt(const Layout& at, Step step, const std::string& bytes) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FailingFileSystem files(step, false, FailingFileSystem::Then::Kill);
    (void)save(files, at, bytes);
    std::_Exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), FailingFileSystem::kKilled) << "the save never came to the step";
}

// Killed at any step, the save leaves what the next start makes whole: it
// reads the old text or the new one, never a mixture, and nothing of the
// save's is left beside the file after it.
TEST_P(EachBranch, AKillAtAnyStepLeavesTheNextStartOneTextWholeAndNothingBeside) {
  const Branch& branch = GetParam();
  for (const Step step : stepsOf(branch)) {
    SCOPED_TRACE("killed at step " + std::to_string(static_cast<int>(step)));
    const Layout at(std::string("kill-") + branch.name);
    if (!branch.make(at)) GTEST_SKIP() << "no such link can be made here";
    const Snapshot before = at.snapshot();
    killedAt(at, step, kNew);
    const std::string read = nextStartReads(at);
    // From the moment the record has its name, the next start finishes the
    // change.
    const bool finished = step >= Step::Lengthen && step != Step::None;
    EXPECT_EQ(held(read), held(finished ? kNew : oldTextOf(branch)));
    Snapshot expected = before;
    if (finished) {
      for (const std::string& name : branch.namesOfTheText) expected[name] = held(kNew);
    }
    EXPECT_EQ(at.snapshot(), expected);
  }
}

// Killed after the change was written whole but before its record went
// (or the record could not be removed): what another program writes then
// is what the next start keeps, and the record goes.
TEST(WholeTextSave, ARecordThatOutlivedItsChangeLeavesALaterEditAlone) {
  const Layout at("outlived");
  writeBytes(at.file(), kOld);
  ASSERT_TRUE(testing_support::makeHardLink(at.file(), at.here("other-name.ini")));
  killedAt(at, Step::RemoveRecord, kNew);
  ASSERT_EQ(at.snapshot().count("here/Tolvane.ini.tolvane-change"), 1u);
  const std::string later = "[Auto]\r\nType=7\r\nDescription=old\r\n\r\n";
  writeBytes(at.file(), later);
  EXPECT_EQ(nextStartReads(at), later);
  EXPECT_EQ(at.snapshot(), (Snapshot{{"here/Tolvane.ini", later}, {"here/other-name.ini", later}}));
}
#endif

INSTANTIATE_TEST_SUITE_P(Branches, EachBranch, ::testing::ValuesIn(kBranches),
                         [](const auto& param) { return std::string(param.param.name); });

const Branch& branchNamed(std::string_view name) {
  for (const Branch& branch : kBranches) {
    if (branch.name == name) return branch;
  }
  throw std::logic_error("no such branch");
}

TEST(WholeTextSave, AChangeInPlaceThatCannotBeUndoneSaysSoAndTheNextStartFinishesIt) {
  const Layout at("cannot-undo");
  if (!branchNamed("HardLink").make(at)) GTEST_SKIP() << "no hard link can be made here";
  FailingFileSystem files(Step::Overwrite, true);
  const Outcome<> saved = save(files, at, kNew);
  ASSERT_FALSE(saved);
  const std::u16string& message = saved.error().message();
  EXPECT_NE(message.find(u" 元の内容に戻せませんでした。新しい内容は \""), std::u16string::npos);
  Snapshot after = at.snapshot();
  ASSERT_EQ(after.count("here/Tolvane.ini.tolvane-change"), 1u);
  after.erase("here/Tolvane.ini.tolvane-change");
  const std::string copy = addedName(Snapshot{{"here/Tolvane.ini", ""}, {"here/other-name.ini", ""}}, after);
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(after[copy], held(kNew));
  EXPECT_NE(message.find(fs::path(copy).filename().u16string()), std::u16string::npos);
  // Half the new text over the old: the record makes it the new one.
  EXPECT_EQ(held(nextStartReads(at)), held(kNew));
  EXPECT_EQ(held(readBytes(at.here("other-name.ini"))), held(kNew));
  EXPECT_EQ(at.snapshot().count("here/Tolvane.ini.tolvane-change"), 0u);
}

// Where no copy can be kept (every name the user's), the save still says
// what happened, having tried each name it draws once: sixteen for the one
// file, not sixteen for each of sixteen copies.
TEST(WholeTextSave, ACopyThatCannotBeKeptTriesSixteenNamesInAll) {
  const Layout at("no-copy");
  if (!branchNamed("HardLink").make(at)) GTEST_SKIP() << "no hard link can be made here";
  FailingFileSystem files(Step::Overwrite, true);
  files.userTakesEveryCopyName = true;
  const Outcome<> saved = save(files, at, kNew);
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().message().find(u" 元の内容に戻せませんでした。"), std::u16string::npos);
  EXPECT_EQ(files.copyNamesTried, 16);
}

struct BusyCase {
  const char* branch;
  int refusals;
  bool saved;
};

class WhileBusy : public ::testing::TestWithParam<BusyCase> {};

// Someone holding the file open for a moment is waited out with growing
// pauses; someone holding it longer ends the save after about two seconds.
TEST_P(WhileBusy, TheSaveWaitsAboutTwoSecondsAtMost) {
  const BusyCase& row = GetParam();
  const Layout at(std::string("busy-") + row.branch + std::to_string(row.refusals));
  ASSERT_TRUE(branchNamed(row.branch).make(at));
  const Snapshot before = at.snapshot();
  FailingFileSystem files;
  files.busyRefusals = row.refusals;
  const Outcome<> saved = save(files, at, kNew);
  EXPECT_EQ(static_cast<bool>(saved), row.saved);
  if (!saved) {
    EXPECT_EQ(saved.error().message(), unwritable(at.path()) + u" the injected cause");
  }
  const milliseconds waited = std::accumulate(files.pauses.begin(), files.pauses.end(), milliseconds{0});
  if (row.saved) {
    EXPECT_EQ(files.pauses, (std::vector<milliseconds>{milliseconds{20}, milliseconds{40}, milliseconds{80}}));
    EXPECT_EQ(readBytes(at.file()), kNew);
  } else {
    EXPECT_GE(waited, milliseconds{2000});
    EXPECT_LE(waited, milliseconds{2500});
    for (const milliseconds pause : files.pauses) EXPECT_LE(pause, milliseconds{400});
    EXPECT_EQ(at.snapshot(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Refusals, WhileBusy,
                         ::testing::Values(BusyCase{"PlainFile", 3, true}, BusyCase{"PlainFile", 1000, false},
                                           BusyCase{"HardLink", 3, true}, BusyCase{"HardLink", 1000, false}),
                         [](const auto& param) {
                           return std::string(param.param.branch) + (param.param.saved ? "Brief" : "Lasting");
                         });

// A save by the real file system that must be refused: the message names
// the settings file, then gives the system's text for the cause.
void expectRefusedSave(const Layout& at) {
  const Outcome<> saved = save(settings::platformFileSystem(), at, kNew);
  ASSERT_FALSE(saved);
  const std::u16string named = unwritable(at.path()) + u" ";
  EXPECT_EQ(saved.error().message().substr(0, named.size()), named);
  EXPECT_GT(saved.error().message().size(), named.size() + 2);
}

class ReadOnly : public ::testing::TestWithParam<Branch> {};

// Whoever made the file read-only asked for it to stay as it is; the
// program refuses for itself, since root (and Wine as root) may write it.
TEST_P(ReadOnly, TheFileIsRefusedAndLeftAsItIs) {
  const Layout at(std::string("read-only-") + GetParam().name);
  if (!GetParam().make(at)) GTEST_SKIP() << "no such link can be made here";
  const fs::path target = fs::canonical(at.file());
  fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const fs::perms permissions = fs::status(target).permissions();
  const Snapshot before = at.snapshot();
  expectRefusedSave(at);
  EXPECT_EQ(at.snapshot(), before);
  EXPECT_EQ(fs::status(target).permissions(), permissions);
  fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
}

INSTANTIATE_TEST_SUITE_P(Branches, ReadOnly,
                         ::testing::Values(branchNamed("PlainFile"), branchNamed("SymbolicLink"),
                                           branchNamed("HardLink")),
                         [](const auto& param) { return std::string(param.param.name); });

struct UnfollowableCase {
  const char* name;
  const char* leadsTo;  // from the link at Tolvane.ini, in the other folder
};

class Unfollowable : public ::testing::TestWithParam<UnfollowableCase> {};

// Only "no such file" means there is no file yet: a link that cannot be
// followed is no reason to put a plain file in its place.
TEST_P(Unfollowable, ALinkThatCannotBeFollowedIsLeftAsItIs) {
  const Layout at(std::string("unfollowable-") + GetParam().name);
  if (!tryToLink(at.elsewhere(GetParam().leadsTo), at.file())) GTEST_SKIP() << "no link can be made here";
  if (std::string_view(GetParam().name) == "Loop") {
    ASSERT_TRUE(tryToLink(at.file(), at.elsewhere("loop.ini")));
  }
  const Snapshot before = at.snapshot();
  expectRefusedSave(at);
  EXPECT_EQ(at.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Links, Unfollowable,
                         ::testing::Values(UnfollowableCase{"Loop", "loop.ini"},
                                           UnfollowableCase{"MissingFolder", "missing/later.ini"}),
                         [](const auto& param) { return std::string(param.param.name); });

// A user's own file of the name a careless save would take for its
// temporary one is never touched, on success or failure.
TEST(WholeTextSave, FilesOfTheUsersBesideTheSettingsFileAreNeverTouched) {
  const Layout at("users-files");
  writeBytes(at.file(), kOld);
  writeBytes(at.here("Tolvane.ini.tmp"), "the user's");
  FailingFileSystem failing(Step::Replace);
  EXPECT_TRUE(failed(save(failing, at, kNew)));
  EXPECT_EQ(at.snapshot(), (Snapshot{{"here/Tolvane.ini", kOld}, {"here/Tolvane.ini.tmp", "the user's"}}));
  // A name the save picked is taken just before it makes its file: it picks another.
  FailingFileSystem files;
  files.userTakesFirstName = true;
  EXPECT_TRUE(passed(save(files, at, kNew)));
  ASSERT_FALSE(files.takenName.empty());
  const std::string taken = "here/" + fs::path(files.takenName).filename().string();
  EXPECT_EQ(at.snapshot(), (Snapshot{{"here/Tolvane.ini", held(kNew)},
                                     {"here/Tolvane.ini.tmp", "the user's"},
                                     {taken, "the user's"}}));
}

// Temporary files and copies of earlier saves are of one form only; the
// next save removes those, and nothing of any other name.
TEST(WholeTextSave, WhatEarlierSavesLeftIsRemovedAndNothingElse) {
  const Layout at("leftovers");
  writeBytes(at.file(), kOld);
  const std::vector<std::string> users = {"Tolvane.ini.tmp",     "Tolvane.ini.bak",    "Tolvane.ini~",
                                          "Tolvane.tmp",         "Tolvane.ini.new",    "Tolvane.ini.0123456.tmp",
                                          "Tolvane.ini.0123456G.tmp", "Tolvane.ini.0123abcd.tmp.bak"};
  for (const std::string& name : users) writeBytes(at.here(name), "the user's");
  writeBytes(at.here("Tolvane.ini.0123abcd.tmp"), kNew);
  writeBytes(at.here("Tolvane.ini.ffffffff.tmp"), "");
  EXPECT_TRUE(passed(save(settings::platformFileSystem(), at, kNew)));
  Snapshot expected{{"here/Tolvane.ini", held(kNew)}};
  for (const std::string& name : users) expected["here/" + name] = "the user's";
  EXPECT_EQ(at.snapshot(), expected);
}

class ChangedMeanwhile : public ::testing::TestWithParam<const char*> {};

// Another program writes the file after it was read for the save: what it
// wrote stays, with the save's two values in it.
TEST_P(ChangedMeanwhile, WhatAnotherProgramWroteStays) {
  const Layout at(std::string("changed-") + GetParam());
  ASSERT_TRUE(branchNamed(GetParam()).make(at));
  FailingFileSystem files;
  auto file = settings::SettingsFile::open(at.path(), files);
  ASSERT_TRUE(passed(file));
  file->writeInteger(u"Auto", u"Type", 2);
  file->writeString(u"Auto", u"Description", u"new");
  // The in-place save reads the file again anyway; the other one finds the change.
  writeBytes(at.file(), kOld + "[Sync]\r\nBy=another\r\n\r\n");
  files.anotherProgramAppends = "[Later]\r\nWhen=meanwhile\r\n\r\n";
  EXPECT_TRUE(passed(file->writeBack()));
  const std::string expected = std::string("[Auto]\r\nType=2\r\nDescription=new\r\n\r\n[Sync]\r\nBy=another\r\n\r\n") +
                               (GetParam() == std::string_view("PlainFile") ? "[Later]\r\nWhen=meanwhile\r\n\r\n" : "");
  EXPECT_EQ(readBytes(at.file()), expected);
  EXPECT_EQ(at.snapshot().size(), GetParam() == std::string_view("PlainFile") ? 1u : 2u);
  // The object stands for the text it saved now, not the one it first read.
  EXPECT_EQ(file->readString(u"Sync", u"By", u""), u"another");
  EXPECT_EQ(file->readString(u"Auto", u"Description", u""), u"new");
}

INSTANTIATE_TEST_SUITE_P(Branches, ChangedMeanwhile, ::testing::Values("PlainFile", "HardLink"),
                         [](const auto& param) { return std::string(param.param); });

TEST(WholeTextSave, AFailedRereadLeavesTheFileAsItWas) {
  const Layout at("reread-fails");
  writeBytes(at.file(), kOld);
  FailingFileSystem files(Step::Reread);
  auto file = settings::SettingsFile::open(at.path(), files);
  ASSERT_TRUE(passed(file));
  file->writeInteger(u"Auto", u"Type", 2);
  files.anotherProgramAppends = "[Later]\r\n";
  EXPECT_TRUE(failed(file->writeBack()));
  EXPECT_EQ(at.snapshot(), (Snapshot{{"here/Tolvane.ini", kOld + "[Later]\r\n"}}));
}

// One patience for the whole read and save, not one for each of its steps:
// a file held briefly at the read and then for good at the save ends the
// Save button's work after about two seconds in all.
TEST(WholeTextSave, AReadAndItsSaveWaitAboutTwoSecondsInAll) {
  const Layout at("one-patience");
  writeBytes(at.file(), kOld);
  FailingFileSystem files;
  files.busyReads = 4;
  files.busyRefusals = 1000;
  auto file = settings::SettingsFile::open(at.path(), files);
  ASSERT_TRUE(passed(file));
  file->writeInteger(u"Auto", u"Type", 2);
  EXPECT_TRUE(failed(file->writeBack()));
  const milliseconds waited = std::accumulate(files.pauses.begin(), files.pauses.end(), milliseconds{0});
  EXPECT_GE(waited, milliseconds{2000});
  EXPECT_LE(waited, milliseconds{2500});
  EXPECT_EQ(at.snapshot(), (Snapshot{{"here/Tolvane.ini", kOld}}));
}

// A file larger than any settings file both programs can hold is refused
// before it is read, with the system's words for a file too large; nothing
// is changed. One of exactly the largest size is read.
TEST(WholeTextSave, AFileTooLargeIsRefusedUnreadAndLeftAsItIs) {
  const Layout at("too-large");
  writeBytes(at.file(), "");
  fs::resize_file(at.file(), settings::kLargestSettingsFile + 1);
  const auto file = settings::SettingsFile::open(at.path());
  ASSERT_FALSE(file);
  const std::u16string named = u"ファイル \"" + at.path() + u"\" を開けません。 ";
  EXPECT_EQ(file.error().message().substr(0, named.size()), named);
  EXPECT_EQ(file.error().cause(), testing_support::fileTooLargeCause());
  EXPECT_EQ(fs::file_size(at.file()), settings::kLargestSettingsFile + 1);
  fs::resize_file(at.file(), settings::kLargestSettingsFile);
  const auto largest = settings::SettingsFile::open(at.path());
  EXPECT_TRUE(passed(largest));
}

// A file of a size no memory holds is refused as too large before a byte
// of it is read, or room asked for it: never as one there is no memory for.
TEST(WholeTextSave, AFileLargerThanAnyMemoryIsRefusedUnread) {
  const Layout at("larger-than-memory");
  writeBytes(at.file(), "");
  // A terabyte and two gigabytes: more than either build's memory, in 32
  // bits as in 64.
  if (!testing_support::makeSparseFile(at.file(), (std::uint64_t{1} << 40) + (std::uint64_t{1} << 31))) {
    GTEST_SKIP() << "no file that large can be made here";
  }
  const auto file = settings::SettingsFile::open(at.path());
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().cause(), testing_support::fileTooLargeCause());
}

// Nor does a save make a file that large: it is refused, and the old text
// stays, under every name.
TEST(WholeTextSave, ATextTooLargeToReadBackIsNotSaved) {
  const std::string tooLarge(settings::kLargestSettingsFile + 1, 'x');
  for (const char* branch : {"PlainFile", "HardLink"}) {
    SCOPED_TRACE(branch);
    const Layout at(std::string("too-large-save-") + branch);
    ASSERT_TRUE(branchNamed(branch).make(at));
    const Snapshot before = at.snapshot();
    const Outcome<> saved = save(settings::platformFileSystem(), at, tooLarge);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message(), unwritable(at.path()) + u" " + testing_support::fileTooLargeCause());
    EXPECT_EQ(at.snapshot(), before);
  }
}

// A file within the size limit whose shape would cost a document more than
// it may build (here empty sections) is too large too: refused with the same
// words when read, and when another program made the file so since it was
// read, the save is refused and that file stays as it is.
TEST(WholeTextSave, AFileOfMoreSectionsThanADocumentTakesIsTooLarge) {
  std::string manySections;
  for (std::size_t i = 0; i <= settings::kMostSections; ++i) manySections += "[]\r\n";
  const Layout at("too-many-sections");
  writeBytes(at.file(), manySections);
  const auto refused = settings::SettingsFile::open(at.path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            u"ファイル \"" + at.path() + u"\" を開けません。 " + testing_support::fileTooLargeCause());
  EXPECT_EQ(readBytes(at.file()), manySections);

  writeBytes(at.file(), kOld);
  auto file = settings::SettingsFile::open(at.path());
  ASSERT_TRUE(passed(file));
  writeBytes(at.file(), manySections);
  file->writeInteger(u"Auto", u"Type", 2);
  const Outcome<> saved = file->writeBack();
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message(), unwritable(at.path()) + u" " + testing_support::fileTooLargeCause());
  EXPECT_EQ(at.snapshot(), (Snapshot{{"here/Tolvane.ini", held(manySections)}}));
}

// Something of the user's under the record's name (a folder, empty or not,
// a file that is no record of ours) is left as it is: a read and a save
// that need no change in place go on as if it were not there; a change in
// place, which needs the name, is refused, naming the settings file and
// what is in the way.
TEST(WholeTextSave, SomethingUnderTheRecordsNameStopsOnlyAChangeInPlace) {
  struct Row {
    const char* name;
    void (*make)(const fs::path& at);
    std::ptrdiff_t namesInside;  // of a folder
  };
  const Row rows[] = {
      {"an empty folder", [](const fs::path& at) { fs::create_directory(at); }, 0},
      {"a folder holding a file",
       [](const fs::path& at) {
         fs::create_directory(at);
         writeBytes(at / "inside", "the user's");
       },
       1},
      {"a file that is no record", [](const fs::path& at) { writeBytes(at, "Tolvane change\r\nnot a record"); }, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Layout at(std::string("in-the-way-") + std::to_string(&row - rows));
    const fs::path inTheWay = at.here("Tolvane.ini.tolvane-change");
    writeBytes(at.file(), kOld);
    row.make(inTheWay);
    const auto readWhat = [&] { return fs::is_directory(inTheWay) ? std::string("folder") : readBytes(inTheWay); };
    const std::string before = readWhat();
    auto file = settings::SettingsFile::open(at.path());
    ASSERT_TRUE(passed(file));
    EXPECT_EQ(file->readString(u"Auto", u"Description", u""), u"old");
    file->writeInteger(u"Auto", u"Type", 2);
    EXPECT_TRUE(passed(file->writeBack()));
    EXPECT_EQ(readBytes(at.file()), "[Auto]\r\nType=2\r\nDescription=old\r\n\r\n");

    writeBytes(at.file(), kOld);
    ASSERT_TRUE(testing_support::makeHardLink(at.file(), at.here("other-name.ini")));
    const Outcome<> inPlace = save(settings::platformFileSystem(), at, kNew);
    ASSERT_FALSE(inPlace);
    EXPECT_EQ(inPlace.error().message(), unwritable(at.path()) + u" 変更の記録に使う名前 \"" +
                                             inTheWay.u16string() + u"\" に、別のファイルかフォルダーがあります。");
    EXPECT_EQ(readBytes(at.file()), kOld);
    EXPECT_EQ(readBytes(at.here("other-name.ini")), kOld);
    EXPECT_EQ(readWhat(), before);
    if (fs::is_directory(inTheWay)) {
      EXPECT_EQ(std::distance(fs::directory_iterator(inTheWay), fs::directory_iterator()), row.namesInside);
    }
  }
}

// A writer that holds the file so that nobody may read it, for a moment.
TEST(WholeTextSave, ReadingWaitsForABriefWriter) {
  const Layout at("brief-writer");
  writeBytes(at.file(), kOld);
  FailingFileSystem files;
  files.busyReads = 3;
  const auto file = settings::SettingsFile::open(at.path(), files);
  ASSERT_TRUE(passed(file));
  EXPECT_EQ(file->readString(u"Auto", u"Description", u""), u"old");
  EXPECT_EQ(files.pauses, (std::vector<milliseconds>{milliseconds{20}, milliseconds{40}, milliseconds{80}}));
  files.busyReads = 1000;
  EXPECT_TRUE(failed(settings::SettingsFile::open(at.path(), files)));
}

// Windows gives final paths in its long-path form; the user never sees it.
TEST(WholeTextSave, MessagesNameAPathAsTheUserKnowsIt) {
  const std::pair<std::u16string, std::u16string> rows[] = {
      {u"\\\\?\\C:\\Users\\u\\Tolvane.ini", u"C:\\Users\\u\\Tolvane.ini"},
      {u"\\\\?\\UNC\\server\\share\\Tolvane.ini", u"\\\\server\\share\\Tolvane.ini"},
      {u"C:\\Users\\u\\Tolvane.ini", u"C:\\Users\\u\\Tolvane.ini"},
      {u"/home/u/Tolvane.ini", u"/home/u/Tolvane.ini"},
  };
  const settings::SettingsError why(u"", u"why");
  for (const auto& [path, shown] : rows) {
    EXPECT_EQ(settings::cannotWrite(path, u"why").message(), unwritable(shown) + u" why");
    EXPECT_EQ(settings::cannotOpen(path, u"why").message(), u"ファイル \"" + shown + u"\" を開けません。 why");
    const std::u16string inPlace = settings::cannotWriteInPlace(path, why, true, path + u".1.tmp").message();
    EXPECT_NE(inPlace.find(u"新しい内容は \"" + shown + u".1.tmp\" に残してあります。"), std::u16string::npos) << settings::utf16ToUtf8(inPlace);
  }
  // No copy could be written: the message names none.
  EXPECT_EQ(settings::cannotWriteInPlace(u"C:\\a.ini", why, false, u"").message(),
            unwritable(u"C:\\a.ini") + u" why 元の内容に戻せませんでした。");
}

#ifndef _WIN32
TEST(WholeTextSave, AReplacedFileKeepsItsPermissions) {
  const Layout at("permissions");
  writeBytes(at.file(), kOld);
  const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(at.file(), kept);
  EXPECT_TRUE(passed(save(settings::platformFileSystem(), at, kNew)));
  EXPECT_EQ(readBytes(at.file()), kNew);
  EXPECT_EQ(fs::status(at.file()).permissions(), kept);
}

// A real full disk, on a small file system of the test's own, mounted in a
// mount namespace of a child process: it is gone with the child, whatever
// happens to it. The room (in pages of 4 KiB) holds the old text and either
// less than the new one, or a copy of it but not the file lengthened to it
// as well.
class FullDisk : public ::testing::TestWithParam<const char*> {};

TEST_P(FullDisk, LeavesAFileWithSeveralNamesWholeAndSaysSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
  const TempFolder folder(std::string("full-disk-") + GetParam());
  const std::string size = std::string("size=") + GetParam();
  const std::string file = folder.file("Tolvane.ini").string();
  const std::string other = folder.file("other-name.ini").string();
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    std::string said;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tolvane-test", folder.path().c_str(), "tmpfs", 0, size.c_str()) != 0) {
      said = "unmounted";
    } else {
      writeBytes(file, kOld);
      fs::create_hard_link(file, other);
      const Outcome<> saved =
          settings::saveKeepingOneTextWhole(settings::platformFileSystem(), fs::path(file).u16string(), kNew);
      said = saved ? "saved" : settings::utf16ToUtf8(saved.error().message());
      said += '\n' + readBytes(file) + '\n' + readBytes(other) + '\n' +
              std::to_string(std::distance(fs::directory_iterator(folder.path()), {}));
    }
    const ssize_t ignored = ::write(report[1], said.data(), said.size());
    static_cast<void>(ignored);
    ::_exit(0);
  }
  ::close(report[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, got);
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (said == "unmounted") GTEST_SKIP() << "no file system can be mounted here";
  const std::string expected = settings::utf16ToUtf8(unwritable(fs::path(file).u16string())) + " " +
                               std::strerror(ENOSPC) + '\n' + kOld + '\n' + kOld + '\n' + "2";
  EXPECT_EQ(said, expected);
}

INSTANTIATE_TEST_SUITE_P(Rooms, FullDisk, ::testing::Values("8k", "16k"),
                         [](const auto& param) { return std::string(param.param); });
#endif

}  // namespace
