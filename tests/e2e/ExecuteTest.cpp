/*
 * Runs the program through its execute button and checks what the user sees against what the
 * service recorded. Most tests take one path: start a Program, wait for its window, set the kind
 * or description, click, answer the outcome box, then read the recorded requests. ExecuteExpecting
 * covers the click and the box, and ExpectIdle checks that the window has returned to its resting
 * state. Tests that need to look at the program during the call start it with a held service, and
 * must release it before an outcome box can appear.
 */
#include "ProgramTest.h"

namespace e2e {
namespace {

using ExecuteTest = ProgramTest;

// Copies unit by unit, which is right because wchar_t is a UTF-16 unit on Windows; surrogate pairs
// stay as they are.
std::u16string U16(const std::wstring& text) { return {text.begin(), text.end()}; }

// GetCursorInfo gives the cursor shown on the screen, whichever process set it, where GetCursor
// would tell only of this thread's.
HCURSOR CurrentCursor() {
  CURSORINFO info{};
  info.cbSize = sizeof info;
  GetCursorInfo(&info);
  return info.hCursor;
}

// Presses 実行 and answers the outcome box, which must be the expected one.
void ExecuteExpecting(Program& program, const wchar_t* text, BoxIcon icon) {
  // A failed ASSERT in here leaves only this helper; the calling test goes on with its next line.
  program.Click(ui::kIdButtonExecute);
  const Box box = program.WaitForBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.icon, icon);
  Program::Answer(box);
  // Without this wait, the next WaitForBox could find the box just answered and take it for a new
  // one.
  ASSERT_TRUE(WaitUntil([&] { return !program.BoxOpen(); }));
}

// The caption is waited for, but the panels are checked once right after it, so they must be
// switched back by the time the caption is. Focus must return to the execute button, which
// EnterAndSpaceRunTheFocusedButton needs for its second key.
void ExpectIdle(Program& program) {
  EXPECT_TRUE(WaitUntil([&] { return program.Caption() == L"Tolvane"; }));
  EXPECT_TRUE(program.PanelVisible(ui::kIdPanelMain));
  EXPECT_FALSE(program.PanelVisible(ui::kIdPanelSub));
  EXPECT_TRUE(WaitUntil([&] { return program.Focus() == program.Control(ui::kIdButtonExecute); }));
}

TEST_F(ExecuteTest, EachKindSendsItsTypeWithEvent100AndSequenceZero) {
  struct SentAs {
    int kind;
    unsigned type;
  };
  // The position in the list is not the type sent: the entry at index 1 goes out as type 12, the
  // one at index 2 as type 7.
  constexpr SentAs kinds[] = {{0, 0}, {1, 12}, {2, 7}};
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  // Every kind the window offers is requested here: one added to the table
  // needs its row above.
  ASSERT_EQ(program.Entries().size(), std::size(kinds)) << "ExecuteTest has no row for a kind of the list";
  for (const SentAs& row : kinds) {
    SCOPED_TRACE(row.kind);
    program.SetKind(row.kind);
    program.SetDescription(L"kind " + std::to_wstring(row.kind));
    ExecuteExpecting(program, L"作成しました。", BoxIcon::Information);
    ExpectIdle(program);
  }
  const std::vector<Request> requests = program.Requests();
  ASSERT_EQ(requests.size(), std::size(kinds));
  // Requests are logged in the order they were made, so request i belongs to row i.
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    SCOPED_TRACE(kinds[i].kind);
    EXPECT_EQ(requests[i].event, 100u);
    EXPECT_EQ(requests[i].type, kinds[i].type);
    EXPECT_EQ(requests[i].sequence, 0);
    EXPECT_EQ(requests[i].description, U16(L"kind " + std::to_wstring(kinds[i].kind)));
  }
  CloseWithExitButton(program);
}

