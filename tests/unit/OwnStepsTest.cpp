// What the elevated program does in the user's folder, seen through the
// layer's seam where Wine shows nothing: what the user's limited token may
// not do, the save does not do either; every rename goes relative to the
// folder opened; every open of a name is of the name itself, never through
// a link at it; and a file put under the name between the save's look and
// its rename is not the one replaced.
#include "settings/SettingsFile.h"
#include "settings/disk/WholeTextSave.h"
#include "TestFiles.h"
#include "TestOutcome.h"
#include "TestText.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>
#include <winternl.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using settings::Outcome;
using testing_support::passed;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

// This process's user's SID as text, for a descriptor's entries.
std::wstring userSid() {
  HANDLE own = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) return {};
  BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  const BOOL got = GetTokenInformation(own, TokenUser, buffer, sizeof buffer, &size);
  CloseHandle(own);
  wchar_t* text = nullptr;
  if (!got || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) return {};
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

// A descriptor from SDDL, "ME" standing for this user; freed as it goes.
class Descriptor {
 public:
  explicit Descriptor(std::wstring sddl) {
    if (sddl.empty()) return;
    for (std::size_t at; (at = sddl.find(L"ME")) != std::wstring::npos;) sddl.replace(at, 2, userSid());
    ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr);
  }
  ~Descriptor() { LocalFree(descriptor_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  const void* get() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Gives the check of what the user may do the descriptors of the row (Wine
// keeps none a test sets on a file), and notes each rename and each open.
class Recording final : public settings::FileSystemSeam {
 public:
  Recording(const wchar_t* folder, const wchar_t* file) : folder_(folder), file_(file) {}
  const void* securityOf(bool folder) override { return folder ? folder_.get() : file_.get(); }
  void renaming(const std::u16string& name, bool byFullPath) override {
    renames.emplace_back(name);
    renamedByFullPath = renamedByFullPath || byFullPath;
  }
  void opening(const std::u16string& name, unsigned long options) override { opens.emplace_back(name, options); }
  std::vector<std::u16string> renames;
  bool renamedByFullPath = false;
  std::vector<std::pair<std::u16string, unsigned long>> opens;

 private:
  Descriptor folder_;
  Descriptor file_;
};

// The user's own folder and file, as every row but the one refused has them.
constexpr wchar_t kUsersOwn[] = L"O:MEG:BAD:(A;;FA;;;ME)";

struct Refusal {
  const char* name;
  const wchar_t* folder;
  const wchar_t* file;
  bool fileThere;
};

class RefusedToTheUser : public ::testing::TestWithParam<Refusal> {};

// The elevated process could do each of these; the user's limited token
// may not (an entry denies it, which Wine's check weighs as Windows'
// does): the save is refused as one the user may not write, nothing is
// made, and the file keeps its bytes.
TEST_P(RefusedToTheUser, TheSaveIsRefusedAndNothingChanges) {
  const Refusal& row = GetParam();
  const TempFolder folder("refused-to-the-user");
  const fs::path file = folder.file("Tolvane.ini");
  if (row.fileThere) writeBytes(file, "[Auto]\r\nType=1\r\n");
  Recording seam(row.folder, row.file);
  const Outcome<> saved = settings::saveKeepingOneTextWhole(*settings::platformFileSystemWith(seam),
                                                            file.u16string(), "[Auto]\r\nType=2\r\n");
  ASSERT_FALSE(saved.has_value());
  const std::u16string named = u"ファイル \"" + file.u16string() + u"\" に書き込めません。 ";
  EXPECT_EQ(saved.error().message().substr(0, named.size()), named);
  EXPECT_EQ(testing_support::namesIn(folder.path()),
            row.fileThere ? std::vector<std::string>{"Tolvane.ini"} : std::vector<std::string>{});
  if (row.fileThere) {
    EXPECT_EQ(readBytes(file), "[Auto]\r\nType=1\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rights, RefusedToTheUser,
    ::testing::Values(
        Refusal{"WritingTheFile", kUsersOwn, L"O:MEG:BAD:(D;;FW;;;ME)(A;;FA;;;ME)", true},
        Refusal{"AddingAFileToTheFolder", L"O:MEG:BAD:(D;;0x2;;;ME)(A;;FA;;;ME)", kUsersOwn, false},
        // Neither the file's removal granted, nor the folder's of its names.
        Refusal{"RemovingTheFileFromTheFolder", L"O:MEG:BAD:(D;;0x40;;;ME)(A;;FA;;;ME)",
                L"O:SYG:SYD:(A;;FRFW;;;ME)", true}),
    [](const auto& param) { return std::string(param.param.name); });

// On this computer every rename goes relative to the folder the save
// opened, which nothing put on the way since can change (Wine renames by
// the folder's path either way, so only the seam sees it), and every open
// of a name in it, the save's, the read's and a change in place's, opens
// the name itself (FILE_OPEN_REPARSE_POINT): a link put there is what is
// opened, never where it leads.
TEST(OwnSteps, RenamesGoByTheFolderOpenedAndOpensNeverThroughALink) {
  const TempFolder folder("own-steps");
  const fs::path file = folder.file("Tolvane.ini");
  writeBytes(file, "[Auto]\r\nType=1\r\n");
  Recording seam(kUsersOwn, kUsersOwn);
  ASSERT_TRUE(passed(settings::saveKeepingOneTextWhole(*settings::platformFileSystemWith(seam), file.u16string(),
                                                       "[Auto]\r\nType=2\r\n")));
  {
    ASSERT_TRUE(testing_support::makeHardLink(file, folder.file("other-name.ini")));
    auto files = settings::platformFileSystemWith(seam);
    auto opened = settings::SettingsFile::open(file.u16string(), *files);
    ASSERT_TRUE(passed(opened));
    opened->writeInteger(u"Auto", u"Type", 3);
    ASSERT_TRUE(passed(opened->writeBack()));
  }
  EXPECT_EQ(readBytes(folder.file("other-name.ini")), "[Auto]\r\nType=3\r\n\r\n");
  ASSERT_FALSE(seam.renames.empty());
  EXPECT_FALSE(seam.renamedByFullPath);
  ASSERT_FALSE(seam.opens.empty());
  for (const auto& [name, options] : seam.opens) {
    EXPECT_NE(options & FILE_OPEN_REPARSE_POINT, 0u) << std::string(name.begin(), name.end());
  }
}

// Puts another file under the name right after the save took the name's
// stamp, before it replaces: the file the save found is gone by then.
class SwapBeforeTheRename final : public settings::FileSystemSeam {
 public:
  explicit SwapBeforeTheRename(fs::path file) : file_(std::move(file)) {}
  void stepMade(const char* step) override {
    const std::string now = step;
    if (now == "look" && last_ == "stamp" && !swapped) {
      swapped = true;
      fs::rename(file_, file_.string() + ".moved");
      writeBytes(file_, "[Other]\r\nKept=1\r\n");
    }
    last_ = now;
  }
  bool swapped = false;

 private:
  fs::path file_;
  std::string last_;
};

// The file put in its place is not replaced unread: the save reads it
// again and makes its change there, so what it holds stays.
TEST(OwnSteps, AFileSwappedInBeforeTheRenameIsNotReplacedUnread) {
  const TempFolder folder("swapped-in");
  const fs::path file = folder.file("Tolvane.ini");
  writeBytes(file, "[Auto]\r\nType=1\r\n");
  SwapBeforeTheRename seam(file);
  auto files = settings::platformFileSystemWith(seam);
  auto opened = settings::SettingsFile::open(file.u16string(), *files);
  ASSERT_TRUE(passed(opened));
  opened->writeInteger(u"Auto", u"Type", 2);
  const Outcome<> saved = opened->writeBack();
  ASSERT_TRUE(seam.swapped);
  const std::string now = readBytes(file);
  if (saved.has_value()) {
    EXPECT_NE(now.find("[Other]\r\nKept=1\r\n"), std::string::npos) << now;
    EXPECT_NE(now.find("Type=2"), std::string::npos) << now;
  } else {
    EXPECT_EQ(now, "[Other]\r\nKept=1\r\n");
  }
}

}  // namespace
