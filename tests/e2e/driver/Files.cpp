// Files, folders and links as the tests make and read them, and Wine's
// way to a Unix program.
#include "driver/Shared.h"

#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <optional>
#include <utility>

namespace e2e {

using detail::Widen;

namespace detail {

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

}  // namespace detail

namespace {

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

using detail::UnixPathOf;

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

std::wstring UnixNameOf(const std::wstring& path) { return UnixPathOf(path); }

std::wstring RoamingFolder() {
  wchar_t buffer[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer);
  return buffer;
}

std::wstring DataFolder() { return RoamingFolder() + L"\\Kelmor Project\\Tol\\"; }
std::wstring SettingsFile() { return DataFolder() + L"Tolvane.ini"; }

}  // namespace e2e
