// What a real PC does to a save: a kill in the middle of it, another
// program writing the file meanwhile, a brief writer at an unattended
// start, a reader that keeps the save waiting while the user goes on.
#include "ProgramTest.h"

#include <algorithm>
#include <cstdio>

namespace e2e {
namespace {

// About 10 MB of sections, each written as a save writes it (an empty line
// after each; and the kind the window shows at start, 0) or as an editor
// may have left it (none; kind 1).
std::string LargeSettings(const std::string& description, bool asSaved) {
  std::string bytes;
  bytes.reserve(10'500'000);
  for (int section = 0; bytes.size() < 10'000'000; ++section) {
    bytes += "[Filler" + std::to_string(section) + "]\r\n";
    for (int key = 0; key < 50; ++key) bytes += "key" + std::to_string(key) + "=" + std::string(150, 'v') + "\r\n";
    if (asSaved) bytes += "\r\n";
  }
  return bytes + "[Auto]\r\nType=" + (asSaved ? "0" : "1") + "\r\nDescription=" + description + "\r\n" +
         (asSaved ? "\r\n" : "");
}

// Names in the data folder that are not the user's own.
std::vector<std::wstring> NamesOfOurs(const std::vector<std::wstring>& users) {
  std::vector<std::wstring> ours;
  for (const std::wstring& name : FolderEntries(DataFolder())) {
    if (name != L"Tolvane.ini" && std::find(users.begin(), users.end(), name) == users.end()) {
      ours.push_back(name);
    }
  }
  return ours;
}

class InterruptedSaveTest : public ProgramTest {
 protected:
  // Starts a save of the description and kills the program after the time.
  static void KillWhileSaving(const std::wstring& description, DWORD afterMs) {
    Program program;
    ASSERT_TRUE(program.WaitForWindow());
    program.SetDescription(description);
    program.Click(ui::kIdButtonSave);
    Sleep(afterMs);
    program.Kill();
  }
};

// A file with a second name is changed in place; killed at any moment of
// that, the next start (normal, or unattended) finds the old text or the
// new one whole under both names, and nothing of the save's beside them.
TEST_F(InterruptedSaveTest, AKillDuringAChangeInPlaceLeavesTheNextStartOneTextWhole) {
  const std::string old = LargeSettings("old", false);
  const std::string saved = LargeSettings("new", true);
  const std::wstring otherName = DataFolder() + L"other-name.ini";
  bool sawOld = false;
  bool sawNew = false;
  for (const DWORD afterMs : {DWORD{100}, DWORD{300}, DWORD{600}, DWORD{1200}}) {
    SCOPED_TRACE("killed after " + std::to_string(afterMs) + " ms");
    PutSettings(old);
    DeleteFileW(otherName.c_str());
    ASSERT_TRUE(CreateHardLinkW(otherName.c_str(), SettingsFile().c_str(), nullptr));
    KillWhileSaving(L"new", afterMs);
    const bool unattended = afterMs % 200 == 0;
    if (unattended) {
      const std::vector<Request> requests = UnattendedRequests(60000);
      ASSERT_EQ(requests.size(), 1u);
      const bool isNew = requests[0].description == u"new";
      EXPECT_TRUE(isNew || requests[0].description == u"old");
      EXPECT_EQ(ReadFileBytes(SettingsFile()) == saved, isNew);
    } else {
      Program program;
      ASSERT_TRUE(program.WaitForWindow(30000));
      CloseWithExitButton(program);
    }
    const std::string bytes = ReadFileBytes(SettingsFile());
    EXPECT_TRUE(bytes == old || bytes == saved) << bytes.size() << " bytes, ending "
                                                << testing::PrintToString(bytes.substr(bytes.size() - 40));
    sawOld = sawOld || bytes == old;
    sawNew = sawNew || bytes == saved;
    EXPECT_EQ(ReadFileBytes(otherName), bytes);
    EXPECT_EQ(NamesOfOurs({L"other-name.ini"}), std::vector<std::wstring>{});
  }
  // Most likely the kills fell before and after the change's moment too;
  // say so when they did not, since the test then showed less.
  if (!sawOld || !sawNew) std::printf("note: the kills left only %s texts\n", sawOld ? "old" : "new");
  DeleteFileW(otherName.c_str());
}

// Kills while a plain file's temporary copy is being written, then one
// save: only the settings file and the user's own files are there.
TEST_F(InterruptedSaveTest, KillsWhileTheTemporaryFileIsWrittenLeaveNothingAfterTheNextSave) {
  const std::vector<std::wstring> users = {L"Tolvane.ini.tmp", L"Tolvane.ini.bak", L"Tolvane.ini~",
                                           L"Tolvane.tmp", L"Tolvane.ini.new"};
  PutSettings(LargeSettings("old", false));
  for (const std::wstring& name : users) WriteFileBytes(DataFolder() + name, "the user's");
  for (const DWORD afterMs : {DWORD{50}, DWORD{200}, DWORD{400}, DWORD{800}}) {
    KillWhileSaving(L"killed", afterMs);
    const std::string bytes = ReadFileBytes(SettingsFile());
    EXPECT_TRUE(bytes == LargeSettings("old", false) || bytes == LargeSettings("killed", true));
  }
  {
    Program program;
    ASSERT_TRUE(program.WaitForWindow(30000));
    program.SetDescription(L"saved");
    program.Click(ui::kIdButtonSave);
    EXPECT_TRUE(WaitUntil([&] { return ReadFileBytes(SettingsFile()) == LargeSettings("saved", true); }, 60000));
    EXPECT_FALSE(program.BoxOpen());
    CloseWithExitButton(program);
  }
  EXPECT_EQ(NamesOfOurs(users), std::vector<std::wstring>{});
  for (const std::wstring& name : users) EXPECT_EQ(ReadFileBytes(DataFolder() + name), "the user's");
}

// A sync client writing the file at logon, just as the scheduled unattended
// run starts, holds it so that nobody may read it for a moment.
TEST_F(InterruptedSaveTest, AWriterHoldingTheFileAsAnUnattendedRunStartsIsWaitedFor) {
  PutSettings("[Auto]\r\nType=2\r\nDescription=held\r\n");
  Kelmor::UniqueFile writer = OpenAsSoleWriter(SettingsFile());
  ASSERT_TRUE(writer);
  Program program(L"/A");
  Sleep(600);
  writer.reset();
  EXPECT_EQ(program.WaitForExit(), 0);
  EXPECT_FALSE(program.BoxOpen());
  const std::vector<Request> requests = program.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].type, 7u);
  EXPECT_EQ(requests[0].description, u"held");
}

