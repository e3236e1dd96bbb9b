#include "Driver.h"

#include <oleacc.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

namespace e2e {
namespace {

constexpr DWORD kMessageTimeoutMs = 5000;

// Every wait stretches by TOLVANE_TIME_SCALE, for machines much slower than
// these (an emulated processor).
DWORD Scaled(DWORD milliseconds) {
  static const DWORD scale = [] {
    const char* value = std::getenv("TOLVANE_TIME_SCALE");
    const long parsed = value == nullptr ? 1 : std::strtol(value, nullptr, 10);
    return parsed > 1 ? static_cast<DWORD>(parsed) : DWORD{1};
  }();
  return milliseconds * scale;
}


std::wstring Widen(const std::string& text) { return {text.begin(), text.end()}; }

// Not SMTO_ABORTIFHUNG: on an emulated processor a busy start can look hung
// to the system for seconds, and the message would then never be sent.
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL,
                           Scaled(kMessageTimeoutMs), &result)) {
    return -1;
  }
  return static_cast<LRESULT>(result);
}

DWORD ProcessOf(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process;
}

struct WindowSearch {
  DWORD process;
  const wchar_t* windowClass;
  HWND found;
};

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
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got = Send(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return text;
}

// Pixels of what paint draws into a bitmap of that size, 32 bits a pixel,
// top row first.
std::vector<DWORD> Paint(int width, int height, const std::function<void(HDC, HDC)>& paint) {
  std::vector<DWORD> pixels(static_cast<std::size_t>(width) * height);
  const Kelmor::WindowDc screen(nullptr);
  const Kelmor::UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
  Kelmor::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
  HGDIOBJ old = SelectObject(memory.get(), bitmap.get());
  paint(memory.get(), screen.get());
  SelectObject(memory.get(), old);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(height), pixels.data(), &info,
            DIB_RGB_COLORS);
  return pixels;
}

std::vector<DWORD> CapturePixels(const RECT& rect) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  return Paint(width, height, [&](HDC memory, HDC screen) {
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  });
}

std::vector<DWORD> RenderIcon(LPCWSTR icon, int width, int height, DWORD background) {
  return Paint(width, height, [&](HDC memory, HDC) {
    Kelmor::UniqueBrush brush(CreateSolidBrush(
        RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF)));
    RECT all{0, 0, width, height};
    FillRect(memory, &all, brush.get());
    DrawIconEx(memory, 0, 0, LoadIconW(nullptr, icon), width, height, 0, nullptr, DI_NORMAL);
  });
}

long long Distance(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  long long sum = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      sum += std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                      static_cast<int>((b[i] >> shift) & 0xFF));
    }
  }
  return sum;
}

