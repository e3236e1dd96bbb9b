/*
 * Runs SettingsFile against real files in a temporary folder and compares the exact bytes a save
 * leaves. A test seeds the file with raw bytes or leaves it missing, opens it, reads or changes
 * keys, and calls writeBack, before which no change reaches the disk. The fixture's two helpers
 * each open the file anew, so what they return comes from the disk and not from an object still in
 * memory. The outcome of each open is asked before the file behind it is used.
 */
#include "settings/SettingsFile.h"
#include "TestOutcome.h"
#include "TestText.h"

#include <gtest/gtest.h>

using settings::SettingsFile;
using testing_support::passed;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::u16;
using testing_support::writeBytes;

namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  // The order of these three members matters: each is initialised from the one before it. The
  // running test's name keeps the folders of this fixture's tests apart.
  TempFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::filesystem::path file = folder.file("Tolvane.ini");
  std::u16string path = file.u16string();

  // Changes two keys, saves, and returns the whole file as bytes. ASSERT macros need a void
  // function, so a failed open is reported by EXPECT and then left by the explicit return.
  std::string saveAutoRun(std::int32_t type, std::u16string_view description) {
    auto settingsFile = SettingsFile::open(path);
    EXPECT_TRUE(passed(settingsFile));
    if (!settingsFile) return {};
    settingsFile->writeInteger(u"Auto", u"Type", type);
    settingsFile->writeString(u"Auto", u"Description", description);
    EXPECT_TRUE(passed(settingsFile->writeBack()));
    return readBytes(file);
  }

  std::u16string savedDescription() {
    const auto settingsFile = SettingsFile::open(path);
    EXPECT_TRUE(passed(settingsFile));
    // The odd fallback keeps a failed open from looking like a description that is empty.
    return settingsFile ? settingsFile->readString(u"Auto", u"Description", u"") : u"(not read)";
  }
};

