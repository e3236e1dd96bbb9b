#include "ProgramTest.h"
#include "resources/ResourceIds.h"

namespace e2e {
namespace {

using WindowTest = ProgramTest;

constexpr wchar_t kDesktop[] = L"Control Panel\\Desktop";
constexpr wchar_t kWine[] = L"Software\\Wine";

SIZE ClientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}

TEST_F(WindowTest, OpensIdleWithTheInstallKindAndTheFocusOnExecute) {
  PrefixSetting windows10(kWine, L"Version", L"win10");
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  EXPECT_EQ(program.Caption(), L"Tolvane");
  const SIZE client = ClientSize(program.Window());
  EXPECT_EQ(client.cx, 634);
  EXPECT_EQ(client.cy, 54);
  EXPECT_EQ(program.Entries(), (std::vector<std::wstring>{L"インストール", L"システム",
                                                          L"システム(システムチェックポイント)"}));
  EXPECT_EQ(program.Selection(), 0);
  EXPECT_EQ(program.Text(program.Control(ui::kIdEdit)), L"インストール");
  EXPECT_EQ(program.Focus(), program.Control(ui::kIdButtonExecute));
  EXPECT_TRUE(program.PanelVisible(ui::kIdPanelMain));
  EXPECT_FALSE(program.PanelVisible(ui::kIdPanelSub));
  EXPECT_EQ(program.Text(program.Control(ui::kIdButtonExecute)), L"実行");
  EXPECT_EQ(program.Text(program.Control(ui::kIdButtonSave)), L"自動実行データとして保存");
  EXPECT_EQ(program.Text(program.Control(ui::kIdButtonClose)), L"終了");
  const LONG style = GetWindowLongW(program.Window(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  // Centred on the 1280 by 1024 desktop.
  RECT frame{};
  GetWindowRect(program.Window(), &frame);
  EXPECT_NEAR((frame.left + frame.right) / 2, 640, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, 512, 1);
  Program::SaveShot(program.Window(), "idle-96dpi");
  CloseWithExitButton(program);
}

TEST_F(WindowTest, TabVisitsTheControlsInTheirOrder) {
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  for (int id : {ui::kIdEdit, ui::kIdComboBox, ui::kIdButtonClose, ui::kIdButtonSave,
                 ui::kIdButtonExecute}) {
    program.PressKey(VK_TAB);
    EXPECT_TRUE(WaitUntil([&] { return program.Focus() == program.Control(id); }, 3000)) << id;
  }
  CloseWithExitButton(program);
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// A screen reader hears every control by a name: the buttons by their
// captions, the description box by the hidden label before it.
TEST_F(WindowTest, EveryControlHasANameForScreenReaders) {
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  EXPECT_EQ(AccessibleName(program.Control(ui::kIdEdit)), L"説明");
  EXPECT_EQ(AccessibleName(program.Control(ui::kIdButtonExecute)), L"実行");
  EXPECT_EQ(AccessibleName(program.Control(ui::kIdButtonSave)), L"自動実行データとして保存");
  EXPECT_EQ(AccessibleName(program.Control(ui::kIdButtonClose)), L"終了");
  CloseWithExitButton(program);
}

// Windows' own rule, which Wine applies more leniently (and not at all to a
// list): the name is the text of a label right before the control in the
// window order. The labels are never shown and take no tab stop.
TEST_F(WindowTest, TheBoxAndTheListAreNamedByHiddenLabelsRightBeforeThem) {
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  for (const auto& [id, name] : {std::pair{ui::kIdEdit, L"説明"}, std::pair{ui::kIdComboBox, L"種類"}}) {
    SCOPED_TRACE(id);
    const HWND label = GetWindow(program.Control(id), GW_HWNDPREV);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(ClassOf(label), L"Static");
    EXPECT_EQ(program.Text(label), name);
    EXPECT_FALSE(IsWindowVisible(label));
    EXPECT_FALSE(GetWindowLongW(label, GWL_STYLE) & WS_TABSTOP);
  }
  CloseWithExitButton(program);
}

struct WordingCase {
  const wchar_t* version;
  const wchar_t* thirdEntry;
  const wchar_t* thirdDescription;
};

class KindWording : public WindowTest, public ::testing::WithParamInterface<WordingCase> {};

TEST_P(KindWording, EachEntryChosenByKeyboardSetsTheDescription) {
  PrefixSetting version(kWine, L"Version", GetParam().version);
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  EXPECT_EQ(program.Entries().at(2), GetParam().thirdEntry);
  HWND edit = program.Control(ui::kIdEdit);
  program.PressKey(VK_TAB);
  program.PressKey(VK_TAB);
  ASSERT_TRUE(WaitUntil([&] { return program.Focus() == program.Control(ui::kIdComboBox); }, 3000));
  program.PressKey(VK_DOWN);
  EXPECT_TRUE(WaitUntil([&] { return program.Text(edit) == L"システム"; }, 3000));
  program.PressKey(VK_DOWN);
  EXPECT_TRUE(WaitUntil([&] { return program.Text(edit) == GetParam().thirdDescription; }, 3000));
  // Type-ahead: the beginning of an entry's text selects it.
  program.TypeText(L"イ");
  EXPECT_TRUE(WaitUntil([&] { return program.Text(edit) == L"インストール"; }, 3000));
  EXPECT_EQ(program.Selection(), 0);
  CloseWithExitButton(program);
}

INSTANTIATE_TEST_SUITE_P(Versions, KindWording,
                         ::testing::Values(WordingCase{L"win7", L"システム(自動復元ポイント)",
                                                       L"自動復元ポイント"},
                                           WordingCase{L"win10", L"システム(システムチェックポイント)",
                                                       L"システムチェックポイント"}),
                         [](const auto& param) {
                           return std::string(param.param.version,
                                              param.param.version + std::wcslen(param.param.version));
                         });

TEST_F(WindowTest, AChangeOfKindOrBackspaceInTheListReplacesAnEditedDescription) {
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  HWND edit = program.Control(ui::kIdEdit);
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"my own words"));
  program.PressKey(VK_TAB);
  program.PressKey(VK_TAB);
  ASSERT_TRUE(WaitUntil([&] { return program.Focus() == program.Control(ui::kIdComboBox); }, 3000));
  program.PressKey(VK_DOWN);
  EXPECT_TRUE(WaitUntil([&] { return program.Text(edit) == L"システム"; }, 3000));
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"typed again"));
  program.PressKey(VK_BACK);
  EXPECT_TRUE(WaitUntil([&] { return program.Text(edit) == L"システム"; }, 3000));
  EXPECT_EQ(program.Selection(), 1);
  CloseWithExitButton(program);
}

