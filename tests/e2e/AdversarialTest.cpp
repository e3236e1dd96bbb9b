#include "ProgramTest.h"

#include <random>

namespace e2e {
namespace {

using AdversarialTest = ProgramTest;

TEST_F(AdversarialTest, ALibraryPlantedBesideTheProgramIsNeverLoaded) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"tolvane-planted";
  RemoveTree(folder);
  CreateDirectoryW(folder.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(EnvironmentPath("TOLVANE_EXE").c_str(), (folder + L"\\Tolvane.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(EnvironmentPath("TOLVANE_PLANTED").c_str(), (folder + L"\\srclient.dll").c_str(), FALSE));
  {
    Program program(L"", {}, {folder + L"\\Tolvane.exe"});
    ASSERT_TRUE(program.WaitForWindow());
    program.Click(ui::kIdButtonExecute);
    const Box box = program.WaitForBox();
    ASSERT_TRUE(box);
    Program::Answer(box);
    const std::vector<Request> requests = program.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].planted);
    CloseWithExitButton(program);
  }
  RemoveTree(folder);
}

TEST_F(AdversarialTest, TwentyStartsAtTheSameMomentGiveExactlyOneWindow) {
  std::vector<std::unique_ptr<Program>> programs;
  for (int i = 0; i < 20; ++i) {
    programs.push_back(std::make_unique<Program>(L"", ServiceBehaviour{}, Launch{{}, true}));
  }
  for (const auto& program : programs) program->Resume();
  int windows = 0;
  Program* survivor = nullptr;
  for (const auto& program : programs) {
    // Each either shows the window or leaves with 0, showing nothing.
    ASSERT_TRUE(WaitUntil([&] { return program->Exited() || program->WindowShown(); }));
    if (program->Exited()) {
      EXPECT_EQ(program->WaitForExit(), 0);
    } else {
      EXPECT_TRUE(program->WaitForWindow());
      ++windows;
      survivor = program.get();
    }
  }
  EXPECT_EQ(windows, 1);
  if (survivor != nullptr) CloseWithExitButton(*survivor);
}

// A save that fails half-way (no temporary file can be made; the old file
// cannot be replaced) leaves the old file whole and says why.
TEST_F(AdversarialTest, AFailedSaveLeavesTheOldFileWhole) {
  const std::string old = "[Auto]\r\nType=1\r\nDescription=keep me\r\n\r\n";
  PutSettings(old);
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  program.SetDescription(L"replacement");
  const std::wstring temporary = SettingsFile() + L".tmp";
  support::UniqueFile reader;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt == 0 ? "no temporary file can be made" : "the old file cannot be replaced");
    if (attempt == 0) {
      CreateDirectoryW(temporary.c_str(), nullptr);
    } else {
      // The temporary file is written whole, but another reader keeps the
      // old file from being replaced.
      RemoveDirectoryW(temporary.c_str());
      reader.reset(CreateFileW(SettingsFile().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_TRUE(reader);
    }
    program.Click(ui::kIdButtonSave);
    const Box box = program.WaitForBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box.icon, BoxIcon::Error);
    // The settings file itself, never the temporary file beside it.
    const std::wstring named = L"ファイル \"" + SettingsFile() + L"\" に書き込めません。";
    EXPECT_EQ(box.text.substr(0, named.size()), named);
    Program::Answer(box);
    ASSERT_TRUE(WaitUntil([&] { return !program.BoxOpen(); }));
    EXPECT_EQ(ReadFileBytes(SettingsFile()), old);
  }
  EXPECT_EQ(GetFileAttributesW(temporary.c_str()), INVALID_FILE_ATTRIBUTES);
  CloseWithExitButton(program);
}

TEST_F(AdversarialTest, ALoneSurrogateTypedInSurvivesASaveToAUtf16File) {
  const std::u16string description{u'a', 0xD800, u'b'};
  const std::string bytes =
      Utf16LeWithMark(u"[Auto]\r\nType=0\r\nDescription=" + description + u"\r\n\r\n");
  PutSettings(bytes);
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  program.SetDescription(std::wstring(description.begin(), description.end()));
  program.Click(ui::kIdButtonSave);
  Pause(500);
  EXPECT_FALSE(program.BoxOpen());
  EXPECT_EQ(ReadFileBytes(SettingsFile()), bytes);
  CloseWithExitButton(program);
}

TEST_F(AdversarialTest, AFileOfRandomBytesIsReadByTheRulesWithoutHarm) {
  std::mt19937 random(20261216);
  for (int round = 0; round < 3; ++round) {
    std::string bytes(4096, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    SCOPED_TRACE(round);
    PutSettings(bytes);
    EXPECT_EQ(UnattendedRequests(30000).size(), 1u);
  }
}

}  // namespace
}  // namespace e2e
