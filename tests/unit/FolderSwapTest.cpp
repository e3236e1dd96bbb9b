// Each read and save opens the settings file's folder once and makes every
// step after that in the folder it opened. Right after the opening, the
// test puts a link to a decoy under the folder's name (or its parent's),
// with a file of each name the program uses in the decoy: nothing may be
// made in, removed from or changed in the decoy.
#include "settings/disk/ChangeRecord.h"
#include "settings/disk/FileSystem.h"
#include "settings/disk/TemporaryNames.h"
#include "settings/SettingsFile.h"
#include "settings/disk/WholeTextSave.h"
#include "TestFiles.h"
#include "TestOutcome.h"
#include "TestText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::passed;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

const std::string& kOld = testing_support::kOldSettingsText;
const std::string kNew = "[Auto]\r\nType=2\r\nDescription=new\r\n\r\n";

using Contents = std::map<std::string, std::string>;

Contents contentsOf(const fs::path& folder) {
  Contents names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names[entry.path().filename().string()] = readBytes(entry.path());
  }
  return names;
}

// Puts the link in place, once, at the first folder the layer opens; takes
// it away again when it goes.
class SwapAfterOpening final : public settings::FileSystemSeam {
 public:
  SwapAfterOpening(fs::path swapped, fs::path decoy) : swapped_(std::move(swapped)), decoy_(std::move(decoy)) {}
  ~SwapAfterOpening() override {
    if (linked_) testing_support::removeSymbolicLink(swapped_);
  }

  void folderOpened(const std::u16string&) override {
    if (opened_) return;
    opened_ = true;
    fs::rename(swapped_, openedNow());
    linked_ = testing_support::makeSymbolicLink(decoy_, swapped_);
  }
  // Where the folder the layer opened is now.
  fs::path openedNow() const { return swapped_.string() + "-opened"; }
  bool swapped() const { return opened_ && linked_; }

 private:
  fs::path swapped_;
  fs::path decoy_;
  bool opened_ = false;
  bool linked_ = false;
};

enum class Operation { Read, Save, SaveInPlace, FinishAtStart };

struct SwapCase {
  const char* name;
  Operation operation;
  bool parentSwapped;  // Kelmor Project rather than the data folder itself
};

void PrintTo(const SwapCase& row, std::ostream* out) { *out << row.name; }

class AfterTheFolderIsOpened : public ::testing::TestWithParam<SwapCase> {};

