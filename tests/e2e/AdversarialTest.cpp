#include "ProgramTest.h"

#include <algorithm>
#include <random>

namespace e2e {
namespace {

using AdversarialTest = ProgramTest;

TEST_F(AdversarialTest, ALibraryPlantedBesideTheProgramIsNeverLoaded) {
  const ProgramCopy copy(L"tolvane-planted");
  ASSERT_TRUE(copy);
  ASSERT_TRUE(copy.Put(EnvironmentPath("TOLVANE_PLANTED"), L"srclient.dll"));
  Program program(L"", {}, {copy.Exe()});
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

// The libraries the window's controls and the clip bring in, planted beside
// the program with native copies preferred (Windows' own order for a library
// that is not a known one): the loader must take every one from the system
// folder, at start and later. version.dll is not among them: Wine's own
// start-up takes it from the program's folder for any program, whatever that
// program does.
TEST_F(AdversarialTest, NoLibraryTheWindowNeedsIsTakenFromTheProgramsFolder) {
  const std::vector<std::wstring> names = {L"uxtheme", L"msimg32", L"dwmapi",
                                           L"msvfw32", L"winmm",   L"msacm32"};
  const ProgramCopy copy(L"tolvane-planted-system");
  ASSERT_TRUE(copy);
  // Wine's load order for one program, set where Wine reads it: in the
  // prefix, for this exe name (an override in the environment reaches only
  // the process it was given to, not the ones that process starts).
  std::vector<std::unique_ptr<PrefixSetting>> nativeFirst;
  for (const std::wstring& name : names) {
    ASSERT_TRUE(copy.Put(EnvironmentPath("TOLVANE_RECORDER"), name + L".dll"));
    nativeFirst.push_back(std::make_unique<PrefixSetting>(
        L"Software\\Wine\\AppDefaults\\Tolvane.exe\\DllOverrides", name.c_str(), L"native,builtin"));
  }
  // The setup can see a planted load: the driver itself, copied in as
  // Tolvane.exe (the name the overrides are set for) beside the same planted
  // copies, loads one of the names by the default search and must take the
  // planted copy and have it logged.
  {
    const ScopedFolder control(TemporaryFolder() + L"tolvane-planted-control");
    ASSERT_TRUE(control);
    ASSERT_TRUE(CopyFileW(OwnPath().c_str(), (control.Path() + L"\\Tolvane.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(EnvironmentPath("TOLVANE_RECORDER").c_str(), (control.Path() + L"\\uxtheme.dll").c_str(),
                          FALSE));
    const std::wstring controlLoads = control.Path() + L"\\loads.log";
    const EnvironmentSetting controlLog(L"TOLVANE_LOAD_LOG", controlLoads);
    Program helper(L"--load-library uxtheme.dll", {}, {control.Path() + L"\\Tolvane.exe"});
    EXPECT_EQ(helper.WaitForExit(), 0);
    std::string loaded = ReadFileBytes(controlLoads);
    loaded.erase(std::remove(loaded.begin(), loaded.end(), '\0'), loaded.end());
    EXPECT_NE(loaded.find("tolvane-planted-control\\uxtheme.dll"), std::string::npos)
        << "a planted load would go unseen: " << loaded;
  }
  const std::wstring loads = copy.Folder() + L"\\loads.log";
  const EnvironmentSetting log(L"TOLVANE_LOAD_LOG", loads);
  {
    Program program(L"", {}, {copy.Exe()});
    ASSERT_TRUE(program.WaitForWindow());
    ASSERT_NO_FATAL_FAILURE(MakeOnePointAndClose(program));
  }
  std::string loaded = ReadFileBytes(loads);
  loaded.erase(std::remove(loaded.begin(), loaded.end(), '\0'), loaded.end());
  EXPECT_EQ(loaded, "") << "loaded from the program's folder";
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

// Links under the names the program gives its own files (the record of a
// change, a temporary file a killed save might have left), leading to files
// of someone else's: a start, a save and an unattended run never follow
// them, so neither what they lead to nor the links change. A change in
// place, which needs the record's name, ends in the box with nothing
// changed; a save that replaces the file goes on beside them.
TEST_F(AdversarialTest, LinksUnderTheProgramsOwnNamesAreNeverFollowed) {
  const ScopedFolder elsewhere(RoamingFolder() + L"\\elsewhere");
  ASSERT_TRUE(elsewhere);
  const std::wstring emptyDecoy = elsewhere.Path() + L"\\empty.txt";
  const std::wstring textDecoy = elsewhere.Path() + L"\\text.txt";
  WriteFileBytes(emptyDecoy, "");
  WriteFileBytes(textDecoy, "someone else's text");
  const std::string old = "[Auto]\r\nType=1\r\nDescription=old\r\n\r\n";
  PutSettings(old);
  const UnixLink record(SettingsFile() + L".tolvane-change", emptyDecoy);
  const UnixLink leftover(SettingsFile() + L".0123abcd.tmp", textDecoy);
  ASSERT_TRUE(record.Made() && leftover.Made()) << testing::PrintToString(record.Describe());
  const auto decoysUntouched = [&] {
    EXPECT_EQ(ReadFileBytes(emptyDecoy), "");
    EXPECT_EQ(ReadFileBytes(textDecoy), "someone else's text");
    EXPECT_TRUE(record.LeadsTo(emptyDecoy)) << testing::PrintToString(record.Describe());
    EXPECT_TRUE(leftover.LeadsTo(textDecoy)) << testing::PrintToString(leftover.Describe());
  };
  {
    Program program;
    ASSERT_TRUE(program.WaitForWindow());
    decoysUntouched();
    program.SetKind(2);
    program.SetDescription(L"saved beside the links");
    program.Click(ui::kIdButtonSave);
    EXPECT_TRUE(WaitUntil([&] {
      return ReadFileBytes(SettingsFile()) == "[Auto]\r\nType=2\r\nDescription=saved beside the links\r\n\r\n";
    }));
    EXPECT_FALSE(program.BoxOpen());
    decoysUntouched();
    CloseWithExitButton(program);
  }
  EXPECT_EQ(UnattendedRequests().size(), 1u);
  decoysUntouched();
  // A file with a second name is changed in place, which needs the record.
  const std::wstring otherName = DataFolder() + L"other-name.ini";
  ASSERT_TRUE(CreateHardLinkW(otherName.c_str(), SettingsFile().c_str(), nullptr));
  const std::string saved = ReadFileBytes(SettingsFile());
  {
    Program program;
    ASSERT_TRUE(program.WaitForWindow());
    program.SetDescription(L"not saved");
    program.Click(ui::kIdButtonSave);
    const Box box = program.WaitForBox();
    ASSERT_TRUE(box);
    const std::wstring named = L"ファイル \"" + SettingsFile() + L"\" に書き込めません。";
    EXPECT_EQ(box.text.substr(0, named.size()), named);
    Program::Answer(box);
    ASSERT_TRUE(WaitUntil([&] { return !program.BoxOpen(); }));
    CloseWithExitButton(program);
  }
  EXPECT_EQ(ReadFileBytes(SettingsFile()), saved);
  EXPECT_EQ(ReadFileBytes(otherName), saved);
  decoysUntouched();
  DeleteFileW(otherName.c_str());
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
