// The program under test, started and worked from outside: its window and
// controls, the keys pressed, its boxes, what it asked the service for.
#include "driver/Shared.h"

#include <algorithm>
#include <cwchar>
#include <sstream>

namespace e2e {

using detail::IconOfBox;
using detail::Scaled;
using detail::Send;

namespace {

DWORD ProcessOf(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process;
}

// Carries the two search criteria into the EnumWindows callback and the result back out, since the
// callback gets a single LPARAM.
struct WindowSearch {
  DWORD process;
  const wchar_t* windowClass;
  HWND found;
};

// Returning FALSE ends the enumeration at the first match, TRUE goes on to the next window. Hidden
// windows are passed over, so a window that exists but is not yet shown counts as not found.
BOOL CALLBACK MatchTopLevel(HWND window, LPARAM parameter) {
  auto& search = *reinterpret_cast<WindowSearch*>(parameter);
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (ProcessOf(window) == search.process && std::wcscmp(name, search.windowClass) == 0 &&
      IsWindowVisible(window)) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindTopLevel(DWORD process, const wchar_t* windowClass) {
  WindowSearch search{process, windowClass, nullptr};
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring TextOf(HWND control) {
  const LRESULT length = Send(control, WM_GETTEXTLENGTH);
  if (length < 0) return L"<no answer>";
  // One unit more than the length, because WM_GETTEXT counts the terminating null in the buffer
  // size.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got = Send(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  // Cut to what was really copied: this drops the null, and the text may have become shorter
  // between the two messages.
  text.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return text;
}

// Reads four hex digits for each UTF-16 unit, so "00410042" gives "AB". Fewer than four digits
// left at the end are ignored.
std::u16string FromHex(const std::string& hex) {
  std::u16string text;
  for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
    text.push_back(static_cast<char16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
  }
  return text;
}

// Callers give either a virtual key or a character and pass 0 for the other. A character goes as
// KEYEVENTF_UNICODE with wVk 0, so it does not depend on the keyboard layout.
void SendKey(WORD virtualKey, wchar_t unicode, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = unicode;
  input.ki.dwFlags = (unicode != 0 ? KEYEVENTF_UNICODE : 0) | (up ? KEYEVENTF_KEYUP : 0);
  SendInput(1, &input, sizeof input);
}

// Together with the process id this keeps log and event names apart when one test process starts
// several programs.
int g_programCount = 0;

}  // namespace

// The child inherits this process's environment, so the variables have to be set before
// CreateProcessW. Each one is set or cleared anew here, or the choices of an earlier Program would
// carry over. If the start fails, the handles stay empty and WaitForExit gives -1.
Program::Program(const std::wstring& arguments, ServiceBehaviour service, const Launch& launch) {
  const std::wstring id = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++g_programCount);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  log_ = std::wstring(temp) + L"tolvane-requests-" + id + L".log";
  // Process ids are used again, so a log of an earlier run could bear the same name and add its
  // requests to this one's.
  DeleteFileW(log_.c_str());
  SetEnvironmentVariableW(L"TOLVANE_SR_LOG", log_.c_str());
  using Answer = ServiceBehaviour::Answer;
  SetEnvironmentVariableW(L"TOLVANE_SR_ANSWER", service.answer == Answer::Refuse        ? L"fail"
                                                : service.answer == Answer::RefuseFirst ? L"fail-first"
                                                                                        : L"ok");
  if (service.hold) {
    releaseName_ = L"TolvaneTestRelease-" + id;
    // Manual reset and unsignalled at first: once set it stays set, so a single release also lets
    // later waits on it through.
    release_.reset(CreateEventW(nullptr, TRUE, FALSE, releaseName_.c_str()));
  }
  // A null value removes the variable.
  SetEnvironmentVariableW(L"TOLVANE_SR_HOLD", service.hold ? releaseName_.c_str() : nullptr);

  const std::wstring program =
      launch.programPath.empty() ? EnvironmentPath("TOLVANE_EXE") : launch.programPath;
  // Quoted so that a path with spaces stays one argument. The string is not const because
  // CreateProcessW may write into the command line buffer.
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                     launch.suspended ? CREATE_SUSPENDED : 0, nullptr, nullptr, &startup, &info)) {
    process_.reset(info.hProcess);
    mainThread_.reset(info.hThread);
    processId_ = info.dwProcessId;
    threadId_ = info.dwThreadId;
  }
}

