#include "ProgramTest.h"

namespace e2e {
namespace {

class AutoRunTest : public ProgramTest {
 protected:
  static void Save(Program& program, int kind, const std::wstring& description) {
    program.SetKind(kind);
    program.SetDescription(description);
    const std::string before = ReadFileBytes(SettingsFile());
    program.Click(ui::kIdButtonSave);
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(SettingsFile()) != before; }, 5000));
    EXPECT_FALSE(program.BoxOpen());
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

TEST_F(AutoRunTest, WithoutASettingsFileAnInstallPointIsMadeWithTheWindowsDefaults) {
  const Request request = RunUnattended();
  EXPECT_EQ(request.type, 0u);
  EXPECT_EQ(request.description, u"インストール");
}

TEST_F(AutoRunTest, AnEmptySavedDescriptionBecomesTheProgramsName) {
  PutSettings("[Auto]\r\nType=1\r\nDescription=\r\n");
  const Request request = RunUnattended();
  EXPECT_EQ(request.type, 12u);
  EXPECT_EQ(request.description, u"Tolvane");
}

TEST_F(AutoRunTest, AKindOutsideTheListLeavesNoSelectionAndKeepsTheSavedDescription) {
  PutSettings("[Auto]\r\nType=5\r\nDescription=from the file\r\n");
  Program program(L"/A", {ServiceBehaviour::Answer::Accept, true});
  ASSERT_TRUE(WaitUntil([&] { return program.WaitForWindow(200) && program.Caption() == kBusyCaption; }));
  EXPECT_EQ(program.Selection(), -1);
  EXPECT_EQ(program.Text(program.Control(ui::kIdEdit)), L"from the file");
  program.ReleaseService();
  EXPECT_EQ(program.WaitForExit(), 0);
  const std::vector<Request> requests = program.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].type, 0u);
  EXPECT_EQ(requests[0].description, u"from the file");
}

TEST_F(AutoRunTest, KeysAndSectionInOtherCaseAndHexadecimalKindsAreRead) {
  PutSettings("; by hand\r\n[Other]\r\nkeep = 1\r\n[auto]\r\nTYPE=0x2\r\ndescription=  padded  \r\n");
  Program program(L"/A", {ServiceBehaviour::Answer::Accept, true});
  ASSERT_TRUE(WaitUntil([&] { return program.WaitForWindow(200) && program.Caption() == kBusyCaption; }));
  EXPECT_EQ(program.Selection(), 2);
  EXPECT_EQ(program.Text(program.Control(ui::kIdEdit)), L"padded");
  program.ReleaseService();
  EXPECT_EQ(program.WaitForExit(), 0);
  ASSERT_EQ(program.Requests().size(), 1u);
  EXPECT_EQ(program.Requests()[0].type, 7u);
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