TEST_F(ExecuteTest, TheDescriptionGoesOutAsFarAsTheRecordHoldsIt) {
  struct DescriptionCase {
    const char* name;
    std::wstring typed;
    std::u16string sent;
  };
  // 254 units and a surrogate pair make 256, one more than the 255 that go out. A plain cut at 255
  // would leave half the pair, so the whole pair is expected to go and 254 units to remain.
  const std::wstring pairAtTheLimit = std::wstring(254, L'a') + L"\U0001F642";
  const DescriptionCase cases[] = {
      {"empty", L"", u""},
      {"exactly 255 units", std::wstring(255, L'あ'), std::u16string(255, u'あ')},
      {"longer", std::wstring(300, L'x'), std::u16string(255, u'x')},
      {"a pair at the limit", pairAtTheLimit, std::u16string(254, u'a')},
  };
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  for (const DescriptionCase& row : cases) {
    SCOPED_TRACE(row.name);
    program.SetDescription(row.typed);
    ExecuteExpecting(program, L"作成しました。", BoxIcon::Information);
  }
  const std::vector<Request> requests = program.Requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(requests[i].description, cases[i].sent);
  }
  // The box itself is never shortened.
  EXPECT_EQ(program.Text(program.Control(ui::kIdEdit)), pairAtTheLimit);
  CloseWithExitButton(program);
}

TEST_F(ExecuteTest, ARefusalShowsTheErrorBoxAndASecondTryWorks) {
  // The first request is refused and later ones are accepted, so one run shows both outcomes.
  Program program(L"", {ServiceBehaviour::Answer::RefuseFirst});
  ASSERT_TRUE(program.WaitForWindow());
  program.Click(ui::kIdButtonExecute);
  const Box refused = program.WaitForBox();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused.text, L"失敗しました。");
  EXPECT_EQ(refused.icon, BoxIcon::Error);
  Program::SaveShot(refused.window, "box-failed");
  Program::Answer(refused);
  ExpectIdle(program);
  ExecuteExpecting(program, L"作成しました。", BoxIcon::Information);
  ExpectIdle(program);
  // The refused try is recorded as well, hence two.
  EXPECT_EQ(program.Requests().size(), 2u);
  CloseWithExitButton(program);
}