BOOL CALLBACK FindIconStatic(HWND child, LPARAM parameter) {
  wchar_t name[32] = {};
  GetClassNameW(child, name, 32);
  if (_wcsicmp(name, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    *reinterpret_cast<HWND*>(parameter) = child;
    return FALSE;
  }
  return TRUE;
}

// Icon handles are per process under Wine, so the box's icon is told by its
// pixels: whichever standard icon drawn alike comes clearly closer.
BoxIcon IconOfBox(HWND box) {
  HWND icon = nullptr;
  EnumChildWindows(box, FindIconStatic, reinterpret_cast<LPARAM>(&icon));
  if (icon == nullptr) return BoxIcon::Other;
  RECT rect{};
  GetWindowRect(icon, &rect);
  const int width = std::min<int>(rect.right - rect.left, GetSystemMetrics(SM_CXICON));
  const int height = std::min<int>(rect.bottom - rect.top, GetSystemMetrics(SM_CYICON));
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  const std::vector<DWORD> shown = CapturePixels(rect);
  const DWORD background = shown.front();
  const long long error = Distance(shown, RenderIcon(IDI_ERROR, width, height, background));
  const long long information =
      Distance(shown, RenderIcon(IDI_INFORMATION, width, height, background));
  // Drawn, the shown icon is nearly the one and far from the other; before
  // it is drawn, both are about as far.
  if (2 * std::min(error, information) >= std::max(error, information)) return BoxIcon::Other;
  return error < information ? BoxIcon::Error : BoxIcon::Information;
}

std::u16string FromHex(const std::string& hex) {
  std::u16string text;
  for (std::size_t i = 0; i + 4 <= hex.size(); i += 4) {
    text.push_back(static_cast<char16_t>(std::stoul(hex.substr(i, 4), nullptr, 16)));
  }
  return text;
}

void SendKey(WORD virtualKey, wchar_t unicode, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = unicode;
  input.ki.dwFlags = (unicode != 0 ? KEYEVENTF_UNICODE : 0) | (up ? KEYEVENTF_KEYUP : 0);
  SendInput(1, &input, sizeof input);
}

int g_programCount = 0;

// A Unix path as Wine's drive Z: shows it.
std::wstring WindowsPathOf(const std::string& unixPath) {
  std::wstring path = L"Z:" + Widen(unixPath);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

// Wine's own name for a Windows path on the Unix side.
std::wstring UnixPathOf(const std::wstring& path) {
  using UnixFileName = char*(CDECL*)(const wchar_t*);
  const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unixFileName == nullptr) return {};
  char* name = unixFileName(path.c_str());
  if (name == nullptr) return {};
  std::wstring unixPath = Widen(name);
  HeapFree(GetProcessHeap(), 0, name);
  return unixPath;
}

// Runs a Unix program (Wine splits its command line as Windows does, so
// each argument goes in quotes). Wine gives neither an exit code nor, as a
// rule, a handle to wait on for a Unix process: the caller waits for what
// the program was to do.
void RunUnix(const std::wstring& program, const std::vector<std::wstring>& arguments) {
  std::wstring commandLine = program;
  for (const std::wstring& argument : arguments) commandLine += L" \"" + argument + L"\"";
  std::wstring windowsProgram = L"Z:" + program;
  std::replace(windowsProgram.begin(), windowsProgram.end(), L'/', L'\\');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(windowsProgram.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &info)) {
    return;
  }
  // Wine runs a Unix program outside its own processes: it answers with no
  // process handle, and what it leaves in the thread's is no handle of ours
  // (the 32-bit Wine leaves another handle's number there: closing it closed
  // this suite's standard output, and the rest of the run went unseen).
  if (info.hProcess == nullptr) return;
  const Kelmor::UniqueProcess process(info.hProcess);
  const Kelmor::UniqueThread thread(info.hThread);
  WaitForSingleObject(process.get(), 10000);
}

}  // namespace

std::wstring WhereThePathLeads(const std::wstring& path) {
  const Kelmor::UniqueFile file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                             nullptr));
  if (!file) return {};
  wchar_t buffer[1024] = {};
  const DWORD length = GetFinalPathNameByHandleW(file.get(), buffer, 1024, FILE_NAME_NORMALIZED);
  return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

UnixLink::UnixLink(const std::wstring& linkPath, const std::wstring& targetPath)
    : link_(UnixPathOf(linkPath.substr(0, linkPath.rfind(L'\\')))), linkPath_(linkPath),
      targetPath_(targetPath) {
  // Wine names only what exists: the link goes into its folder's Unix name.
  if (!link_.empty()) link_ += L"/" + linkPath.substr(linkPath.rfind(L'\\') + 1);
  const std::wstring target = UnixPathOf(targetPath);
  if (link_.empty() || target.empty()) return;
  RunUnix(L"/bin/ln", {L"-s", target, link_});
  ran_ = true;
  // Wine may answer that a Unix program ended before its work shows.
  made_ = WaitUntil([&] { return LeadsTo(targetPath); }, 5000);
}

