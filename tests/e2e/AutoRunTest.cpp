#include "ProgramTest.h"

#include <optional>

namespace e2e {
namespace {

class AutoRunTest : public ProgramTest {
 protected:
  static void Save(Program& program, int kind, const std::wstring& description) {
    program.SetKind(kind);
    program.SetDescription(description);
    const std::string before = ReadFileBytes(SettingsFile());
    program.Click(ui::kIdButtonSave);
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(SettingsFile()) != before || program.BoxOpen(); },
                          5000));
    if (const Box box = program.BoxOpen() ? program.WaitForBox() : Box{}) {
      ADD_FAILURE() << "the save showed a box: " << testing::PrintToString(box.text);
      Program::Answer(box);
    }
  }

  // An unattended run that must end by itself, with no box, after one request.
  static Request RunUnattended() {
    const std::vector<Request> requests = UnattendedRequests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? Request{} : requests.front();
  }
};

TEST_F(AutoRunTest, SavedKindAndDescriptionMakeTheUnattendedRequest) {
  {
    Program program;
    ASSERT_TRUE(program.WaitForWindow());
    Save(program, 2, L"abc");
    EXPECT_EQ(ReadFileBytes(SettingsFile()), "[Auto]\r\nType=2\r\nDescription=abc\r\n\r\n");
    EXPECT_TRUE(program.Requests().empty());
    CloseWithExitButton(program);
  }
  const Request request = RunUnattended();
  EXPECT_EQ(request.event, 100u);
  EXPECT_EQ(request.type, 7u);
  EXPECT_EQ(request.sequence, 0);
  EXPECT_EQ(request.description, u"abc");
}

TEST_F(AutoRunTest, ASaveKeepsOtherSectionsAndTheSectionsCaseButWritesTheKeysAnew) {
  PutSettings("; by hand\r\n[Other]\r\nkeep = 1\r\n[auto]\r\nDESCRIPTION=old\r\ntype=0\r\n");
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  // Not loaded without the switch.
  EXPECT_EQ(program.Selection(), 0);
  EXPECT_EQ(program.Text(program.Control(ui::kIdEdit)), L"インストール");
  Save(program, 1, L"new");
  EXPECT_EQ(ReadFileBytes(SettingsFile()),
            "[Other]\r\nkeep=1\r\n\r\n[auto]\r\nDescription=new\r\nType=1\r\n\r\n");
  Save(program, 2, L"newer");
  EXPECT_EQ(ReadFileBytes(SettingsFile()),
            "[Other]\r\nkeep=1\r\n\r\n[auto]\r\nDescription=newer\r\nType=2\r\n\r\n");
  EXPECT_TRUE(program.Requests().empty());
  CloseWithExitButton(program);
}

// A settings file kept elsewhere by a Unix symbolic link (a synced folder,
// say): a save writes the file the link leads to, the link stays a link, and
// an unattended run reads through it.
TEST_F(AutoRunTest, ASaveThroughALinkedSettingsFileWritesWhereTheLinkLeads) {
  const ScopedFolder elsewhere(RoamingFolder() + L"\\synced");
  ASSERT_TRUE(elsewhere);
  const std::wstring target = elsewhere.Path() + L"\\Tolvane.ini";
  WriteFileBytes(target, "[Auto]\r\nType=0\r\nDescription=old\r\n\r\n");
  PutSettings("");
  DeleteFileW(SettingsFile().c_str());
  const UnixLink link(SettingsFile(), target);
  ASSERT_TRUE(link.Made()) << testing::PrintToString(link.Describe());
  {
    Program program;
    ASSERT_TRUE(program.WaitForWindow());
    Save(program, 1, L"through the link");
    CloseWithExitButton(program);
  }
  // Still a link to the same file; and where the system says it leads, which
  // is what the program's save follows.
  EXPECT_TRUE(link.LeadsTo(target));
  EXPECT_EQ(FinalPathOf(SettingsFile()), FinalPathOf(target));
  EXPECT_EQ(ReadFileBytes(target), "[Auto]\r\nType=1\r\nDescription=through the link\r\n\r\n");
  EXPECT_EQ(FolderEntries(DataFolder()), std::vector<std::wstring>{L"Tolvane.ini"});
  EXPECT_EQ(FolderEntries(elsewhere.Path()), std::vector<std::wstring>{L"Tolvane.ini"});
  const Request request = RunUnattended();
  EXPECT_EQ(request.type, 12u);
  EXPECT_EQ(request.description, u"through the link");
}

TEST_F(AutoRunTest, AFileWithAUtf8MarkStaysUtf8AndANewFileIsAnsi) {
  PutSettings("\xEF\xBB\xBF[Auto]\r\nType=0\r\n");
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  Save(program, 1, L"システム");
  EXPECT_EQ(ReadFileBytes(SettingsFile()),
            "\xEF\xBB\xBF[Auto]\r\nType=1\r\nDescription=\xE3\x82\xB7\xE3\x82\xB9\xE3\x83\x86\xE3\x83\xA0"
            "\r\n\r\n");
  DeleteFileW(SettingsFile().c_str());
  Save(program, 1, L"システム");
  EXPECT_EQ(ReadFileBytes(SettingsFile()),
            "[Auto]\r\nType=1\r\nDescription=\x83\x56\x83\x58\x83\x65\x83\x80\r\n\r\n");
  CloseWithExitButton(program);
}

// Settings bytes in, one unattended request out: what the window shows
// while the request runs, and what the request carries.
struct SettingsCase {
  std::string name;
  std::optional<std::string> bytes;  // none: no settings file at all
  int selection;
  unsigned type;
  std::u16string shown;  // the description box while busy
  std::u16string sent;   // empty: the text shown
};