// While a reader keeps the save waiting, the window answers at once, the
// buttons start nothing, and another program writes a section of its own:
// the save then puts its two values into the file as that program left it.
TEST_F(InterruptedSaveTest, WhileASaveWaitsTheWindowAnswersAndAnotherProgramsSectionStays) {
  PutSettings("[Auto]\r\nType=0\r\nDescription=old\r\n\r\n");
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  program.SetKind(1);
  program.SetDescription(L"new");
  {
    Kelmor::UniqueFile reader = OpenAsReader(SettingsFile(), kShareAll);
    ASSERT_TRUE(reader);
    program.Click(ui::kIdButtonSave);
    // As soon as the save waits (not after a time of the test's own, which
    // a busy machine stretches past the save's patience), another program
    // adds its section, sharing as the reader does, and neither button
    // starts anything.
    ASSERT_TRUE(WaitUntil(SaveWaitsToReplace));
    {
      Kelmor::UniqueFile other(CreateFileW(SettingsFile().c_str(), FILE_APPEND_DATA, kShareAll, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_TRUE(other);
      const char section[] = "[Sync]\r\nBy=another\r\n";
      DWORD written = 0;
      WriteFile(other.get(), section, sizeof section - 1, &written, nullptr);
    }
    program.Click(ui::kIdButtonExecute);
    program.Click(ui::kIdButtonSave);
    // The reader holds the file on for longer than one ask may take, and
    // well within the save's patience: a window kept busy by the save would
    // leave an ask unanswered.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 600) {
      DWORD_PTR ignored = 0;
      EXPECT_NE(SendMessageTimeoutW(program.Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored), 0);
      Sleep(20);
    }
  }
  EXPECT_TRUE(WaitUntil([&] {
    return ReadFileBytes(SettingsFile()) == "[Auto]\r\nType=1\r\nDescription=new\r\n\r\n[Sync]\r\nBy=another\r\n\r\n";
  })) << testing::PrintToString(ReadFileBytes(SettingsFile()));
  Pause(300);
  EXPECT_FALSE(program.BoxOpen());
  EXPECT_TRUE(program.Requests().empty());
  EXPECT_EQ(FolderEntries(DataFolder()), std::vector<std::wstring>{L"Tolvane.ini"});
  CloseWithExitButton(program);
}

}  // namespace
}  // namespace e2e