namespace {

// Whether nothing at all has the name, not even a link that leads nowhere
// (which Wine's folder listings leave out): only then can a folder of that
// name be made. The folder made to find out goes again at once.
bool NameFree(const std::wstring& path) {
  if (!CreateDirectoryW(path.c_str(), nullptr)) return false;
  RemoveDirectoryW(path.c_str());
  return true;
}

// The file or folder a path opens, links followed: its volume and index.
std::optional<std::pair<DWORD, ULONGLONG>> IdentityOf(const std::wstring& path) {
  const Kelmor::UniqueFile file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                             nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  if (!file || !GetFileInformationByHandle(file.get(), &information)) return std::nullopt;
  return std::pair{information.dwVolumeSerialNumber,
                   (ULONGLONG{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

}  // namespace

// A link to a folder reports itself in its attributes, one to a file looks
// like the file under Wine: what tells is that both names open one file.
bool UnixLink::LeadsTo(const std::wstring& targetPath) const {
  const auto target = IdentityOf(targetPath);
  return target && IdentityOf(linkPath_) == target;
}

std::wstring UnixLink::Describe() const {
  const auto describe = [](const std::wstring& path) {
    const auto identity = IdentityOf(path);
    wchar_t attributes[16] = {};
    std::swprintf(attributes, 16, L"%08lx", GetFileAttributesW(path.c_str()));
    return path + L" attributes " + attributes + L" final '" + WhereThePathLeads(path) + L"' index " +
           (identity ? std::to_wstring(identity->first) + L":" + std::to_wstring(identity->second)
                     : L"none (" + std::to_wstring(GetLastError()) + L")");
  };
  return L"link " + describe(linkPath_) + L"; target " + describe(targetPath_) + L"; unix " + link_;
}

UnixLink::~UnixLink() {
  if (!ran_) return;
  RunUnix(L"/bin/rm", {L"-f", link_});
  // Wine may answer that rm ended before its work shows: the next test must
  // not find the link still there.
  WaitUntil([&] { return NameFree(linkPath_); }, 5000);
}

namespace {

// mingw-w64's liboleacc.a carries a wrong IID_IAccessible.
constexpr IID kIidAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

struct ComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};

}  // namespace

std::wstring AccessibleName(HWND window) {
  const Kelmor::ComApartment apartment(COINIT_APARTMENTTHREADED);
  IAccessible* found = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                        reinterpret_cast<void**>(&found)))) {
    return L"<no accessible object>";
  }
  const std::unique_ptr<IAccessible, ComRelease> accessible(found);
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  if (FAILED(accessible->get_accName(self, &name))) return L"<no name>";
  const std::unique_ptr<OLECHAR, decltype(&SysFreeString)> owned(name, &SysFreeString);
  return owned ? std::wstring(owned.get()) : std::wstring();
}

std::vector<DWORD> ScreenPixels(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return CapturePixels(rect);
}

std::wstring EnvironmentPath(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return {};
  // A Windows path already ("C:\\..."): an installed program, say.
  if (std::isalpha(static_cast<unsigned char>(value[0])) && value[1] == ':') return Widen(value);
  return WindowsPathOf(value);
}

std::wstring RoamingFolder() {
  wchar_t buffer[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return buffer;
}

std::wstring DataFolder() { return RoamingFolder() + L"\\Kelmor Project\\Tol\\"; }
std::wstring SettingsFile() { return DataFolder() + L"Tolvane.ini"; }

bool FolderExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Nothing, or a link to nothing, which only its own removal reaches.
    DeleteFileW(path.c_str());
    return;
  }
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  // A link goes, never what it leads to.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    if (!RemoveDirectoryW(path.c_str())) DeleteFileW(path.c_str());
    return;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
    return;
  }
  for (const std::wstring& name : FolderEntries(path)) RemoveTree(path + L"\\" + name);
  RemoveDirectoryW(path.c_str());
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream file(path.c_str(), std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Shares everything, deleting and replacing included: the tests poll files
// the program is about to replace, and a reader that kept them from being
// replaced would make the program's save fail.
std::string ReadFileBytes(const std::wstring& path) {
  const Kelmor::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string bytes;
  if (!file) return bytes;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

void Pause(DWORD milliseconds) { Sleep(Scaled(milliseconds)); }

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + Scaled(timeoutMs);
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() > end) return false;
    Sleep(20);
  }
}

bool AnswersWithin(HWND window, DWORD timeoutMs) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, Scaled(timeoutMs), &ignored) != 0;
}

