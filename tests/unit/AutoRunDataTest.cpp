/*
 * Runs AutoRunFile against real files in a temporary folder. A test puts known bytes on disk or
 * leaves the file out, opens it by path, reads or changes values, and compares the results or the
 * bytes left behind. The fixture's `file` and `path` name the same Tolvane.ini, one for the test's
 * own access and one for the code under test.
 */
#include "TestOutcome.h"
#include "TestText.h"
#include "ui/AutoRunData.h"

#include <gtest/gtest.h>

namespace {

using testing_support::passed;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::u16;
using testing_support::writeBytes;
using ui::AutoRunFile;

class AutoRunDataTest : public ::testing::Test {
 protected:
  // Declared first because members initialise in order, and both paths below are built from it.
  TempFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::filesystem::path file = folder.file("Tolvane.ini");
  // Appending an empty component leaves a trailing separator on the folder, as in the literal path
  // of the first test.
  std::u16string path = ui::SettingsPathIn((folder.path() / "").u16string());
};

TEST_F(AutoRunDataTest, TheFileIsTolvaneIniInTheDataFolder) {
  EXPECT_EQ(ui::SettingsPathIn(u"C:\\Users\\u\\AppData\\Roaming\\Kelmor Project\\Tol\\"),
            u"C:\\Users\\u\\AppData\\Roaming\\Kelmor Project\\Tol\\Tolvane.ini");
}

struct ReadCase {
  const char* name;
  const char* bytes;  // null: no file at all
  int kind;
  const char* description;
};

// The window's current state, which every missing value falls back to.
constexpr int kCurrentKind = 1;
constexpr char kCurrentDescription[] = "今の説明";

// Type=5 comes back as 5, so reading applies no range check; only a missing or non-numeric value
// falls back. An empty Description counts as present.
const ReadCase kReadCases[] = {
    {"no file", nullptr, kCurrentKind, kCurrentDescription},
    {"no section", "[Other]\r\nType=2\r\nDescription=x\r\n", kCurrentKind, kCurrentDescription},
    {"no keys", "[Auto]\r\nKind=2\r\n", kCurrentKind, kCurrentDescription},
    {"both keys", "[Auto]\r\nType=2\r\nDescription=abc\r\n", 2, "abc"},
    {"keys in other case", "[auto]\r\nTYPE=0\r\ndescription=lower\r\n", 0, "lower"},
    {"a kind outside the list", "[Auto]\r\nType=5\r\n", 5, kCurrentDescription},
    {"a kind that is no number", "[Auto]\r\nType=two\r\n", kCurrentKind, kCurrentDescription},
    {"an empty description", "[Auto]\r\nDescription=\r\n", kCurrentKind, ""},
};

TEST_F(AutoRunDataTest, ReadsTheSavedValuesAndTheWindowsOwnWhereTheFileHasNone) {
  for (const ReadCase& row : kReadCases) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(file);
    if (row.bytes != nullptr) writeBytes(file, row.bytes);
    const auto autoRun = AutoRunFile::open(path);
    ASSERT_TRUE(passed(autoRun));
    EXPECT_EQ(autoRun->readKind(kCurrentKind), row.kind);
    EXPECT_EQ(autoRun->readDescription(u16(kCurrentDescription)), u16(row.description));
  }
}

TEST_F(AutoRunDataTest, ASaveWritesBothKeysAndKeepsEverythingElse) {
  writeBytes(file, "[Other]\r\nkeep=1\r\n[auto]\r\nDESCRIPTION=old\r\ntype=0\r\n");
  {
    auto autoRun = AutoRunFile::open(path);
    ASSERT_TRUE(passed(autoRun));
    autoRun->writeKind(2);
    autoRun->writeDescription(u"abc");
    EXPECT_TRUE(passed(autoRun->writeBack()));
  }
  // Names match in any case: [auto] keeps its spelling and the keys their order, but they take the
  // writer's spelling.
  EXPECT_EQ(readBytes(file), "[Other]\r\nkeep=1\r\n\r\n[auto]\r\nDescription=abc\r\nType=2\r\n\r\n");
}

TEST_F(AutoRunDataTest, ASaveIntoNoFileMakesTheAutoSection) {
  auto autoRun = AutoRunFile::open(path);
  ASSERT_TRUE(passed(autoRun));
  autoRun->writeKind(-1);
  autoRun->writeDescription(u"");
  EXPECT_TRUE(passed(autoRun->writeBack()));
  EXPECT_EQ(readBytes(file), "[Auto]\r\nType=-1\r\nDescription=\r\n\r\n");
}

// The object is gone before the check, so its destructor must not save either.
TEST_F(AutoRunDataTest, NothingIsWrittenWithoutWriteBack) {
  {
    auto autoRun = AutoRunFile::open(path);
    ASSERT_TRUE(passed(autoRun));
    autoRun->writeKind(1);
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
