// The floor: what any careful program doing Tolvane's job must spend at
// least, written as plainly as possible in one file and sharing nothing
// with the program. The same manifest and icon; DLL search hardening and
// redirection trust; the data folder looked up, and each level opened (or
// made) through the handle of the one above; the instance mutex; the look
// for an interrupted save in the settings file's folder, opened once
// (where the file is, whether the volume is another computer's, the one
// failed open of the record's name there); COM with the same security;
// srclient.dll from the system folder; the common controls; then the same
// window with the same seven controls, the two hidden labels screen readers
// name them by, texts and fonts, centred and shown. With /A, at the first
// activation, it reads the settings file on a thread of its own, as the
// user could read it without elevation (through its folder, opened once,
// where it looks for a record again; the check against the user's own
// limited token, the integrity label included), but parses nothing; puts a
// kind and a description into the window; then shows the same busy
// presentation (caption, hourglass, the panels swapped, the copy-files clip
// playing), asks for one restore point with the same record on a thread of
// its own while the window goes on answering, and when the service has
// answered, leaves the screen, returns to idle and closes. Nothing else: no
// layout code, no error handling beyond not crashing.
#include <windows.h>
#include "resources/ResourceIds.h"
#include "restore/KindTable.h"
#include "ui/win32/ControlIds.h"
#include "ui/win32/Texts.h"
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <aclapi.h>
#include <shlobj.h>
#include <srrestoreptapi.h>
#include <winternl.h>

#include <cwchar>
#include <cstring>
#include <initializer_list>
#include <string_view>

namespace {

// The window's texts and the kinds, from their homes in the program.
// A kind's text, ended by a null in a buffer of the caller's: no string
// type, whose library code would weigh the floor more than the program.
struct Text {
  explicit Text(std::u16string_view text) {
    const std::size_t length = text.size() < 255 ? text.size() : 255;
    std::memcpy(characters, text.data(), length * sizeof(wchar_t));
    characters[length] = L'\0';
  }
  wchar_t characters[256];
};
const restore::KindRow& FirstKind() { return restore::kindTable().front(); }

using SetRestorePointW = BOOL(WINAPI*)(PRESTOREPOINTINFOW, PSTATEMGRSTATUS);
SetRestorePointW g_setRestorePoint = nullptr;
bool g_unattended = false;
bool g_activated = false;
bool g_busy = false;
HWND g_panelMain = nullptr;
HWND g_panelSub = nullptr;
HWND g_clip = nullptr;
HWND g_list = nullptr;
HWND g_edit = nullptr;
wchar_t g_settings[MAX_PATH] = {};
constexpr UINT kRequestAnswered = WM_APP + 1;
constexpr UINT kFirstActivation = WM_APP + 2;
constexpr UINT kSettingsRead = WM_APP + 3;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

LRESULT CALLBACK PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    RECT bounds{};
    GetClientRect(window, &bounds);
    DrawEdge(dc, &bounds, BDR_RAISEDINNER, BF_RECT);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI Request(void* window) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  RESTOREPOINTINFOW request{};
  request.dwEventType = BEGIN_SYSTEM_CHANGE;
  request.dwRestorePtType = FirstKind().restorePointType;
  std::wcscpy(request.szDescription, Text(FirstKind().wording.description).characters);
  STATEMGRSTATUS status{};
  if (g_setRestorePoint != nullptr) g_setRestorePoint(&request, &status);
  CoUninitialize();
  PostMessageW(static_cast<HWND>(window), kRequestAnswered, 0, 0);
  return 0;
}

HANDLE OpenIn(HANDLE folder, const wchar_t* name, ACCESS_MASK access, ULONG disposition, ULONG options) {
  UNICODE_STRING text{static_cast<USHORT>(std::wcslen(name) * 2), static_cast<USHORT>(std::wcslen(name) * 2),
                      const_cast<wchar_t*>(name)};
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE file = nullptr;
  if (NtCreateFile(&file, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, 7, disposition,
                   options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0) < 0) {
    return nullptr;
  }
  return file;
}