void Program::Kill() {
  if (!process_) return;
  TerminateProcess(process_.get(), 99);
  // TerminateProcess only starts the ending, so the wait is what lets the caller rely on the
  // process being gone.
  WaitForSingleObject(process_.get(), 10000);
}

void Program::Resume() const {
  if (mainThread_) ResumeThread(mainThread_.get());
}

// The event is set first, so that nothing stays held on it. A wait of zero then merely asks
// whether the process still runs. The log goes last, when the process can no longer write to it.
Program::~Program() {
  if (release_) SetEvent(release_.get());
  if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.get(), 99);
    WaitForSingleObject(process_.get(), 10000);
  }
  DeleteFileW(log_.c_str());
}

HWND Program::WaitForWindow(DWORD timeoutMs) {
  // A process that has ended shows no window later: the wait ends with it,
  // so a failure says at once that the start left instead of timing out.
  WaitUntil(
      [&] { return (window_ = FindTopLevel(processId_, ui::kMainWindowClass)) != nullptr || Exited(); },
      timeoutMs);
  if (window_ != nullptr) {
    // Past its first activation and idle again: the activation posts its
    // work before the window is visible, and a sent message is handled at
    // the next look into the queue, so the second answer comes after it.
    Send(window_, WM_NULL);
    Send(window_, WM_NULL);
  }
  return window_;
}

// GetDlgItem looks only at direct children. The panels are children of the window and the other
// controls are children of a panel, hence the two steps. Null when neither panel has the id.
HWND Program::Control(int id) const {
  if (id == ui::kIdPanelMain || id == ui::kIdPanelSub) return GetDlgItem(window_, id);
  for (int panel : {ui::kIdPanelMain, ui::kIdPanelSub}) {
    if (HWND control = GetDlgItem(GetDlgItem(window_, panel), id)) return control;
  }
  return nullptr;
}

std::wstring Program::Text(HWND control) const { return TextOf(control); }

// GetFocus would answer only for this thread's own input, so the focus is read from the state of
// the window's thread. The zeroed structure gives null when that fails.
HWND Program::Focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info);
  return info.hwndFocus;
}

int Program::Selection() const {
  return static_cast<int>(Send(Control(ui::kIdComboBox), CB_GETCURSEL));
}

// A failed count is negative, so the loop does not run and the list is empty. A failed length is
// taken as 0 and gives an empty entry.
std::vector<std::wstring> Program::Entries() const {
  HWND list = Control(ui::kIdComboBox);
  std::vector<std::wstring> entries;
  const LRESULT count = Send(list, CB_GETCOUNT);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = Send(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
    std::wstring entry(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
    Send(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry.data()));
    entry.resize(static_cast<std::size_t>(std::max<LRESULT>(length, 0)));
    entries.push_back(entry);
  }
  return entries;
}

bool Program::PanelVisible(int id) const { return IsWindowVisible(Control(id)) != FALSE; }

// SendInput feeds the system's input stream, not a given window, so the window must be in the
// foreground to get the keys.
void Program::PressKey(WORD virtualKey) const {
  SetForegroundWindow(window_);
  SendKey(virtualKey, 0, false);
  SendKey(virtualKey, 0, true);
  Send(window_, WM_NULL);
}

void Program::TypeText(const std::wstring& text) const {
  SetForegroundWindow(window_);
  // A character outside the basic plane goes out as its two surrogates, one after the other.
  for (wchar_t character : text) {
    SendKey(0, character, false);
    SendKey(0, character, true);
  }
  Send(window_, WM_NULL);
}