TEST_F(SettingsFileTest, MissingFileReadsDefaultsAndIsWrittenInAnsiWithoutMark) {
  auto settingsFile = SettingsFile::open(path);
  ASSERT_TRUE(passed(settingsFile));
  EXPECT_EQ(settingsFile->readInteger(u"Auto", u"Type", 42), 42);
  EXPECT_EQ(settingsFile->readString(u"Auto", u"Description", u"x"), u"x");
  // The save goes through a second SettingsFile while the first is still alive. The four
  // characters take two bytes each in CP932, and a blank line closes the section.
  EXPECT_EQ(saveAutoRun(1, u"システム"),
            "[Auto]\r\nType=1\r\nDescription=\x83\x56\x83\x58\x83\x65\x83\x80\r\n\r\n");
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

TEST_F(SettingsFileTest, ReleasingWithoutUpdateWritesNothing) {
  {
    // The inner scope destroys the object before the check, so a write on release would be caught
    // too.
    auto settingsFile = SettingsFile::open(path);
    ASSERT_TRUE(passed(settingsFile));
    settingsFile->writeInteger(u"Auto", u"Type", 1);
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SettingsFileTest, ReadsIntegersAndTextAndFallsBackOnNonNumbers) {
  // Section and key names match in any case, 0x2 is read as hexadecimal, spaces around a value are
  // dropped, and a bare line feed ends a line.
  writeBytes(file, "[auto]\nTYPE=0x2\ndescription=  spaced  \n[B]\nType=word\n");
  auto settingsFile = SettingsFile::open(path);
  ASSERT_TRUE(passed(settingsFile));
  EXPECT_EQ(settingsFile->readInteger(u"Auto", u"Type", 0), 2);
  EXPECT_EQ(settingsFile->readString(u"Auto", u"Description", u""), u"spaced");
  EXPECT_EQ(settingsFile->readInteger(u"B", u"Type", 7), 7);
  EXPECT_EQ(settingsFile->readString(u"Auto", u"Missing", u"d"), u"d");
}

TEST_F(SettingsFileTest, SaveKeepsOtherSectionsAndKeysInTheirOrderAndDropsComments) {
  // The comments and the stray key before the first section go, and "x = 1" loses its spaces. A
  // key that is set keeps its place but takes the caller's spelling, TYPE becoming Type, while the
  // section stays [auto].
  writeBytes(file,
             "; made by hand\r\nstray=1\r\n[Other]\r\nx = 1\r\n[auto]\r\n; note\r\n"
             "description=old\r\nkeep=yes\r\nTYPE=0\r\n");
  EXPECT_EQ(saveAutoRun(2, u"abc"),
            "[Other]\r\nx=1\r\n\r\n[auto]\r\nDescription=abc\r\nkeep=yes\r\nType=2\r\n\r\n");
}

TEST_F(SettingsFileTest, EachMarkedEncodingIsKeptOnSave) {
  // The UTF-16 strings hold zero bytes, so their lengths are given; a plain literal would end at
  // the first zero. Saving adds two line ends, four units of two bytes, which takes 6 bytes to 14.
  const std::pair<std::string, std::string> cases[] = {
      {"\xEF\xBB\xBF[Auto]\r\n",
       "\xEF\xBB\xBF[Auto]\r\nType=1\r\nDescription=\xE3\x82\xB7\r\n\r\n"},
      {std::string("\xFF\xFE[\0]\0", 6),
       std::string("\xFF\xFE[\0]\0\r\0\n\0\r\0\n\0", 14)},
      {std::string("\xFE\xFF\0[\0]", 6),
       std::string("\xFE\xFF\0[\0]\0\r\0\n\0\r\0\n", 14)},
  };
  writeBytes(file, cases[0].first);
  EXPECT_EQ(saveAutoRun(1, u"シ"), cases[0].second);
  // These two are saved with no key changed: writeBack still writes the file out in its normal
  // form.
  for (std::size_t i = 1; i < std::size(cases); ++i) {
    writeBytes(file, cases[i].first);
    auto settingsFile = SettingsFile::open(path);
    ASSERT_TRUE(passed(settingsFile));
    EXPECT_TRUE(passed(settingsFile->writeBack()));
    EXPECT_EQ(readBytes(file), cases[i].second) << i;
  }
}

TEST_F(SettingsFileTest, Utf16LoneSurrogateSurvivesASave) {
  // 00 D8 is the unit D800, low byte first, half a pair with no partner. Going through UTF-8 on
  // the way would replace it.
  writeBytes(file, std::string("\xFF\xFE[\0A\0]\0\n\0k\0=\0\x00\xD8\n\0", 18));
  auto settingsFile = SettingsFile::open(path);
  ASSERT_TRUE(passed(settingsFile));
  EXPECT_EQ(settingsFile->readString(u"A", u"k", u""), std::u16string(1, char16_t{0xD800}));
  EXPECT_TRUE(passed(settingsFile->writeBack()));
  EXPECT_EQ(readBytes(file),
            std::string("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\x00\xD8\r\0\n\0\r\0\n\0", 26));
}

TEST_F(SettingsFileTest, AnsiRoundTripOfJapaneseText) {
  saveAutoRun(2, u"自動復元ポイント");
  auto settingsFile = SettingsFile::open(path);
  ASSERT_TRUE(passed(settingsFile));
  EXPECT_EQ(settingsFile->readString(u"Auto", u"Description", u""), u"自動復元ポイント");
}

TEST_F(SettingsFileTest, TextTheCodePageCannotHoldIsSavedAsUtf8WithMark) {
  // CP932 has neither the emoji nor Hangul, so the whole file changes encoding; the mark tells the
  // next open so.
  const std::u16string description = u16("restore 🙂 한국어");
  EXPECT_EQ(saveAutoRun(0, description), "\xEF\xBB\xBF[Auto]\r\nType=0\r\nDescription=" +
                                             settings::utf16ToUtf8(description) + "\r\n\r\n");
  EXPECT_EQ(savedDescription(), description);
}

TEST_F(SettingsFileTest, UnmarkedUtf8StaysUtf8WithoutMark) {
  // These bytes are valid UTF-8, which is enough to recognise them. As the file is UTF-8 already,
  // the emoji fits without adding a mark.
  writeBytes(file, "[Auto]\r\nDescription=\xE3\x82\xB7\r\n");
  EXPECT_EQ(savedDescription(), u"シ");
  EXPECT_EQ(saveAutoRun(1, u"システム 🙂"),
            "[Auto]\r\nDescription=" + settings::utf16ToUtf8(u16("システム 🙂")) +
                "\r\nType=1\r\n\r\n");
}

TEST_F(SettingsFileTest, AFolderWhereTheFileBelongsRaisesAnErrorNamingThePath) {
  // A folder of that name makes the open fail whatever rights the test runs with.
  std::filesystem::create_directory(file);
  const auto settingsFile = SettingsFile::open(path);
  ASSERT_FALSE(settingsFile);
  const std::u16string& message = settingsFile.error().message();
  EXPECT_NE(message.find(path), std::u16string::npos);
  EXPECT_NE(message.find(u"を開けません。"), std::u16string::npos);
  // The system's text for the cause follows.
  EXPECT_GT(message.size(), path.size() + 20);
}

}  // namespace