// The settings file's folder, opened where the file is; the file's name in
// it. Null where there is no file.
HANDLE SettingsFolder(wchar_t* name) {
  HANDLE file = CreateFileW(g_settings, FILE_READ_ATTRIBUTES, 7, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  wchar_t path[MAX_PATH * 2] = {};
  GetFinalPathNameByHandleW(file, path, MAX_PATH * 2, 0);
  CloseHandle(file);
  wchar_t* last = std::wcsrchr(path, L'\\');
  if (last == nullptr) return nullptr;
  std::wcscpy(name, last + 1);
  *last = L'\0';
  HANDLE folder = CreateFileW(path, FILE_TRAVERSE | FILE_LIST_DIRECTORY | READ_CONTROL | SYNCHRONIZE, 7, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION information{};
  GetFileInformationByHandle(folder, &information);
  GetFinalPathNameByHandleW(folder, path, MAX_PATH * 2, 0);
  struct {
    ULONG type;
    ULONG characteristics;
  } device{};
  IO_STATUS_BLOCK status{};
  NtQueryVolumeInformationFile(folder, &status, &device, sizeof device, static_cast<FS_INFORMATION_CLASS>(4));
  return folder;
}

// The one failed open that finds no record of an interrupted save.
void LookForARecord(HANDLE folder, const wchar_t* name) {
  wchar_t record[MAX_PATH] = {};
  std::wcscpy(record, name);
  std::wcscat(record, L".tolvane-change");
  if (HANDLE file = OpenIn(folder, record, GENERIC_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT)) {
    CloseHandle(file);
  }
}

// The settings file's bytes, where the user may read them, on a thread of
// its own; the window hears when they are read.
DWORD WINAPI ReadSettings(void* window) {
  wchar_t name[MAX_PATH] = {};
  HANDLE folder = SettingsFolder(name);
  if (folder != nullptr) {
    LookForARecord(folder, name);
    HANDLE file = OpenIn(folder, name, GENERIC_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
    if (file != nullptr) {
      HANDLE token = nullptr;
      OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
      TOKEN_LINKED_TOKEN linked{};
      DWORD size = 0;
      TOKEN_ELEVATION_TYPE elevation = TokenElevationTypeDefault;
      GetTokenInformation(token, TokenElevationType, &elevation, sizeof elevation, &size);
      bool allowed = true;
      if (elevation == TokenElevationTypeFull &&
          GetTokenInformation(token, TokenLinkedToken, &linked, sizeof linked, &size)) {
        BYTE level[64];
        GetTokenInformation(linked.LinkedToken, TokenIntegrityLevel, level, sizeof level, &size);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (GetSecurityInfo(file, SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                LABEL_SECURITY_INFORMATION,
                            nullptr, nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS) {
          GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
          PRIVILEGE_SET privileges{};
          DWORD privilegesSize = sizeof privileges;
          DWORD granted = 0;
          BOOL status = FALSE;
          allowed = AccessCheck(descriptor, linked.LinkedToken, FILE_READ_DATA, &mapping, &privileges,
                                &privilegesSize, &granted, &status) && status;
          LocalFree(descriptor);
        }
        CloseHandle(linked.LinkedToken);
      }
      CloseHandle(token);
      static char bytes[65536];
      DWORD got = 0;
      while (allowed && ReadFile(file, bytes, sizeof bytes, &got, nullptr) && got != 0) {
      }
      CloseHandle(file);
    }
    CloseHandle(folder);
  }
  PostMessageW(static_cast<HWND>(window), kSettingsRead, 0, 0);
  return 0;
}

void ShowBusy(HWND window) {
  g_busy = true;
  SetWindowTextW(window, ui::kBusyCaption);
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  ShowWindow(g_panelMain, SW_HIDE);
  ShowWindow(g_panelSub, SW_SHOW);
  g_clip = CreateWindowExW(0, ANIMATE_CLASSW, L"", WS_CHILD | WS_VISIBLE | ACS_CENTER | ACS_TRANSPARENT,
                           1, 1, 632, 53, g_panelSub, reinterpret_cast<HMENU>(ui::kIdAnimate),
                           GetModuleHandleW(nullptr), nullptr);
  Animate_Open(g_clip, MAKEINTRESOURCEW(IDR_COPY_FILES_CLIP));
  Animate_Play(g_clip, 0, -1, -1);
  UpdateWindow(window);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !g_activated) {
        g_activated = true;
        PostMessageW(window, kFirstActivation, 0, 0);
      }
      return 0;
    case kFirstActivation:
      if (g_unattended) {
        HANDLE thread = CreateThread(nullptr, 0, ReadSettings, window, 0, nullptr);
        if (thread != nullptr) CloseHandle(thread);
      }
      return 0;
    case kSettingsRead: {
      // What the file held goes into the window: the kind and the
      // description (parsed by nobody here: those the window has).
      SendMessageW(g_list, CB_SETCURSEL, 0, 0);
      SetWindowTextW(g_edit, Text(FirstKind().wording.description).characters);
      ShowBusy(window);
      HANDLE thread = CreateThread(nullptr, 0, Request, window, 0, nullptr);
      if (thread != nullptr) CloseHandle(thread);
      return 0;
    }
    case kRequestAnswered:
      // Off the screen, back to idle unseen, and gone.
      ShowWindow(window, SW_HIDE);
      Animate_Stop(g_clip);
      ShowWindow(g_panelSub, SW_HIDE);
      ShowWindow(g_panelMain, SW_SHOW);
      g_busy = false;
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      SetWindowTextW(window, ui::kApplicationTitle);
      DestroyWindow(window);
      return 0;
    case WM_SETCURSOR:
      if (g_busy) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool IsUnattended() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  const bool unattended = count >= 2 && std::wcscmp(arguments[1], L"/A") == 0;
  LocalFree(arguments);
  return unattended;
}

HWND Child(const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle, HWND parent,
           int id, int x, int y, int width, int height, HINSTANCE instance) {
  return CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, x, y, width,
                         height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                         nullptr);
}

HFONT Font(const wchar_t* face, int pixels) {
  LOGFONTW font{};
  font.lfHeight = -pixels;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  std::wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectW(&font);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
          reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))) {
    setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  SetDllDirectoryW(L"");
  using SetMitigationFn = BOOL(WINAPI*)(PROCESS_MITIGATION_POLICY, PVOID, SIZE_T);
  if (auto setMitigation = reinterpret_cast<SetMitigationFn>(
          reinterpret_cast<void*>(GetProcAddress(kernel, "SetProcessMitigationPolicy")))) {
    PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY trust{};
    trust.EnforceRedirectionTrust = 1;
    setMitigation(ProcessRedirectionTrustPolicy, &trust, sizeof trust);
  }

  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
  // Each level through the handle of the one above, made where missing.
  HANDLE level = CreateFileW(folder, FILE_TRAVERSE | FILE_ADD_SUBDIRECTORY | READ_CONTROL, 7, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  for (const wchar_t* name : {L"Kelmor Project", L"Tol"}) {
    HANDLE next = OpenIn(level, name, FILE_TRAVERSE | FILE_ADD_SUBDIRECTORY | READ_CONTROL, FILE_OPEN_IF,
                         FILE_DIRECTORY_FILE);
    CloseHandle(level);
    level = next;
  }
  if (level != nullptr) CloseHandle(level);
  std::wcscat(folder, L"\\Kelmor Project\\Tol");
  const DWORD attributes = GetFileAttributesW(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;

  HANDLE existing = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, L"Tolvane/Kelmor Project");
  if (existing != nullptr) {
    CloseHandle(existing);
    return 0;
  }
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Tolvane/Kelmor Project");
  if (GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  std::wcscat(folder, L"\\Tolvane.ini");
  std::wcscpy(g_settings, folder);
  // An unattended start looks for an interrupted save when it reads.
  if (!IsUnattended()) {
    wchar_t name[MAX_PATH] = {};
    if (HANDLE settingsFolder = SettingsFolder(name)) {
      LookForARecord(settingsFolder, name);
      CloseHandle(settingsFolder);
    }
  }

  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  BYTE sids[5][SECURITY_MAX_SID_SIZE] = {};
  const WELL_KNOWN_SID_TYPE callers[5] = {WinBuiltinAdministratorsSid, WinLocalServiceSid,
                                          WinNetworkServiceSid, WinSelfSid, WinLocalSystemSid};
  DWORD aclSize = sizeof(ACL);
  for (int i = 0; i < 5; ++i) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    CreateWellKnownSid(callers[i], nullptr, sids[i], &size);
    aclSize += sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sids[i]);
  }
  alignas(8) BYTE aclBuffer[1024] = {};
  ACL* acl = reinterpret_cast<ACL*>(aclBuffer);
  InitializeAcl(acl, aclSize, ACL_REVISION);
  for (int i = 0; i < 5; ++i) AddAccessAllowedAce(acl, ACL_REVISION, 1 | 2, sids[i]);
  SECURITY_DESCRIPTOR descriptor{};
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&descriptor, sids[0], FALSE);
  SetSecurityDescriptorGroup(&descriptor, sids[0], FALSE);
  SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  CoInitializeSecurity(&descriptor, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                       RPC_C_IMP_LEVEL_IDENTIFY, nullptr, EOAC_NONE, nullptr);

  HMODULE library = LoadLibraryExW(L"srclient.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  g_setRestorePoint = reinterpret_cast<SetRestorePointW>(
      reinterpret_cast<void*>(GetProcAddress(library, "SRSetRestorePointW")));

  // The common controls after the search is restricted, their helpers
  // from the system folder first; never imported.
  LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  LoadLibraryExW(L"msimg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  HMODULE commonControls = LoadLibraryW(L"comctl32.dll");
  using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_ANIMATE_CLASS};
  if (auto initialize = reinterpret_cast<InitFn>(reinterpret_cast<void*>(
          GetProcAddress(commonControls, "InitCommonControlsEx")))) {
    initialize(&controls);
  }

  g_unattended = IsUnattended();

  WNDCLASSEXW panelClass{};
  panelClass.cbSize = sizeof panelClass;
  panelClass.style = CS_HREDRAW | CS_VREDRAW;
  panelClass.lpfnWndProc = PanelProcedure;
  panelClass.hInstance = instance;
  panelClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  panelClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  panelClass.lpszClassName = L"FloorPanel";
  RegisterClassExW(&panelClass);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_SHARED));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"FloorForm";
  RegisterClassExW(&windowClass);

  // At 96 DPI: the client area 634 by 54, as the program's.
  RECT frame{0, 0, 634, 54};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  HWND window = CreateWindowExW(kExStyle, L"FloorForm", L"Tolvane", kStyle,
                                (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                                nullptr, nullptr, instance, nullptr);
  HMENU systemMenu = GetSystemMenu(window, FALSE);
  for (UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
    DeleteMenu(systemMenu, command, MF_BYCOMMAND);
  }
  HWND panelMain = g_panelMain = CreateWindowExW(WS_EX_CONTROLPARENT, L"FloorPanel", L"",
                                   WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                                   634, 55, window, reinterpret_cast<HMENU>(ui::kIdPanelMain), instance, nullptr);
  HWND panelSub = g_panelSub = CreateWindowExW(WS_EX_CONTROLPARENT, L"FloorPanel", L"",
                                  WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 634, 55,
                                  window, reinterpret_cast<HMENU>(ui::kIdPanelSub), instance, nullptr);
  const DWORD button = WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY;
  HWND execute = Child(WC_BUTTONW, ui::kExecuteCaption, button, 0, panelMain, ui::kIdButtonExecute, 271, 22, 100,
                       32, instance);
  CreateWindowExW(0, WC_STATICW, ui::kDescriptionName, WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, panelMain,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), instance, nullptr);
  HWND edit = g_edit = Child(WC_EDITW, L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, panelMain, ui::kIdEdit,
                    1, 1, 632, 21, instance);
  CreateWindowExW(0, WC_STATICW, ui::kKindName, WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, panelMain,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), instance, nullptr);
  HWND list = g_list = Child(WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, panelMain,
                    ui::kIdComboBox, 1, 22, 270, 152, instance);
  HWND close = Child(WC_BUTTONW, ui::kCloseCaption, button, 0, panelMain, ui::kIdButtonClose, 533, 22, 100, 32,
                     instance);
  HWND save = Child(WC_BUTTONW, ui::kSaveCaption, button, 0, panelMain, ui::kIdButtonSave, 371, 22, 162, 32,
                    instance);
  // Each kind's entry as the list shows it (its own wording on Windows 7 is
  // the program's to choose, and costs the same).
  for (const restore::KindRow& row : restore::kindTable()) {
    const Text entry(row.wording.entry);
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.characters));
  }
  SendMessageW(list, CB_SETCURSEL, 0, 0);
  SetWindowTextW(edit, Text(FirstKind().wording.description).characters);

  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT formFont = Font(metrics.lfMenuFont.lfFaceName, 11);
  HFONT controlFont = Font(metrics.lfMenuFont.lfFaceName, MulDiv(11, 96, 72));
  for (HWND control : {window, panelMain, panelSub}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(formFont), TRUE);
  }
  for (HWND control : {list, execute, save, close, edit}) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont), TRUE);
  }

  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  SetFocus(execute);
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  CloseHandle(mutex);
  return 0;
}
