#include "ProgramTest.h"

#include <algorithm>
#include <cstdio>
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

  // The settings file made a link to target that leads nowhere: made to a
  // file there, which then goes.
  static void LinkTheSettingsFileToNowhere(std::optional<UnixLink>& link, const std::wstring& target) {
    WriteFileBytes(target, "");
    PutSettings("");
    DeleteFileW(SettingsFile().c_str());
    link.emplace(SettingsFile(), target);
    ASSERT_TRUE(link->Made()) << testing::PrintToString(link->Describe());
    ASSERT_TRUE(DeleteFileW(target.c_str()));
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
  EXPECT_EQ(WhereThePathLeads(SettingsFile()), WhereThePathLeads(target));
  EXPECT_EQ(ReadFileBytes(target), "[Auto]\r\nType=1\r\nDescription=through the link\r\n\r\n");
  EXPECT_EQ(FolderEntries(DataFolder()), std::vector<std::wstring>{L"Tolvane.ini"});
  EXPECT_EQ(FolderEntries(elsewhere.Path()), std::vector<std::wstring>{L"Tolvane.ini"});
  const Request request = RunUnattended();
  EXPECT_EQ(request.type, 12u);
  EXPECT_EQ(request.description, u"through the link");
}

// A link to a settings file not made yet: the save makes the file where the
// link leads, the link stays, and an unattended run reads through it.
TEST_F(AutoRunTest, ASaveThroughADanglingLinkMakesItsTargetAndKeepsTheLink) {
  const ScopedFolder elsewhere(RoamingFolder() + L"\\synced");
  ASSERT_TRUE(elsewhere);
  const std::wstring target = elsewhere.Path() + L"\\later.ini";
  std::optional<UnixLink> made;
  LinkTheSettingsFileToNowhere(made, target);
  ASSERT_FALSE(HasFatalFailure());
  const UnixLink& link = *made;
  {
    Program program;
    ASSERT_TRUE(program.WaitForWindow());
    Save(program, 2, L"made through the link");
    CloseWithExitButton(program);
  }
  EXPECT_TRUE(link.LeadsTo(target)) << testing::PrintToString(link.Describe());
  EXPECT_EQ(ReadFileBytes(target), "[Auto]\r\nType=2\r\nDescription=made through the link\r\n\r\n");
  EXPECT_EQ(FolderEntries(elsewhere.Path()), std::vector<std::wstring>{L"later.ini"});
  const Request request = RunUnattended();
  EXPECT_EQ(request.type, 7u);
  EXPECT_EQ(request.description, u"made through the link");
}

// Presses the save button and expects its error box; the box is answered
// (after a picture of it, when named).
static std::wstring FailedSave(Program& program, const char* shot = nullptr);

// A link to a name with a colon (a stream of another file, which a folder's
// check does not cover) that leads nowhere yet: the save is refused with its
// box, and nothing is left where the link leads.
TEST_F(AutoRunTest, ASaveThroughADanglingLinkToAStreamLeavesNothingWhereItLeads) {
  const ScopedFolder elsewhere(RoamingFolder() + L"\\synced");
  ASSERT_TRUE(elsewhere);
  const std::wstring target = elsewhere.Path() + L"\\new.dat:s";
  WriteFileBytes(target, "");
  ASSERT_EQ(FolderEntries(elsewhere.Path()), std::vector<std::wstring>{L"new.dat:s"})
      << "no such file can be made here";
  std::optional<UnixLink> link;
  LinkTheSettingsFileToNowhere(link, target);
  ASSERT_FALSE(HasFatalFailure());
  {
    Program program;
    ASSERT_TRUE(program.WaitForWindow());
    program.SetDescription(L"through a stream");
    const std::wstring text = FailedSave(program);
    EXPECT_EQ(text.substr(0, text.find(L"。") + 1), L"ファイル \"" + SettingsFile() + L"\" に書き込めません。");
    CloseWithExitButton(program);
  }
  EXPECT_EQ(FolderEntries(elsewhere.Path()), std::vector<std::wstring>{});
}

static std::wstring FailedSave(Program& program, const char* shot) {
  program.Click(ui::kIdButtonSave);
  const Box box = program.WaitForBox();
  if (!box) return L"no box";
  EXPECT_EQ(box.icon, BoxIcon::Error);
  if (shot != nullptr) Program::SaveShot(box.window, shot);
  Program::Answer(box);
  EXPECT_TRUE(WaitUntil([&] { return !program.BoxOpen(); }));
  return box.text;
}

