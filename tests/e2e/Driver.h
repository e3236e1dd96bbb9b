#pragma once
// Drives the real program from another process under Wine: starts it with a
// chosen environment, finds its window and controls, reads them, presses
// keys, answers its boxes, and reads what the stand-in service recorded.
#include "TextPrinting.h"
#include "support/win32/Handles.h"
#include "ui/win32/ControlIds.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

// A Unix path handed in by the build through the environment, as Wine's
// drive Z: shows it; a Windows path as it is.
std::wstring EnvironmentPath(const char* variable);

std::wstring RoamingFolder();
std::wstring DataFolder();  // ...\Kelmor Project\Tol\ (with the backslash)
std::wstring SettingsFile();
bool FolderExists(const std::wstring& path);
void RemoveTree(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
std::string ReadFileBytes(const std::wstring& path);

// The path as Wine names it on the Unix side ("/tmp/..."); empty where it
// cannot say.
std::wstring UnixNameOf(const std::wstring& path);

// Where a path leads, links followed, as the system names it; empty when
// it cannot be opened.
std::wstring WhereThePathLeads(const std::wstring& path);

// A Unix symbolic link at linkPath to targetPath (Windows paths), made the
// only way Wine here can make one: by the Unix ln, which Wine starts like
// any program. Removed again, by the Unix rm, when the owner goes.
class UnixLink {
 public:
  UnixLink(const std::wstring& linkPath, const std::wstring& targetPath);
  ~UnixLink();
  UnixLink(const UnixLink&) = delete;
  UnixLink& operator=(const UnixLink&) = delete;
  bool Made() const { return made_; }
  // Still a link, and to the file or folder at targetPath.
  bool LeadsTo(const std::wstring& targetPath) const;
  // What the system shows of the link and its target, for a failure's message.
  std::wstring Describe() const;

 private:
  std::wstring link_;  // the Unix path
  std::wstring linkPath_;
  std::wstring targetPath_;
  bool ran_ = false;
  bool made_ = false;
};

// The names in a folder, "." and ".." left out.
std::vector<std::wstring> FolderEntries(const std::wstring& folder);

// The name a screen reader hears for a window or control: what Microsoft
// Active Accessibility answers for it.
std::wstring AccessibleName(HWND window);

// The control's pixels as the screen shows them.
std::vector<DWORD> ScreenPixels(HWND window);

// Waits the time, stretched like every wait on a slower machine: for
// checking that something does not happen.
void Pause(DWORD milliseconds);

// Polls until the condition holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000);

// Whether the window's thread answers a message within the time, stretched
// like every wait.
bool AnswersWithin(HWND window, DWORD timeoutMs);

struct Request {
  unsigned event = 0;
  unsigned type = 0;
  long long sequence = -1;
  std::u16string description;
  bool planted = false;  // answered by a copy beside the program, not the system's
};

enum class BoxIcon { Information, Error, Other };

// Pixels of icon drawn at that size on a ground of background (0xRRGGBB),
// 32 bits a pixel (0x00RRGGBB), top row first.
std::vector<DWORD> IconPixels(HICON icon, int width, int height, DWORD background);

struct Box {
  HWND window = nullptr;
  std::wstring text;
  BoxIcon icon = BoxIcon::Other;
  explicit operator bool() const { return window != nullptr; }
};

// What the stand-in service is told for one run.
struct ServiceBehaviour {
  enum class Answer { Accept, Refuse, RefuseFirst } answer = Answer::Accept;
  bool hold = false;  // until Program::ReleaseService
};

// How a program is started: by default the build's Tolvane.exe, running.
struct Launch {
  std::wstring programPath;  // empty: the build's Tolvane.exe
  bool suspended = false;    // until Resume, so that many can start at once
};

class Program {
 public:
  explicit Program(const std::wstring& arguments = L"", ServiceBehaviour service = {},
                   const Launch& launch = {});
  void Resume() const;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The main window once it is visible and its first activation is done.
  HWND WaitForWindow(DWORD timeoutMs = 10000);
  HWND Window() const { return window_; }
  HWND Control(int id) const;
  std::wstring Text(HWND control) const;
  std::wstring Caption() const { return Text(window_); }
  HWND Focus() const;
  int Selection() const;
  std::vector<std::wstring> Entries() const;
  bool PanelVisible(int id) const;

  // Keyboard input with the window in front.
  void PressKey(WORD virtualKey) const;
  void TypeText(const std::wstring& text) const;
  void Click(int controlId) const;
  void SetDescription(const std::wstring& text) const;
  void SetKind(int kind) const;

  Box WaitForBox(DWORD timeoutMs = 10000) const;
  static void Answer(const Box& box);
  bool BoxOpen() const;

  void ReleaseService() const;
  std::vector<Request> Requests() const;

  // The session is about to end: the window's answer (1: it may), -1 when
  // none came within a stretched five seconds.
  long QueryEndSession() const;
  // The session ends: whether the window answered within a stretched half
  // minute (the process is ended after that, as the system ends it).
  bool EndSession() const;

  // Ends the program at once, as a kill from outside does, and waits until it has ended.
  void Kill();
  bool Exited() const;
  bool WindowShown() const;
  // Exit code, or -1 when the process has not ended within the time.
  long WaitForExit(DWORD timeoutMs = 10000);

  // Saves a picture of the window (or of a box) as <name>.bmp in the shots folder.
  static void SaveShot(HWND window, const std::string& name);

 private:
  Kelmor::UniqueProcess process_;
  Kelmor::UniqueThread mainThread_;
  DWORD processId_ = 0;
  DWORD threadId_ = 0;
  HWND window_ = nullptr;
  std::wstring log_;
  std::wstring releaseName_;
  Kelmor::UniqueEvent release_;
};

// The temporary folder, with its backslash.
std::wstring TemporaryFolder();
// This driver's own exe.
std::wstring OwnPath();

// A folder of the test's own, made anew and removed with all it holds when
// the owner goes.
class ScopedFolder {
 public:
  explicit ScopedFolder(std::wstring path);
  ~ScopedFolder() { RemoveTree(path_); }
  ScopedFolder(const ScopedFolder&) = delete;
  ScopedFolder& operator=(const ScopedFolder&) = delete;
  explicit operator bool() const { return made_; }
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
  bool made_ = false;
};

// A variable of this process's environment, which the programs it starts
// inherit, for as long as the owner lives; put back as it was afterwards.
class EnvironmentSetting {
 public:
  EnvironmentSetting(const wchar_t* name, const std::wstring& value);
  ~EnvironmentSetting();
  EnvironmentSetting(const EnvironmentSetting&) = delete;
  EnvironmentSetting& operator=(const EnvironmentSetting&) = delete;

 private:
  std::wstring name_;
  std::wstring old_;
  bool hadOld_ = false;
};

// A folder of the test's own under the temporary folder, with a copy of the
// program under test in it, removed with all it holds when the owner goes.
class ProgramCopy {
 public:
  explicit ProgramCopy(const std::wstring& folderName);

  explicit operator bool() const { return copied_; }
  const std::wstring& Folder() const { return folder_.Path(); }
  std::wstring Exe() const { return Folder() + L"\\Tolvane.exe"; }
  // Copies a file into the folder under that name.
  bool Put(const std::wstring& source, const std::wstring& fileName) const;

 private:
  ScopedFolder folder_;
  bool copied_ = false;
};

// Registry values of the prefix for one test, put back afterwards.
class PrefixSetting {
 public:
  PrefixSetting(const wchar_t* key, const wchar_t* name, DWORD value);
  PrefixSetting(const wchar_t* key, const wchar_t* name, const wchar_t* value);
  ~PrefixSetting();
  PrefixSetting(const PrefixSetting&) = delete;
  PrefixSetting& operator=(const PrefixSetting&) = delete;

 private:
  void Replace(DWORD type, const void* data, DWORD size);

  std::wstring key_;
  std::wstring name_;
  std::vector<BYTE> old_;
  DWORD oldType_ = 0;
  bool hadOld_ = false;
};

// Installs the stand-in service as the prefix's srclient.dll.
void InstallStandInService();

}  // namespace e2e