TEST_F(WindowTest, EveryDesignSizeFollowsTheDpi) {
  PrefixSetting dpi(kDesktop, L"LogPixels", 144);
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  const SIZE client = ClientSize(program.Window());
  EXPECT_EQ(client.cx, 951);
  EXPECT_EQ(client.cy, 81);
  RECT button{};
  GetWindowRect(program.Control(ui::kIdButtonSave), &button);
  EXPECT_EQ(button.right - button.left, 243);
  EXPECT_EQ(button.bottom - button.top, 48);
  Program::SaveShot(program.Window(), "idle-144dpi");
  CloseWithExitButton(program);
}

// The icon carries each size the shell and the window ask for, the largest
// compressed: each loads as itself and shows the disc and the ring.
TEST(ProgramIcon, EachSizeLoadsAndShowsTheDiscInTheRing) {
  const Kelmor::UniqueModule exe(
      LoadLibraryExW(EnvironmentPath("TOLVANE_EXE").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(exe) << GetLastError();
  constexpr DWORD kWhite = 0xFFFFFF;
  for (const int size : {16, 32, 48}) {
    SCOPED_TRACE(size);
    const Kelmor::UniqueIcon icon(static_cast<HICON>(
        LoadImageW(exe.get(), MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON, size, size, 0)));
    ASSERT_TRUE(icon) << GetLastError();
    const std::vector<DWORD> pixels = IconPixels(icon.get(), size, size, kWhite);
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * size + x]; };
    const auto green = [](DWORD c) { return ((c >> 8) & 0xFF) > 0x90 && ((c >> 16) & 0xFF) < 0x70; };
    const auto blue = [](DWORD c) { return (c & 0xFF) > 0x99 && ((c >> 16) & 0xFF) < 0x60; };
    EXPECT_TRUE(green(at(size / 2, size / 2))) << std::hex << at(size / 2, size / 2);
    EXPECT_TRUE(blue(at(size / 2, size * 7 / 8))) << std::hex << at(size / 2, size * 7 / 8);
    EXPECT_EQ(at(0, 0), kWhite);
    EXPECT_EQ(at(size - 1, size - 1), kWhite);
  }
}

}  // namespace
}  // namespace e2e