Program::Program(const std::wstring& arguments, ServiceBehaviour service, const Launch& launch) {
  const std::wstring id = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++g_programCount);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  log_ = std::wstring(temp) + L"tolvane-requests-" + id + L".log";
  DeleteFileW(log_.c_str());
  SetEnvironmentVariableW(L"TOLVANE_SR_LOG", log_.c_str());
  using Answer = ServiceBehaviour::Answer;
  SetEnvironmentVariableW(L"TOLVANE_SR_ANSWER", service.answer == Answer::Refuse        ? L"fail"
                                                : service.answer == Answer::RefuseFirst ? L"fail-first"
                                                                                        : L"ok");
  if (service.hold) {
    releaseName_ = L"TolvaneTestRelease-" + id;
    release_.reset(CreateEventW(nullptr, TRUE, FALSE, releaseName_.c_str()));
  }
  SetEnvironmentVariableW(L"TOLVANE_SR_HOLD", service.hold ? releaseName_.c_str() : nullptr);

  const std::wstring program =
      launch.programPath.empty() ? EnvironmentPath("TOLVANE_EXE") : launch.programPath;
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
  WaitForSingleObject(process_.get(), 10000);
}

void Program::Resume() const {
  if (mainThread_) ResumeThread(mainThread_.get());
}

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

HWND Program::Control(int id) const {
  if (id == ui::kIdPanelMain || id == ui::kIdPanelSub) return GetDlgItem(window_, id);
  for (int panel : {ui::kIdPanelMain, ui::kIdPanelSub}) {
    if (HWND control = GetDlgItem(GetDlgItem(window_, panel), id)) return control;
  }
  return nullptr;
}

std::wstring Program::Text(HWND control) const { return TextOf(control); }

HWND Program::Focus() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info);
  return info.hwndFocus;
}

int Program::Selection() const {
  return static_cast<int>(Send(Control(ui::kIdComboBox), CB_GETCURSEL));
}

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

void Program::PressKey(WORD virtualKey) const {
  SetForegroundWindow(window_);
  SendKey(virtualKey, 0, false);
  SendKey(virtualKey, 0, true);
  Send(window_, WM_NULL);
}

void Program::TypeText(const std::wstring& text) const {
  SetForegroundWindow(window_);
  for (wchar_t character : text) {
    SendKey(0, character, false);
    SendKey(0, character, true);
  }
  Send(window_, WM_NULL);
}

void Program::Click(int controlId) const { PostMessageW(Control(controlId), BM_CLICK, 0, 0); }

void Program::SetDescription(const std::wstring& text) const {
  Send(Control(ui::kIdEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Program::SetKind(int kind) const {
  Send(Control(ui::kIdComboBox), CB_SETCURSEL, static_cast<WPARAM>(kind));
}

Box Program::WaitForBox(DWORD timeoutMs) const {
  Box box;
  WaitUntil([&] { return (box.window = FindTopLevel(processId_, L"#32770")) != nullptr; }, timeoutMs);
  if (!box) return box;
  box.text = TextOf(GetDlgItem(box.window, 0xFFFF));
  // Until the icon is drawn, it is neither.
  WaitUntil([&] { return (box.icon = IconOfBox(box.window)) != BoxIcon::Other; }, 2000);
  return box;
}

bool Program::BoxOpen() const { return FindTopLevel(processId_, L"#32770") != nullptr; }

void Program::Answer(const Box& box) { PostMessageW(box.window, WM_COMMAND, IDOK, 0); }

void Program::ReleaseService() const {
  if (release_) SetEvent(release_.get());
}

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

bool Program::Exited() const {
  return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0;
}

bool Program::WindowShown() const { return FindTopLevel(processId_, ui::kMainWindowClass) != nullptr; }

long Program::WaitForExit(DWORD timeoutMs) {
  if (!process_ || WaitForSingleObject(process_.get(), Scaled(timeoutMs)) != WAIT_OBJECT_0) {
    return -1;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_.get(), &code);
  return static_cast<long>(code);
}

void Program::SaveShot(HWND window, const std::string& name) {
  const std::wstring folder = EnvironmentPath("TOLVANE_SHOTS");
  if (folder.empty() || window == nullptr) return;
  CreateDirectoryW(folder.c_str(), nullptr);
  RECT rect{};
  GetWindowRect(window, &rect);
  std::vector<DWORD> pixels = CapturePixels(rect);
  for (DWORD& pixel : pixels) pixel |= 0xFF000000;  // opaque, for viewers that read alpha
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER header{sizeof header, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size() * 4);
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
  WriteFileBytes(folder + L"\\" + Widen(name) + L".bmp", bytes);
}

PrefixSetting::PrefixSetting(const wchar_t* key, const wchar_t* name, DWORD value)
    : key_(key), name_(name) {
  Replace(REG_DWORD, &value, sizeof value);
}

PrefixSetting::PrefixSetting(const wchar_t* key, const wchar_t* name, const wchar_t* value)
    : key_(key), name_(name) {
  Replace(REG_SZ, value, static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t)));
}

void PrefixSetting::Replace(DWORD type, const void* data, DWORD size) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS) {
    return;
  }
  DWORD oldSize = 0;
  if (RegQueryValueExW(handle, name_.c_str(), nullptr, &oldType_, nullptr, &oldSize) ==
      ERROR_SUCCESS) {
    old_.resize(oldSize);
    RegQueryValueExW(handle, name_.c_str(), nullptr, &oldType_, old_.data(), &oldSize);
    hadOld_ = true;
  }
  RegSetValueExW(handle, name_.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(handle);
}

