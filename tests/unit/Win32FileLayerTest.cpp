// What only the Windows file layer does: a folder on another computer,
// where that computer judges the user and a rename goes by the folder's
// full path; and where a symbolic link that leads nowhere yet leads.
#include "settings/disk/win32/Links.h"
#include "settings/disk/WholeTextSave.h"
#include "TestOutcome.h"
#include "TestText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
using testing_support::passed;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

// Tells the layer the folder is on another computer (or not), that the
// user may do nothing, and notes how each file took its name.
class ElsewhereAndRefused final : public settings::FileSystemSeam {
 public:
  explicit ElsewhereAndRefused(bool remote) : remote_(remote) {}
  bool remote(bool) override { return remote_; }
  bool userMay(bool) override { return false; }
  void renaming(const std::u16string& name, bool byFullPath) override {
    renamed = name;
    renamedByFullPath = byFullPath;
  }
  std::u16string renamed;
  std::optional<bool> renamedByFullPath;

 private:
  bool remote_;
};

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
  EXPECT_FALSE(settings::saveKeepingOneTextWhole(*settings::platformFileSystemWith(here), file.u16string(),
                                                 "[Auto]\r\nType=3\r\n"));
  EXPECT_EQ(readBytes(file), "[Auto]\r\nType=2\r\n");
  EXPECT_EQ(here.renamedByFullPath, std::nullopt);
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