// A read-only settings file stays as it is: the save says it cannot write
// it, and changes neither its text nor its attributes.
TEST_F(AutoRunTest, AReadOnlySettingsFileIsRefusedAndLeftAsItIs) {
  const std::string old = "[Auto]\r\nType=0\r\nDescription=keep me\r\n\r\n";
  PutSettings(old);
  ASSERT_TRUE(SetFileAttributesW(SettingsFile().c_str(), FILE_ATTRIBUTE_READONLY));
  const DWORD attributes = GetFileAttributesW(SettingsFile().c_str());
  {
    Program program;
    ASSERT_TRUE(program.WaitForWindow());
    program.SetDescription(L"new");
    const std::wstring text = FailedSave(program, "box-settings-read-only");
    EXPECT_EQ(text, L"ファイル \"" + SettingsFile() + L"\" に書き込めません。 アクセスが拒否されました。.");
    CloseWithExitButton(program);
  }
  EXPECT_EQ(ReadFileBytes(SettingsFile()), old);
  EXPECT_EQ(GetFileAttributesW(SettingsFile().c_str()), attributes);
  EXPECT_EQ(FolderEntries(DataFolder()), std::vector<std::wstring>{L"Tolvane.ini"});
  SetFileAttributesW(SettingsFile().c_str(), FILE_ATTRIBUTE_NORMAL);
}

class MomentaryReader : public AutoRunTest, public ::testing::WithParamInterface<DWORD> {};

// Someone reading the file for a moment (a scanner sharing everything, or a
// plainer reader that lets others only read) does not make the save fail:
// it waits, the window answering, and saves once the reader lets go.
TEST_P(MomentaryReader, IsWaitedOut) {
  PutSettings("[Auto]\r\nType=0\r\nDescription=old\r\n\r\n");
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  program.SetKind(1);
  program.SetDescription(L"after the reader");
  {
    Kelmor::UniqueFile reader = OpenAsReader(SettingsFile(), GetParam());
    ASSERT_TRUE(reader);
    program.Click(ui::kIdButtonSave);
    // Real time, not stretched: the save's patience is the program's own.
    const ULONGLONG letGoAt = GetTickCount64() + 1500;
    EXPECT_TRUE(AnswersWithin(program.Window(), 1000));
    while (GetTickCount64() < letGoAt) Sleep(20);
    EXPECT_FALSE(program.BoxOpen()) << "gave up while the reader held the file";
  }
  EXPECT_TRUE(WaitUntil([&] {
    return ReadFileBytes(SettingsFile()) == "[Auto]\r\nType=1\r\nDescription=after the reader\r\n\r\n";
  })) << testing::PrintToString(ReadFileBytes(SettingsFile()));
  EXPECT_FALSE(program.BoxOpen());
  EXPECT_EQ(FolderEntries(DataFolder()), std::vector<std::wstring>{L"Tolvane.ini"});
  CloseWithExitButton(program);
}

INSTANTIATE_TEST_SUITE_P(Sharing, MomentaryReader, ::testing::Values(kShareAll, DWORD{FILE_SHARE_READ}),
                         [](const auto& param) { return std::string(param.param == kShareAll ? "All" : "ReadOnly"); });

class LastingReader : public AutoRunTest, public ::testing::WithParamInterface<DWORD> {};

// Someone holding it open longer: the save gives up on its own after a
// short while, with the old text whole and nothing left beside it.
TEST_P(LastingReader, EndsTheSaveWithTheBoxAndTheOldTextWhole) {
  const std::string old = "[Auto]\r\nType=0\r\nDescription=old\r\n\r\n";
  PutSettings(old);
  const std::wstring named = L"ファイル \"" + SettingsFile() + L"\" に書き込めません。 ";
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  program.SetDescription(L"new");
  {
    const Kelmor::UniqueFile reader = OpenAsReader(SettingsFile(), GetParam());
    ASSERT_TRUE(reader);
    // The box comes while the reader still holds the file.
    const std::wstring text = FailedSave(program);
    EXPECT_EQ(text.substr(0, named.size()), named);
    EXPECT_EQ(text.back(), L'.');
  }
  EXPECT_EQ(ReadFileBytes(SettingsFile()), old);
  EXPECT_EQ(FolderEntries(DataFolder()), std::vector<std::wstring>{L"Tolvane.ini"});
  CloseWithExitButton(program);
}