std::string TenMegabytesWithTheDataAtTheEnd() {
  std::string bytes;
  bytes.reserve(10'500'000);
  for (int section = 0; bytes.size() < 10'000'000; ++section) {
    bytes += "[Filler" + std::to_string(section) + "]\r\n";
    for (int key = 0; key < 50; ++key) {
      bytes += "key" + std::to_string(key) + "=" + std::string(150, 'v') + "\r\n";
    }
  }
  return bytes + "[Auto]\r\nType=2\r\nDescription=at the very end\r\n";
}

std::vector<SettingsCase> SettingsCases() {
  const std::u16string loneSurrogate{u'a', 0xD800, u'b'};
  return {
      {"NoFileGivesTheWindowsDefaults", std::nullopt, 0, 0, u"インストール", {}},
      {"AnEmptyDescriptionBecomesTheProgramsName", "[Auto]\r\nType=1\r\nDescription=\r\n", 1, 12,
       u"Tolvane", {}},
      {"AKindOutsideTheListLeavesNoSelection", "[Auto]\r\nType=5\r\nDescription=from the file\r\n",
       -1, 0, u"from the file", {}},
      {"KeysInOtherCaseAndAHexadecimalKind",
       "; by hand\r\n[Other]\r\nkeep = 1\r\n[auto]\r\nTYPE=0x2\r\ndescription=  padded  \r\n", 2, 7,
       u"padded", {}},
      {"TenThousandCharactersSendExactly255",
       "[Auto]\r\nType=1\r\nDescription=" + std::string(10000, 'x') + "\r\n", 1, 12,
       std::u16string(10000, u'x'), std::u16string(255, u'x')},
      {"TenMegabytesWithTheDataAtTheEnd", TenMegabytesWithTheDataAtTheEnd(), 2, 7,
       u"at the very end", {}},
      {"ALoneSurrogateInUtf16GoesOutAsRead",
       Utf16LeWithMark(u"[Auto]\r\nType=0\r\nDescription=" + loneSurrogate + u"\r\n\r\n"), 0, 0,
       loneSurrogate, {}},
  };
}

class SettingsBytesIn : public AutoRunTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsBytesIn, OneUnattendedRequestOut) {
  const SettingsCase& row = GetParam();
  if (row.bytes) PutSettings(*row.bytes);
  Program program(L"/A", {ServiceBehaviour::Answer::Accept, true});
  ASSERT_TRUE(WaitUntilBusy(program, 30000));
  EXPECT_EQ(program.Selection(), row.selection);
  EXPECT_EQ(program.Text(program.Control(ui::kIdEdit)), std::wstring(row.shown.begin(), row.shown.end()));
  program.ReleaseService();
  // Ends by itself, with no box.
  EXPECT_EQ(program.WaitForExit(30000), 0);
  const std::vector<Request> requests = program.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].event, 100u);
  EXPECT_EQ(requests[0].type, row.type);
  EXPECT_EQ(requests[0].sequence, 0);
  EXPECT_EQ(requests[0].description, row.sent.empty() ? row.shown : row.sent);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsBytesIn, ::testing::ValuesIn(SettingsCases()),
                         [](const auto& param) { return param.param.name; });

TEST_F(AutoRunTest, AnUnattendedRefusalShowsTheErrorBoxAndClosesAfterOk) {
  Program program(L"/A", {ServiceBehaviour::Answer::Refuse});
  const Box box = program.WaitForBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box.text, L"失敗しました。");
  EXPECT_EQ(box.icon, BoxIcon::Error);
  Program::Answer(box);
  EXPECT_EQ(program.WaitForExit(), 0);
}

struct UnreadableCase {
  const char* name;
  bool folder;  // else a file another process holds open without sharing
};

class UnreadableSettings : public AutoRunTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableSettings, ShowTheErrorBoxNamingThePathAndMakeNoRequest) {
  PutSettings("[Auto]\r\nType=1\r\n");
  support::UniqueFile lock;
  if (GetParam().folder) {
    DeleteFileW(SettingsFile().c_str());
    CreateDirectoryW(SettingsFile().c_str(), nullptr);
  } else {
    lock.reset(CreateFileW(SettingsFile().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(lock);
  }
  Program program(L"/A");
  const Box box = program.WaitForBox();
  ASSERT_TRUE(box);
  EXPECT_NE(box.text.find(SettingsFile()), std::wstring::npos) << testing::PrintToString(box.text);
  EXPECT_EQ(box.text.back(), L'.');
  EXPECT_EQ(box.icon, BoxIcon::Error);
  Program::SaveShot(box.window, std::string("box-settings-") + GetParam().name);
  Program::Answer(box);
  ASSERT_TRUE(WaitUntil([&] { return !program.BoxOpen(); }));
  ASSERT_TRUE(program.WaitForWindow());
  EXPECT_EQ(program.Caption(), L"Tolvane");
  EXPECT_TRUE(program.Requests().empty());
  // Still unattended: a success by hand shows no box and ends the program.
  program.Click(ui::kIdButtonExecute);
  EXPECT_EQ(program.WaitForExit(), 0);
  EXPECT_EQ(program.Requests().size(), 1u);
  RemoveDirectoryW(SettingsFile().c_str());
}

INSTANTIATE_TEST_SUITE_P(Causes, UnreadableSettings,
                         ::testing::Values(UnreadableCase{"folder", true},
                                           UnreadableCase{"locked", false}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace e2e