PrefixSetting::~PrefixSetting() {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS) {
    return;
  }
  if (hadOld_) {
    RegSetValueExW(handle, name_.c_str(), 0, oldType_, old_.data(), static_cast<DWORD>(old_.size()));
  } else {
    RegDeleteValueW(handle, name_.c_str());
  }
  RegCloseKey(handle);
}

namespace {

// A variable of this process's environment, empty when it has none.
std::wstring EnvironmentText(const wchar_t* name) {
  std::wstring text(GetEnvironmentVariableW(name, nullptr, 0), L'\0');
  if (!text.empty()) text.resize(GetEnvironmentVariableW(name, text.data(), static_cast<DWORD>(text.size())));
  return text;
}

}  // namespace

std::wstring TemporaryFolder() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return temp;
}

std::wstring OwnPath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

EnvironmentSetting::EnvironmentSetting(const wchar_t* name, const std::wstring& value)
    : name_(name), old_(EnvironmentText(name)), hadOld_(GetEnvironmentVariableW(name, nullptr, 0) > 0) {
  SetEnvironmentVariableW(name, value.c_str());
}

EnvironmentSetting::~EnvironmentSetting() {
  SetEnvironmentVariableW(name_.c_str(), hadOld_ ? old_.c_str() : nullptr);
}

ScopedFolder::ScopedFolder(std::wstring path) : path_(std::move(path)) {
  RemoveTree(path_);
  made_ = CreateDirectoryW(path_.c_str(), nullptr) != FALSE;
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry{};
  const bool closed = !folder.empty() && folder.back() == L'\\';
  const HANDLE find = FindFirstFileW((folder + (closed ? L"*" : L"\\*")).c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::wcscmp(entry.cFileName, L".") != 0 && std::wcscmp(entry.cFileName, L"..") != 0) {
      names.emplace_back(entry.cFileName);
    }
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return names;
}


ProgramCopy::ProgramCopy(const std::wstring& folderName)
    : folder_(TemporaryFolder() + folderName),
      copied_(folder_ && CopyFileW(EnvironmentPath("TOLVANE_EXE").c_str(), Exe().c_str(), FALSE)) {}

bool ProgramCopy::Put(const std::wstring& source, const std::wstring& fileName) const {
  return CopyFileW(source.c_str(), (Folder() + L"\\" + fileName).c_str(), FALSE) != FALSE;
}

void InstallStandInService() {
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  CopyFileW(EnvironmentPath("TOLVANE_STANDIN").c_str(),
            (std::wstring(system) + L"\\srclient.dll").c_str(), FALSE);
}

}  // namespace e2e
