#include "settings/SettingsError.h"
#include "settings/SettingsFile.h"
#include "TestText.h"

#include <gtest/gtest.h>

using settings::SettingsError;
using settings::SettingsFile;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::u16;
using testing_support::writeBytes;

namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  TempFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::filesystem::path file = folder.file("Tolvane.ini");
  std::u16string path = file.u16string();

  std::string saveAutoRun(std::int32_t type, std::u16string_view description) {
    SettingsFile settingsFile(path);
    settingsFile.writeInteger(u"Auto", u"Type", type);
    settingsFile.writeString(u"Auto", u"Description", description);
    settingsFile.updateFile();
    return readBytes(file);
  }
};

TEST_F(SettingsFileTest, MissingFileReadsDefaultsAndIsWrittenInAnsiWithoutMark) {
  SettingsFile settingsFile(path);
  EXPECT_EQ(settingsFile.readInteger(u"Auto", u"Type", 42), 42);
  EXPECT_EQ(settingsFile.readString(u"Auto", u"Description", u"x"), u"x");
  EXPECT_EQ(saveAutoRun(1, u"システム"),
            "[Auto]\r\nType=1\r\nDescription=\x83\x56\x83\x58\x83\x65\x83\x80\r\n\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder.file("Tolvane.ini.tmp")));
}

TEST_F(SettingsFileTest, ReleasingWithoutUpdateWritesNothing) {
  {
    SettingsFile settingsFile(path);
    settingsFile.writeInteger(u"Auto", u"Type", 1);
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SettingsFileTest, ReadsIntegersAndTextAndFallsBackOnNonNumbers) {
  writeBytes(file, "[auto]\nTYPE=0x2\ndescription=  spaced  \n[B]\nType=word\n");
  SettingsFile settingsFile(path);
  EXPECT_EQ(settingsFile.readInteger(u"Auto", u"Type", 0), 2);
  EXPECT_EQ(settingsFile.readString(u"Auto", u"Description", u""), u"spaced");
  EXPECT_EQ(settingsFile.readInteger(u"B", u"Type", 7), 7);
  EXPECT_EQ(settingsFile.readString(u"Auto", u"Missing", u"d"), u"d");
}

TEST_F(SettingsFileTest, SaveKeepsOtherSectionsAndKeysInTheirOrderAndDropsComments) {
  writeBytes(file,
             "; made by hand\r\nstray=1\r\n[Other]\r\nx = 1\r\n[auto]\r\n; note\r\n"
             "description=old\r\nkeep=yes\r\nTYPE=0\r\n");
  EXPECT_EQ(saveAutoRun(2, u"abc"),
            "[Other]\r\nx=1\r\n\r\n[auto]\r\nDescription=abc\r\nkeep=yes\r\nType=2\r\n\r\n");
}

TEST_F(SettingsFileTest, EachMarkedEncodingIsKeptOnSave) {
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
  for (std::size_t i = 1; i < std::size(cases); ++i) {
    writeBytes(file, cases[i].first);
    SettingsFile settingsFile(path);
    settingsFile.updateFile();
    EXPECT_EQ(readBytes(file), cases[i].second) << i;
  }
}

TEST_F(SettingsFileTest, Utf16LoneSurrogateSurvivesASave) {
  writeBytes(file, std::string("\xFF\xFE[\0A\0]\0\n\0k\0=\0\x00\xD8\n\0", 18));
  SettingsFile settingsFile(path);
  EXPECT_EQ(settingsFile.readString(u"A", u"k", u""), std::u16string(1, char16_t{0xD800}));
  settingsFile.updateFile();
  EXPECT_EQ(readBytes(file),
            std::string("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\x00\xD8\r\0\n\0\r\0\n\0", 26));
}

TEST_F(SettingsFileTest, AnsiRoundTripOfJapaneseText) {
  saveAutoRun(2, u"自動復元ポイント");
  SettingsFile settingsFile(path);
  EXPECT_EQ(settingsFile.readString(u"Auto", u"Description", u""), u"自動復元ポイント");
}

TEST_F(SettingsFileTest, TextTheCodePageCannotHoldIsSavedAsUtf8WithMark) {
  const std::u16string description = u16("restore 🙂 한국어");
  EXPECT_EQ(saveAutoRun(0, description), "\xEF\xBB\xBF[Auto]\r\nType=0\r\nDescription=" +
                                             settings::utf16ToUtf8(description) + "\r\n\r\n");
  EXPECT_EQ(SettingsFile(path).readString(u"Auto", u"Description", u""), description);
}

TEST_F(SettingsFileTest, UnmarkedUtf8StaysUtf8WithoutMark) {
  writeBytes(file, "[Auto]\r\nDescription=\xE3\x82\xB7\r\n");
  EXPECT_EQ(SettingsFile(path).readString(u"Auto", u"Description", u""), u"シ");
  EXPECT_EQ(saveAutoRun(1, u"システム 🙂"),
            "[Auto]\r\nDescription=" + settings::utf16ToUtf8(u16("システム 🙂")) +
                "\r\nType=1\r\n\r\n");
}

TEST_F(SettingsFileTest, AFolderWhereTheFileBelongsRaisesAnErrorNamingThePath) {
  std::filesystem::create_directory(file);
  try {
    SettingsFile settingsFile(path);
    FAIL() << "no error";
  } catch (const SettingsError& error) {
    EXPECT_NE(error.message().find(path), std::u16string::npos);
    EXPECT_NE(error.message().find(u"を開けません。"), std::u16string::npos);
    // The system's text for the cause follows.
    EXPECT_GT(error.message().size(), path.size() + 20);
  }
}

// Passes every call through to the real file system, but fails the chosen one.
class FailingFileSystem final : public settings::FileSystem {
 public:
  enum class Step { Create, Write, Flush, Replace, None };
  explicit FailingFileSystem(Step failAt) : failAt_(failAt) {}

  settings::SaveTarget saveTarget(const std::u16string& path) override {
    return real().saveTarget(path);
  }
  std::optional<std::string> readIfExists(const std::u16string& path) override {
    return real().readIfExists(path);
  }
  std::unique_ptr<settings::WritableFile> create(const std::u16string& path) override {
    failIf(Step::Create, path);
    return std::make_unique<FailingFile>(real().create(path), path, *this);
  }
  std::unique_ptr<settings::WritableFile> rewrite(const std::u16string& path) override {
    failIf(Step::Create, path);
    return std::make_unique<FailingFile>(real().rewrite(path), path, *this);
  }
  void replace(const std::u16string& source, const std::u16string& target) override {
    failIf(Step::Replace, source);
    real().replace(source, target);
  }
  void removeQuietly(const std::u16string& path) noexcept override { real().removeQuietly(path); }

 private:
  class FailingFile final : public settings::WritableFile {
   public:
    FailingFile(std::unique_ptr<settings::WritableFile> file, std::u16string path,
                FailingFileSystem& owner)
        : file_(std::move(file)), path_(std::move(path)), owner_(owner) {}
    void write(std::string_view bytes) override {
      // Half the text reaches the disk before the failure, as with a full disk.
      if (owner_.failAt_ == Step::Write) file_->write(bytes.substr(0, bytes.size() / 2));
      owner_.failIf(Step::Write, path_);
      file_->write(bytes);
    }
    void flushAndClose() override {
      owner_.failIf(Step::Flush, path_);
      file_->flushAndClose();
    }

   private:
    std::unique_ptr<settings::WritableFile> file_;
    std::u16string path_;
    FailingFileSystem& owner_;
  };

  static settings::FileSystem& real() { return settings::platformFileSystem(); }
  // As the real layers do: the error names the file the step worked on.
  void failIf(Step step, const std::u16string& path) const {
    if (step == failAt_) throw SettingsError(u"failed at " + path, u"the injected cause");
  }
  Step failAt_;
};

TEST_F(SettingsFileTest, AFailedSaveAtAnyStepLeavesTheOldFileWholeAndNoTemporary) {
  const std::string old = "[Auto]\r\nType=1\r\nDescription=old\r\n\r\n";
  for (const auto step : {FailingFileSystem::Step::Create, FailingFileSystem::Step::Write,
                          FailingFileSystem::Step::Flush, FailingFileSystem::Step::Replace}) {
    SCOPED_TRACE(static_cast<int>(step));
    writeBytes(file, old);
    FailingFileSystem files(step);
    SettingsFile settingsFile(path, files);
    settingsFile.writeString(u"Auto", u"Description", std::u16string(10000, u'n'));
    try {
      settingsFile.updateFile();
      ADD_FAILURE() << "no error";
    } catch (const SettingsError& error) {
      // The settings file the user knows, never the temporary one.
      EXPECT_EQ(error.message(), u"ファイル \"" + path + u"\" に書き込めません。 the injected cause");
    }
    EXPECT_EQ(readBytes(file), old);
    EXPECT_FALSE(std::filesystem::exists(folder.file("Tolvane.ini.tmp")));
  }
  FailingFileSystem files(FailingFileSystem::Step::None);
  SettingsFile settingsFile(path, files);
  settingsFile.writeString(u"Auto", u"Description", u"new");
  settingsFile.updateFile();
  EXPECT_EQ(readBytes(file), "[Auto]\r\nType=1\r\nDescription=new\r\n\r\n");
}

// A settings file kept elsewhere by a link: the save writes the file the
// link leads to and the link stays.
TEST_F(SettingsFileTest, ASaveThroughASymbolicLinkWritesItsTargetAndKeepsTheLink) {
  TempFolder elsewhere("SymbolicLinkTarget");
  const std::filesystem::path target = elsewhere.file("synced.ini");
  writeBytes(target, "[Auto]\r\nType=0\r\n");
  std::error_code error;
  std::filesystem::create_symlink(target, file, error);
  if (error) GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
  EXPECT_EQ(saveAutoRun(2, u"x"), "[Auto]\r\nType=2\r\nDescription=x\r\n\r\n");
  ASSERT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(std::filesystem::read_symlink(file), target);
  EXPECT_EQ(readBytes(target), "[Auto]\r\nType=2\r\nDescription=x\r\n\r\n");
  // No temporary file is left on either side.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.path()), {}), 1);
}

// A file with a second name: both names see the new text.
TEST_F(SettingsFileTest, ASaveOfAHardLinkedFileReachesEveryName) {
  const std::filesystem::path other = folder.file("other-name.ini");
  writeBytes(file, "[Auto]\r\nType=0\r\n");
  std::error_code error;
  std::filesystem::create_hard_link(file, other, error);
  if (error) GTEST_SKIP() << "no hard link can be made here: " << error.message();
  EXPECT_EQ(saveAutoRun(1, u"y"), "[Auto]\r\nType=1\r\nDescription=y\r\n\r\n");
  EXPECT_EQ(readBytes(other), "[Auto]\r\nType=1\r\nDescription=y\r\n\r\n");
  EXPECT_FALSE(std::filesystem::exists(folder.file("Tolvane.ini.tmp")));
}

TEST_F(SettingsFileTest, AFolderThatCannotBeWrittenRaisesAndKeepsTheOldFile) {
  writeBytes(file, "[Auto]\r\nType=1\r\n");
  std::filesystem::create_directory(folder.file("Tolvane.ini.tmp"));
  SettingsFile settingsFile(path);
  settingsFile.writeInteger(u"Auto", u"Type", 2);
  try {
    settingsFile.updateFile();
    ADD_FAILURE() << "no error";
  } catch (const SettingsError& error) {
    const std::u16string named = u"ファイル \"" + path + u"\" に書き込めません。";
    EXPECT_EQ(error.message().substr(0, named.size()), named);
    // The system's text for the cause follows.
    EXPECT_GT(error.message().size(), named.size() + 2);
  }
  EXPECT_EQ(readBytes(file), "[Auto]\r\nType=1\r\n");
}

}  // namespace