TEST_F(ExecuteTest, WhileTheServiceWorksTheWindowIsBusyAnimatedAndResponsive) {
  // The second value is hold: the service keeps the call open until ReleaseService, so the busy
  // state lasts as long as the checks need.
  Program program(L"", {ServiceBehaviour::Answer::Accept, true});
  ASSERT_TRUE(program.WaitForWindow());
  RECT frame{};
  GetWindowRect(program.Window(), &frame);
  // The pointer has to be over the window, since the cursor shown is the one for whatever lies
  // beneath it.
  SetCursorPos((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
  Pause(100);
  const HCURSOR idleCursor = CurrentCursor();

  program.Click(ui::kIdButtonExecute);
  ASSERT_TRUE(WaitUntil([&] { return program.Caption() == kBusyCaption; }));
  EXPECT_FALSE(program.PanelVisible(ui::kIdPanelMain));
  EXPECT_TRUE(program.PanelVisible(ui::kIdPanelSub));
  // Moved three pixels so that the window gets a new mouse message, and with it an occasion to set
  // its cursor.
  SetCursorPos((frame.left + frame.right) / 2 + 3, (frame.top + frame.bottom) / 2);
  EXPECT_TRUE(WaitUntil([&] { return CurrentCursor() != idleCursor; }, 3000));

  HWND animate = program.Control(ui::kIdAnimate);
  const std::vector<DWORD> before = ScreenPixels(animate);
  // Three seconds of the call: the clip moves and every message is answered at once.
  int answered = 0;
  int unanswered = 0;
  // Each round takes between 50 and about 100 ms, the sleep plus up to 50 ms for an answer. Three
  // seconds thus give roughly 30 to 60 rounds, and asking for more than 20 leaves room for a slow
  // machine.
  const ULONGLONG end = GetTickCount64() + 3000;
  while (GetTickCount64() < end) {
    DWORD_PTR ignored = 0;
    (SendMessageTimeoutW(program.Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 50, &ignored) ? answered
                                                                                          : unanswered)++;
    Sleep(50);
  }
  EXPECT_GT(answered, 20);
  EXPECT_EQ(unanswered, 0);
  EXPECT_NE(ScreenPixels(animate), before);
  Program::SaveShot(program.Window(), "busy");  // with the clip under way
  EXPECT_FALSE(program.BoxOpen());
  EXPECT_EQ(program.Caption(), kBusyCaption);

  program.ReleaseService();
  const Box box = program.WaitForBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box.text, L"作成しました。");
  // The outcome is reported while the busy presentation still stands.
  EXPECT_EQ(program.Caption(), kBusyCaption);
  Program::SaveShot(box.window, "box-created");
  Program::Answer(box);
  ExpectIdle(program);
  CloseWithExitButton(program);
}

TEST_F(ExecuteTest, ACloseAskedForDuringTheCallIsCarriedOutAfterTheOutcome) {
  Program program(L"", {ServiceBehaviour::Answer::Accept, true});
  ASSERT_TRUE(program.WaitForWindow());
  program.Click(ui::kIdButtonExecute);
  ASSERT_TRUE(WaitUntil([&] { return program.Caption() == kBusyCaption; }));
  // Posted, so the test does not wait for the window to handle it.
  PostMessageW(program.Window(), WM_CLOSE, 0, 0);
  Pause(300);
  // The window must outlast the request to close, because the outcome is still to be reported.
  EXPECT_TRUE(IsWindowVisible(program.Window()));
  program.ReleaseService();
  const Box box = program.WaitForBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box.text, L"作成しました。");
  Program::Answer(box);
  // No exit button is pressed here: the exit comes from the WM_CLOSE posted during the call.
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST_F(ExecuteTest, EnterAndSpaceRunTheFocusedButton) {
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  // The first key relies on the execute button having the focus at the start; nothing is clicked
  // before it.
  for (const WORD key : {WORD{VK_RETURN}, WORD{VK_SPACE}}) {
    program.PressKey(key);
    const Box box = program.WaitForBox();
    ASSERT_TRUE(box) << key;
    EXPECT_EQ(box.text, L"作成しました。");
    Program::Answer(box);
    ExpectIdle(program);
  }
  // Enter in the description box runs nothing: no button is the default.
  program.PressKey(VK_TAB);
  ASSERT_TRUE(WaitUntil([&] { return program.Focus() == program.Control(ui::kIdEdit); }));
  program.PressKey(VK_RETURN);
  program.PressKey(VK_ESCAPE);
  Pause(300);
  EXPECT_FALSE(program.BoxOpen());
  // Both come from the loop above; Enter and Escape in the description box have added none.
  EXPECT_EQ(program.Requests().size(), 2u);
  EXPECT_TRUE(IsWindowVisible(program.Window()));
  CloseWithExitButton(program);
}

TEST_F(ExecuteTest, ALowerCaseSwitchIsNoUnattendedRun) {
  // The switch is told apart by case: "/A" runs unattended, while "/a" must open the window and
  // send nothing by itself.
  Program program(L"/a");
  ASSERT_TRUE(program.WaitForWindow());
  EXPECT_TRUE(program.Requests().empty());
  ExecuteExpecting(program, L"作成しました。", BoxIcon::Information);
  ExpectIdle(program);
  CloseWithExitButton(program);
}

TEST_F(ExecuteTest, WithoutTheServiceLibraryEveryRequestFails) {
  // Declared before the program and so destroyed after it, which keeps it in force for the
  // program's whole run.
  const ServiceLibraryAside aside;
  ASSERT_TRUE(aside.Moved());
  Program program;
  ASSERT_TRUE(program.WaitForWindow());
  // The window still starts without the library, and the failure shows only on a request, with the
  // same box as a refusal.
  ExecuteExpecting(program, L"失敗しました。", BoxIcon::Error);
  ExpectIdle(program);
  CloseWithExitButton(program);
}

}  // namespace
}  // namespace e2e