INSTANTIATE_TEST_SUITE_P(Sharing, LastingReader, ::testing::Values(kShareAll, DWORD{FILE_SHARE_READ}),
                         [](const auto& param) { return std::string(param.param == kShareAll ? "All" : "ReadOnly"); });

// A file of the user's with the name a careless save would take for its
// temporary file survives a save and a failed one; a hidden settings file
// stays hidden.
TEST_F(AutoRunTest, AUsersFileBesideTheSettingsFileSurvivesAndAttributesStay) {
  PutSettings("[Auto]\r\nType=0\r\n");
  ASSERT_TRUE(SetFileAttributesW(SettingsFile().c_str(), FILE_ATTRIBUTE_HIDDEN));
  const std::wstring users = SettingsFile() + L".tmp";
  WriteFileBytes(users, "the user's");
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  Save(program, 1, L"saved");
  EXPECT_EQ(ReadFileBytes(SettingsFile()), "[Auto]\r\nType=1\r\nDescription=saved\r\n\r\n");
  EXPECT_EQ(GetFileAttributesW(SettingsFile().c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});
  {
    const Kelmor::UniqueFile reader = OpenAsReader(SettingsFile(), kShareAll);
    program.SetDescription(L"not saved");
    FailedSave(program);
  }
  EXPECT_EQ(ReadFileBytes(users), "the user's");
  EXPECT_EQ(FolderEntries(DataFolder()), (std::vector<std::wstring>{L"Tolvane.ini", L"Tolvane.ini.tmp"}));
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
  Kelmor::UniqueFile lock;
  if (GetParam().folder) {
    DeleteFileW(SettingsFile().c_str());
    CreateDirectoryW(SettingsFile().c_str(), nullptr);
  } else {
    lock = OpenAsSoleWriter(SettingsFile());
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

// The system's words for a file too large to be read whole, as the box
// gives them: its number where the system has none (Wine).
std::wstring FileTooLargeCause() {
  wchar_t text[512] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_TOO_LARGE, 0, text,
                 512, nullptr);
  std::wstring cause = text;
  while (!cause.empty() && cause.back() <= L' ') cause.pop_back();
  return cause.empty() ? L"エラー 223" : cause;
}

// A settings file one byte larger than the largest the program reads (100
// MiB, sparse here) would run the address space out: it is refused unread,
// with the box naming it, at an unattended start (no request) and at Save
// (nothing changed).
TEST_F(AutoRunTest, AFileTooLargeToReadGivesTheBoxAtAnUnattendedStartAndAtSave) {
  constexpr LONGLONG kTooLarge = (LONGLONG{100} << 20) + 1;
  PutSettings("");
  {
    const Kelmor::UniqueFile file(CreateFileW(SettingsFile().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    LARGE_INTEGER end{};
    end.QuadPart = kTooLarge;
    ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.get()));
  }
  std::wstring expected = L"ファイル \"" + SettingsFile() + L"\" を開けません。 " + FileTooLargeCause();
  if (expected.back() > L'.') expected += L'.';
  {
    Program program(L"/A");
    const Box box = program.WaitForBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box.text, expected);
    EXPECT_EQ(box.icon, BoxIcon::Error);
    Program::Answer(box);
    ASSERT_TRUE(WaitUntil([&] { return !program.BoxOpen(); }));
    ASSERT_TRUE(program.WaitForWindow());
    EXPECT_TRUE(program.Requests().empty());
    CloseWithExitButton(program);
  }
  {
    Program program;
    ASSERT_TRUE(program.WaitForWindow());
    EXPECT_EQ(FailedSave(program), expected);
    CloseWithExitButton(program);
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(SettingsFile().c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ((LONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow, kTooLarge);
  EXPECT_EQ(FolderEntries(DataFolder()), std::vector<std::wstring>{L"Tolvane.ini"});
}

// The largest file the program reads, in the shape that would cost the
// most to hold (nothing but empty sections) and in the most a file that is
// read may build (as many sections and lines as a document takes, the rest
// one value): an unattended start either makes its request from it or
// gives the box saying the file is too large, and never ends without a word
// (the 32-bit program, in its 2 GiB, above all).
TEST_F(AutoRunTest, AnUnattendedStartOnTheLargestFileOfEachShapeRequestsOrGivesTheBox) {
  constexpr std::size_t kLargest = std::size_t{100} << 20;
  constexpr std::size_t kMostSections = std::size_t{1} << 18;
  constexpr std::size_t kMostLines = std::size_t{1} << 21;
  const std::string autoRun = "[Auto]\r\nType=1\r\nDescription=largest\r\n";
  std::string emptySections = autoRun;
  emptySections.reserve(kLargest);
  while (emptySections.size() + 3 < kLargest - 4096) emptySections += "[]\n";
  std::string atTheBounds = autoRun;
  atTheBounds.reserve(kLargest);
  for (std::size_t i = 1; i < kMostSections; ++i) atTheBounds += "[]\r\n";
  for (std::size_t i = kMostSections + 3; i < kMostLines; ++i) atTheBounds += "=\r\n";
  atTheBounds += "k=" + std::string(kLargest - 4096 - atTheBounds.size(), 'v') + "\r\n";
  std::wstring tooLarge = L"ファイル \"" + SettingsFile() + L"\" を開けません。 " + FileTooLargeCause();
  if (tooLarge.back() > L'.') tooLarge += L'.';
  struct Shape {
    const char* name;
    const std::string* text;
    bool read;
  };
  for (const Shape& shape : {Shape{"empty sections", &emptySections, false}, Shape{"at the bounds", &atTheBounds, true}}) {
    SCOPED_TRACE(shape.name);
    PutSettings(*shape.text);
    Program program(L"/A");
    if (shape.read) {
      EXPECT_EQ(program.WaitForExit(120000), 0);
      const std::vector<Request> requests = program.Requests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].description, u"largest");
    } else {
      const Box box = program.WaitForBox(120000);
      ASSERT_TRUE(box);
      EXPECT_EQ(box.text, tooLarge);
      Program::Answer(box);
      ASSERT_TRUE(WaitUntil([&] { return !program.BoxOpen(); }));
      ASSERT_TRUE(program.WaitForWindow());
      EXPECT_TRUE(program.Requests().empty());
      CloseWithExitButton(program);
    }
    EXPECT_EQ(ReadFileBytes(SettingsFile()).size(), shape.text->size());
  }
}

// A writer holding the file so that nobody may read it, longer than the
// program waits (it lets go once the box is up): the unattended read gives
// up after about two seconds with the box, and the window answers
// throughout, since the read is not made on its thread.
TEST_F(AutoRunTest, AWriterHoldingTheFileLongerThanThePatienceGivesTheBoxAndTheWindowAnswersMeanwhile) {
  PutSettings("[Auto]\r\nType=1\r\nDescription=held\r\n");
  Kelmor::UniqueFile writer = OpenAsSoleWriter(SettingsFile());
  ASSERT_TRUE(writer);
  const DWORD start = GetTickCount();
  Program program(L"/A");
  // Waiting for the window asks it twice to answer: a read on the window's
  // thread would keep both answers until its box was up.
  ASSERT_TRUE(program.WaitForWindow());
  ASSERT_FALSE(program.BoxOpen()) << "the window answered only once the read had given up";
  // And it goes on answering until the box comes: each ask within half a
  // second (stretched like every wait on a slower machine), far longer than
  // an idle window takes.
  DWORD slowest = 0;
  int answered = 0;
  const bool boxShown = WaitUntil([&] {
    if (program.BoxOpen()) return true;
    const DWORD asked = GetTickCount();
    const bool answer = AnswersWithin(program.Window(), 500);
    EXPECT_TRUE(answer);
    answered += answer ? 1 : 0;
    slowest = std::max(slowest, GetTickCount() - asked);
    return false;
  }, 6000);
  ASSERT_TRUE(boxShown) << "no box while the writer held the file";
  EXPECT_GE(answered, 3);
  const DWORD boxAfter = GetTickCount() - start;
  writer.reset();
  EXPECT_GE(boxAfter, 1500u) << "gave up before waiting";
  const Box box = program.WaitForBox();
  ASSERT_TRUE(box);
  const std::wstring named = L"ファイル \"" + SettingsFile() + L"\" を開けません。";
  EXPECT_EQ(box.text.substr(0, named.size()), named);
  std::printf("note: the box came %lu ms after the start; the slowest answer meanwhile took %lu ms\n", boxAfter,
              slowest);
  Program::Answer(box);
  ASSERT_TRUE(WaitUntil([&] { return !program.BoxOpen(); }));
  EXPECT_TRUE(program.Requests().empty());
  CloseWithExitButton(program);
}

}  // namespace
}  // namespace e2e