// Posted rather than sent: a sent BM_CLICK would return only when the button's handler has
// finished, which may include a box waiting for its answer.
void Program::Click(int controlId) const { PostMessageW(Control(controlId), BM_CLICK, 0, 0); }

void Program::SetDescription(const std::wstring& text) const {
  Send(Control(ui::kIdEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// CB_SETCURSEL changes the selection without a CBN_SELCHANGE to the parent, unlike a choice made
// by the user.
void Program::SetKind(int kind) const {
  Send(Control(ui::kIdComboBox), CB_SETCURSEL, static_cast<WPARAM>(kind));
}

Box Program::WaitForBox(DWORD timeoutMs) const {
  Box box;
  // #32770 is the system's dialog class, which message boxes have too. On a timeout the returned
  // box has a null window and tests as false.
  WaitUntil([&] { return (box.window = FindTopLevel(processId_, L"#32770")) != nullptr; }, timeoutMs);
  if (!box) return box;
  box.text = TextOf(GetDlgItem(box.window, 0xFFFF));
  // Until the icon is drawn, it is neither.
  WaitUntil([&] { return (box.icon = IconOfBox(box.window)) != BoxIcon::Other; }, 2000);
  return box;
}

long Program::QueryEndSession() const {
  return static_cast<long>(Send(window_, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF));
}

bool Program::EndSession() const {
  DWORD_PTR ignored = 0;
  // Sent directly rather than through Send, because the window gets longer to answer here. Only
  // whether it answered counts, not the value.
  return SendMessageTimeoutW(window_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, Scaled(30000),
                             &ignored) != 0;
}

bool Program::BoxOpen() const { return FindTopLevel(processId_, L"#32770") != nullptr; }

// Does what pressing OK does, but returns at once, so the box may still stand afterwards. Callers
// that go on to look for another box wait for BoxOpen to turn false first.
void Program::Answer(const Box& box) { PostMessageW(box.window, WM_COMMAND, IDOK, 0); }

void Program::ReleaseService() const {
  if (release_) SetEvent(release_.get());
}

// Each line of the log is one request, made of key=value fields parted by blanks. "event=100
// type=12 sequence=0 description=006B" gives event 100, type 12, sequence 0 and the description
// "k". Unknown keys are skipped, and missing ones keep the defaults of Request.
std::vector<Request> Program::Requests() const {
  std::vector<Request> requests;
  std::istringstream lines(ReadFileBytes(log_));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    Request request;
    std::istringstream fields(line);
    std::string field;
    while (fields >> field) {
      const auto equals = field.find('=');
      const std::string key = field.substr(0, equals);
      const std::string value = field.substr(equals + 1);
      if (key == "event") request.event = static_cast<unsigned>(std::stoul(value));
      if (key == "type") request.type = static_cast<unsigned>(std::stoul(value));
      if (key == "sequence") request.sequence = std::stoll(value);
      if (key == "description") request.description = FromHex(value);
      if (key == "planted") request.planted = value == "1";
    }
    requests.push_back(request);
  }
  return requests;
}

// False also for a program that could not be started, as there is no process to ask.
bool Program::Exited() const {
  return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0;
}

bool Program::WindowShown() const { return FindTopLevel(processId_, ui::kMainWindowClass) != nullptr; }

long Program::WaitForExit(DWORD timeoutMs) {
  if (!process_ || WaitForSingleObject(process_.get(), Scaled(timeoutMs)) != WAIT_OBJECT_0) {
    return -1;
  }
  // Read only after the wait has succeeded, so the code is the final one and not STILL_ACTIVE. A
  // program ended by Kill gives 99.
  DWORD code = 0;
  GetExitCodeProcess(process_.get(), &code);
  return static_cast<long>(code);
}

}  // namespace e2e
