// Steps on the settings file that wait (for a file another program holds),
// and what stands in the way of one: the window is up and answers while a
// step waits, a close or the session's end waits for a save's outcome, and
// something of the user's under the name of the change record stops only
// the change in place that needs the name.
#include "ProgramTest.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>

namespace e2e {
namespace {

// The test's own copy of the change record's layout (version 2): the mark,
// the version, the file's volume and number (two words), the old text's
// length and hash, the new one's, the hash of all that, the two texts.
std::uint64_t Fnv1a(std::string_view bytes) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001B3ull;
  return hash;
}

void Put(std::string& bytes, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

// The record of a change of the file at path from old to text.
std::string ChangeRecordFor(const std::wstring& path, const std::string& old, const std::string& text) {
  const Kelmor::UniqueFile file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  EXPECT_TRUE(file && GetFileInformationByHandle(file.get(), &information));
  std::uint64_t number[2] = {(std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow, 0};
  // FILE_ID_INFO (class 18), which the headers give only to Windows 8 builds.
  struct {
    std::uint64_t volume;
    unsigned char fileId[16];
  } identity{};
  if (GetFileInformationByHandleEx(file.get(), static_cast<FILE_INFO_BY_HANDLE_CLASS>(18), &identity, sizeof identity)) {
    std::memcpy(number, identity.fileId, sizeof number);
  }
  std::string bytes = "Tolvane change\r\n";
  Put(bytes, 2);
  Put(bytes, information.dwVolumeSerialNumber);
  Put(bytes, number[0]);
  Put(bytes, number[1]);
  Put(bytes, old.size());
  Put(bytes, Fnv1a(old));
  Put(bytes, text.size());
  Put(bytes, Fnv1a(text));
  Put(bytes, Fnv1a(bytes));
  return bytes + old + text;
}

const std::string kOld = "[Auto]\r\nType=0\r\nDescription=old\r\n\r\n";
const std::string kNew = "[Auto]\r\nType=1\r\nDescription=finished\r\n\r\n";

std::wstring RecordPath() { return SettingsFile() + L".tolvane-change"; }

bool Answers(HWND window) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored) != 0;
}

class WaitingStepTest : public ProgramTest {};

// A change an earlier save could not end is finished with the window up:
// while another program keeps the file from being written, the window
// shows and answers, and once that program lets go the change is made
// (the step waits within its patience, which a finishing made before the
// window would have spent).
TEST_F(WaitingStepTest, TheStartFinishesAnInterruptedChangeWithItsWindowUp) {
  PutSettings(kOld);
  WriteFileBytes(RecordPath(), ChangeRecordFor(SettingsFile(), kOld, kNew));
  Kelmor::UniqueFile reader = OpenAsReader(SettingsFile(), FILE_SHARE_READ);
  ASSERT_TRUE(reader);
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  EXPECT_TRUE(Answers(program.Window()));
  EXPECT_EQ(ReadFileBytes(SettingsFile()), kOld);
  reader.reset();
  EXPECT_TRUE(WaitUntil(
      [] { return ReadFileBytes(SettingsFile()) == kNew && GetFileAttributesW(RecordPath().c_str()) == INVALID_FILE_ATTRIBUTES; },
      5000))
      << testing::PrintToString(ReadFileBytes(SettingsFile()));
  EXPECT_FALSE(program.BoxOpen());
  CloseWithExitButton(program);
}

// How a close is asked for.
enum class CloseBy { Message, CloseBox, ExitButton };

void AskToClose(const Program& program, CloseBy how) {
  if (how == CloseBy::Message) PostMessageW(program.Window(), WM_CLOSE, 0, 0);
  if (how == CloseBy::CloseBox) PostMessageW(program.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
  if (how == CloseBy::ExitButton) program.Click(ui::kIdButtonClose);
}

struct CloseWhileSaving {
  const char* name;
  CloseBy how;
  bool twoNames;  // the file has a second name: the save changes it in place
  bool letsGo;    // the reader lets go within the save's patience
};

void PrintTo(const CloseWhileSaving& row, std::ostream* out) { *out << row.name; }

class CloseWhileASaveWaits : public WaitingStepTest, public ::testing::WithParamInterface<CloseWhileSaving> {};

// A close while a save waits for a file another program holds (a reader
// sharing everything, as a scanner) waits for the save's outcome, however
// it is asked for, and a second close changes nothing: the reader lets go
// within the save's patience, and the program ends without a word with the
// new text under every name; it holds on, and the box naming the file comes
// first, the end after OK, the old text whole and nothing beside it.
TEST_P(CloseWhileASaveWaits, EndsTheProgramOnlyOnceTheSaveHasItsOutcome) {
  const CloseWhileSaving& row = GetParam();
  PutSettings(kOld);
  const std::wstring otherName = DataFolder() + L"other-name.ini";
  if (row.twoNames) {
    ASSERT_TRUE(CreateHardLinkW(otherName.c_str(), SettingsFile().c_str(), nullptr));
  }
  const std::string saved = "[Auto]\r\nType=0\r\nDescription=new\r\n\r\n";
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  program.SetDescription(L"new");
  Kelmor::UniqueFile holder = OpenAsReader(SettingsFile(), kShareAll);
  ASSERT_TRUE(holder);
  program.Click(ui::kIdButtonSave);
  // A change in place is not kept waiting by a reader; a replacement is,
  // and its new file is there by then.
  if (!row.twoNames) {
    ASSERT_TRUE(WaitUntil(SaveWaitsToReplace));
  }
  AskToClose(program, row.how);
  AskToClose(program, row.how);
  if (row.letsGo) {
    // Real time, not stretched: the save's patience is the program's own.
    Sleep(700);
    EXPECT_TRUE(row.twoNames || !program.Exited()) << "ended while its save waited";
    holder.reset();
    EXPECT_EQ(program.WaitForExit(), 0);
    EXPECT_EQ(ReadFileBytes(SettingsFile()), saved);
    if (row.twoNames) {
      EXPECT_EQ(ReadFileBytes(otherName), saved);
    }
  } else {
    const Box box = program.WaitForBox();
    ASSERT_TRUE(box) << "no box";
    if (row.how == CloseBy::Message) Program::SaveShot(box.window, "box-close-waits-for-a-held-file");
    EXPECT_EQ(box.icon, BoxIcon::Error);
    const std::wstring named = L"ファイル \"" + SettingsFile() + L"\" に書き込めません。 ";
    EXPECT_EQ(box.text.substr(0, named.size()), named);
    Pause(300);
    EXPECT_FALSE(program.Exited()) << "ended before its box was answered";
    holder.reset();
    Program::Answer(box);
    EXPECT_EQ(program.WaitForExit(), 0);
    EXPECT_EQ(ReadFileBytes(SettingsFile()), kOld);
  }
  std::vector<std::wstring> names{L"Tolvane.ini"};
  if (row.twoNames) names.insert(names.begin(), L"other-name.ini");
  EXPECT_EQ(FolderEntries(DataFolder()), names);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CloseWhileASaveWaits,
    ::testing::Values(CloseWhileSaving{"LetsGoClosedByMessage", CloseBy::Message, false, true},
                      CloseWhileSaving{"LetsGoClosedByTheCloseBox", CloseBy::CloseBox, false, true},
                      CloseWhileSaving{"TwoNamesClosedByExit", CloseBy::ExitButton, true, true},
                      CloseWhileSaving{"HoldsOnClosedByMessage", CloseBy::Message, false, false},
                      CloseWhileSaving{"HoldsOnClosedByExit", CloseBy::ExitButton, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

// The session ends (log off, shut down) while a save waits for a held file:
// the program lets the system go on, and once it has answered the end (the
// system then ends the process, as the test does) the save has its new text
// in place, the reader having let go within its patience.
TEST_F(WaitingStepTest, TheSessionsEndWaitsForASave) {
  PutSettings(kOld);
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  program.SetDescription(L"before the end");
  Kelmor::UniqueFile holder = OpenAsReader(SettingsFile(), kShareAll);
  ASSERT_TRUE(holder);
  program.Click(ui::kIdButtonSave);
  ASSERT_TRUE(WaitUntil(SaveWaitsToReplace));
  EXPECT_EQ(program.QueryEndSession(), 1);
  // Real time, not stretched: the save's patience is the program's own.
  std::thread letGo([&] {
    Sleep(700);
    holder.reset();
  });
  EXPECT_TRUE(program.EndSession());
  program.Kill();
  letGo.join();
  EXPECT_EQ(ReadFileBytes(SettingsFile()), "[Auto]\r\nType=0\r\nDescription=before the end\r\n\r\n");
  EXPECT_EQ(FolderEntries(DataFolder()), std::vector<std::wstring>{L"Tolvane.ini"});
}

// Something of the user's under the name of the change record (a folder,
// empty or holding a file, or a file that is no record) is left as it is:
// an unattended start and a plain save go on as if it were not there; the
// change in place of a file with a second name, which needs the name, ends
// in the box naming the settings file and what is in the way.
TEST_F(WaitingStepTest, SomethingUnderTheRecordsNameStopsOnlyAChangeInPlace) {
  const std::wstring otherName = DataFolder() + L"other-name.ini";
  const std::wstring nowhere = DataFolder() + L"nowhere.txt";
  for (int shape = 0; shape < 4; ++shape) {
    SCOPED_TRACE(shape == 0   ? "an empty folder"
                 : shape == 1 ? "a folder holding a file"
                 : shape == 2 ? "a file that is no record"
                              : "a link that leads nowhere");
    RemoveTree(RoamingFolder() + L"\\Kelmor Project");
    PutSettings("[Auto]\r\nType=2\r\nDescription=in the way\r\n");
    std::optional<UnixLink> link;
    if (shape < 2) {
      ASSERT_TRUE(CreateDirectoryW(RecordPath().c_str(), nullptr));
      if (shape == 1) WriteFileBytes(RecordPath() + L"\\inside", "the user's");
    } else if (shape == 2) {
      WriteFileBytes(RecordPath(), "Tolvane change\r\nnot a record");
    } else {
      // Made to a file, which then goes.
      WriteFileBytes(nowhere, "");
      link.emplace(RecordPath(), nowhere);
      ASSERT_TRUE(link->Made()) << testing::PrintToString(link->Describe());
      ASSERT_TRUE(DeleteFileW(nowhere.c_str()));
    }
    const std::vector<Request> requests = UnattendedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].description, u"in the way");
    {
      Program program;
      ASSERT_TRUE(program.WaitForWindow());
      program.SetDescription(L"saved");
      program.Click(ui::kIdButtonSave);
      EXPECT_TRUE(WaitUntil([] { return ReadFileBytes(SettingsFile()).find("saved") != std::string::npos; }));
      ASSERT_TRUE(CreateHardLinkW(otherName.c_str(), SettingsFile().c_str(), nullptr));
      const std::string before = ReadFileBytes(SettingsFile());
      program.SetDescription(L"in place");
      program.Click(ui::kIdButtonSave);
      const Box box = program.WaitForBox();
      ASSERT_TRUE(box);
      EXPECT_EQ(box.icon, BoxIcon::Error);
      EXPECT_EQ(box.text, L"ファイル \"" + SettingsFile() + L"\" に書き込めません。 変更の記録に使う名前 \"" + RecordPath() +
                              L"\" に、別のファイルかフォルダーがあります。.");
      if (shape == 0) Program::SaveShot(box.window, "box-record-name-taken");
      Program::Answer(box);
      EXPECT_TRUE(WaitUntil([&] { return !program.BoxOpen(); }));
      CloseWithExitButton(program);
      EXPECT_EQ(ReadFileBytes(SettingsFile()), before);
      EXPECT_EQ(ReadFileBytes(otherName), before);
    }
    if (shape < 2) {
      EXPECT_TRUE(FolderExists(RecordPath()));
      EXPECT_EQ(FolderEntries(RecordPath()), shape == 1 ? std::vector<std::wstring>{L"inside"} : std::vector<std::wstring>{});
    } else if (shape == 2) {
      EXPECT_EQ(ReadFileBytes(RecordPath()), "Tolvane change\r\nnot a record");
    } else {
      EXPECT_EQ(GetFileAttributesW(nowhere.c_str()), INVALID_FILE_ATTRIBUTES) << "made where the link leads";
      // Still the link: a file put where it leads is what its name opens.
      WriteFileBytes(nowhere, "");
      EXPECT_TRUE(link->LeadsTo(nowhere)) << testing::PrintToString(link->Describe());
    }
  }
  RemoveTree(RoamingFolder() + L"\\Kelmor Project");
}

}  // namespace
}  // namespace e2e