TEST_P(AfterTheFolderIsOpened, ANameSwappedForALinkToADecoySendsNoStepThere) {
  const SwapCase& row = GetParam();
  const std::string rootName = std::string("swap-") + row.name;
  testing_support::removeTreeWithLinks(fs::temp_directory_path() / ("tolvane-test-" + rootName));
  const TempFolder root(rootName);
  const fs::path vendor = root.file("Kelmor Project");
  const fs::path data = vendor / "Tol";
  const fs::path decoyVendor = root.file("decoy");
  fs::create_directories(data);
  fs::create_directories(decoyVendor / "Tol");
  const fs::path file = data / "Tolvane.ini";
  writeBytes(file, kOld);
  if (row.operation == Operation::SaveInPlace) fs::create_hard_link(file, data / "other-name.ini");
  if (row.operation == Operation::FinishAtStart) {
    const auto place = settings::platformFileSystem().findToRead(file.u16string());
    ASSERT_TRUE(passed(place) && *place);
    const auto stamp = (*place)->folder->stamp((*place)->name);
    ASSERT_TRUE(passed(stamp) && *stamp);
    writeBytes(data / "Tolvane.ini.tolvane-change", settings::changeRecordOf(**stamp, kOld, kNew));
  }
  const Contents decoy = {{"Tolvane.ini", "[Auto]\r\nDescription=decoy\r\n"},
                          {"Tolvane.ini.tolvane-change", "the decoy's record"},
                          {"Tolvane.ini.0123abcd.tmp", "the decoy's leftover"},
                          {"other-name.ini", "the decoy's other name"}};
  for (const auto& [name, bytes] : decoy) writeBytes(decoyVendor / "Tol" / name, bytes);

  const Contents before = contentsOf(data);
  SwapAfterOpening seam(row.parentSwapped ? vendor : data, row.parentSwapped ? decoyVendor : decoyVendor / "Tol");
  const std::unique_ptr<settings::FileSystem> files = settings::platformFileSystemWith(seam);
  const std::u16string path = file.u16string();
  bool passedAll = true;
  switch (row.operation) {
    case Operation::Read: {
      const auto read = settings::SettingsFile::open(path, *files);
      ASSERT_TRUE(passed(read));
      EXPECT_EQ(read->readString(u"Auto", u"Description", u""), u"old");
      break;
    }
    // Why a step failed is of no account here: what each folder holds after
    // is the test.
    case Operation::Save:
    case Operation::SaveInPlace:
      passedAll = settings::saveKeepingOneTextWhole(*files, path, kNew).hasValueIgnoringError();
      break;
    case Operation::FinishAtStart:
      passedAll = settings::finishInterruptedChange(*files, path).hasValueIgnoringError();
      break;
  }
  if (!seam.swapped()) GTEST_SKIP() << "no link can be made here";

  EXPECT_EQ(contentsOf(decoyVendor / "Tol"), decoy);
  const fs::path opened = row.parentSwapped ? seam.openedNow() / "Tol" : seam.openedNow();
  Contents expected = {{"Tolvane.ini", row.operation == Operation::Read ? kOld : kNew}};
  if (row.operation == Operation::SaveInPlace) expected["other-name.ini"] = expected["Tolvane.ini"];
#ifdef _WIN32
  // Wine opens a name relative to a folder's handle through that folder's
  // own descriptor, as Windows does; but it renames, and removes a file on
  // its last close, by the path it noted when the file was opened, which
  // now leads into the decoy. There it refuses the rename (and keeps the
  // file: before removing one it checks that it is that file), so under
  // Wine a step that needs either ends with nothing done in the folder
  // opened (but a temporary file of the save's form, which the next save
  // removes), and nothing done in the decoy either. Windows does both by
  // the handle, as the native build's descriptors do.
  if (row.operation != Operation::Read) {
    Contents after = contentsOf(opened);
    for (auto it = after.begin(); it != after.end();) {
      const std::u16string name = settings::utf8ToUtf16(it->first);
      const bool temporary = settings::isTemporaryNameFor(name, u"Tolvane.ini") ||
                             settings::isTemporaryNameFor(name, u"Tolvane.ini.tolvane-change");
      it = temporary ? after.erase(it) : ++it;
    }
    if (after == before) return;
  }
#endif
  EXPECT_TRUE(passedAll);
  EXPECT_EQ(contentsOf(opened), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, AfterTheFolderIsOpened,
    ::testing::Values(SwapCase{"Read", Operation::Read, false}, SwapCase{"Save", Operation::Save, false},
                      SwapCase{"SaveInPlace", Operation::SaveInPlace, false},
                      SwapCase{"FinishAtStart", Operation::FinishAtStart, false},
                      SwapCase{"ReadParentSwapped", Operation::Read, true},
                      SwapCase{"SaveParentSwapped", Operation::Save, true},
                      SwapCase{"SaveInPlaceParentSwapped", Operation::SaveInPlace, true},
                      SwapCase{"FinishAtStartParentSwapped", Operation::FinishAtStart, true}),
    [](const auto& param) { return std::string(param.param.name); });

// Puts a link to a decoy under the settings file's own name, once, right
// after the first folder is opened (its links were followed to the file by
// then); the file itself goes aside.
class FileSwappedAfterOpening final : public settings::FileSystemSeam {
 public:
  FileSwappedAfterOpening(fs::path file, fs::path decoy) : file_(std::move(file)), decoy_(std::move(decoy)) {}
  ~FileSwappedAfterOpening() override {
    if (linked_) testing_support::removeSymbolicLink(file_);
  }
  void folderOpened(const std::u16string&) override {
    if (opened_) return;
    opened_ = true;
    fs::rename(file_, aside());
    linked_ = testing_support::makeSymbolicLink(decoy_, file_);
  }
  fs::path aside() const { return file_.string() + "-aside"; }
  bool swapped() const { return linked_; }

 private:
  fs::path file_;
  fs::path decoy_;
  bool opened_ = false;
  bool linked_ = false;
};

// A link put under the file's name after its folder was judged is not gone
// through: the read is refused rather than giving the decoy's text, the
// change in place of a file with two names (the decoy has two as well)
// changes neither the decoy nor the file.
TEST(AfterTheFolderIsOpened, ALinkPutUnderTheFilesNameIsNotGoneThrough) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "a change in place" : "a read");
    const std::string rootName = inPlace ? "file-swap-in-place" : "file-swap-read";
    testing_support::removeTreeWithLinks(fs::temp_directory_path() / ("tolvane-test-" + rootName));
    const TempFolder root(rootName);
    const fs::path data = root.file("Tol");
    const fs::path elsewhere = root.file("elsewhere");
    fs::create_directories(data);
    fs::create_directories(elsewhere);
    const fs::path file = data / "Tolvane.ini";
    const fs::path decoy = elsewhere / "decoy.ini";
    const std::string decoyText = "[Auto]\r\nDescription=decoy\r\n";
    writeBytes(file, kOld);
    writeBytes(decoy, decoyText);
    if (inPlace) {
      fs::create_hard_link(file, data / "other-name.ini");
      fs::create_hard_link(decoy, elsewhere / "decoy-other-name.ini");
    }
    FileSwappedAfterOpening seam(file, decoy);
    const std::unique_ptr<settings::FileSystem> files = settings::platformFileSystemWith(seam);
    bool wentThrough = false;
    if (inPlace) {
      // Refused or not, what matters is what the decoy holds after.
      wentThrough = settings::saveKeepingOneTextWhole(*files, file.u16string(), kNew).hasValueIgnoringError();
    } else {
      const auto read = settings::SettingsFile::open(file.u16string(), *files);
      wentThrough = read.hasValueIgnoringError() && read->readString(u"Auto", u"Description", u"") == u"decoy";
    }
    if (!seam.swapped()) GTEST_SKIP() << "no link can be made here";
#ifdef _WIN32
    // Wine follows a Unix link at a name whatever the open asks, and shows
    // none: only Windows' reparse points, and the native build, show this.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
      GTEST_SKIP() << "Wine goes through a link at the name";
    }
#endif
    EXPECT_FALSE(wentThrough);
    EXPECT_EQ(readBytes(decoy), decoyText);
    EXPECT_EQ(readBytes(seam.aside()), kOld);
  }
}

}  // namespace
