#pragma once
// Files for the tests as each build can make them: symbolic links natively
// by the system's call, and under Wine, which makes none itself, by the
// Unix ln, which Wine starts like any program; hard links; and the system's
// words for a file too large.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>

#include <chrono>
#include <thread>
#endif

namespace testing_support {

// The text a settings file holds before a save, in the tests of the save.
inline const std::string kOldSettingsText = "[Auto]\r\nType=1\r\nDescription=old\r\n\r\n";

#ifdef _WIN32
namespace wine {

inline std::wstring unixPathOf(const std::filesystem::path& path) {
  using UnixFileName = char*(CDECL*)(const wchar_t*);
  const auto unixFileName = reinterpret_cast<UnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unixFileName == nullptr) return {};
  char* name = unixFileName(path.wstring().c_str());
  if (name == nullptr) return {};
  const std::string text(name);
  HeapFree(GetProcessHeap(), 0, name);
  return std::filesystem::path(text).wstring();
}

// Wine may answer that a Unix program ended before its work shows.
inline void runUnix(const std::wstring& program, const std::wstring& arguments) {
  std::wstring commandLine = program + L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW((L"Z:" + program).c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return;
  }
  WaitForSingleObject(info.hProcess, 10000);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
}

template <class Condition>
bool within(Condition condition) {
  for (int tries = 0; tries < 250; ++tries) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace wine
#endif

// Whether both names open one file: a link still leading where it did.
inline bool isSymbolicLinkTo(const std::filesystem::path& link, const std::filesystem::path& target) {
  std::error_code error;
#ifdef _WIN32
  // Wine shows no link as one: what tells is that both names open one file.
  return std::filesystem::equivalent(link, target, error);
#else
  return std::filesystem::is_symlink(std::filesystem::symlink_status(link, error)) &&
         std::filesystem::read_symlink(link, error) == target;
#endif
}

// A link at link to target, a file or folder that exists. False where none
// can be made.
inline bool makeSymbolicLink(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef _WIN32
  const std::wstring folder = wine::unixPathOf(link.parent_path());
  const std::wstring to = wine::unixPathOf(target);
  if (folder.empty() || to.empty()) return false;
  wine::runUnix(L"/bin/ln", L"-s \"" + to + L"\" \"" + folder + L"/" + link.filename().wstring() + L"\"");
  return wine::within([&] { return isSymbolicLinkTo(link, target); });
#else
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  return !error;
#endif
}

#ifdef _WIN32
// A call that waits on the system until it is cancelled: a synchronous read
// of a pipe nobody writes to, for a seam that stands for a step that never
// returns (a rename kept waiting by another program's lock, a server that
// never answers), which CancelSynchronousIo ends.
class NeverAnswered {
 public:
  NeverAnswered() {
    if (!CreatePipe(&read_, &write_, nullptr, 0)) read_ = write_ = nullptr;
  }
  ~NeverAnswered() {
    if (read_ != nullptr) CloseHandle(read_);
    if (write_ != nullptr) CloseHandle(write_);
  }
  NeverAnswered(const NeverAnswered&) = delete;
  NeverAnswered& operator=(const NeverAnswered&) = delete;
  void wait() const {
    char byte = 0;
    DWORD got = 0;
    static_cast<void>(ReadFile(read_, &byte, 1, &got, nullptr));  // until it is cancelled
  }

 private:
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

#endif

// The file (made empty where there is none) made size bytes long without
// the disk holding them (a sparse file). False where none can be that long.
inline bool makeSparseFile(const std::filesystem::path& file, std::uint64_t size) {
#ifdef _WIN32
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD ignored = 0;
  DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool made = SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
  CloseHandle(handle);
  return made;
#else
  std::error_code error;
  std::filesystem::resize_file(file, size, error);
  return !error;
#endif
}

// A second name for the file. False where none can be made.
inline bool makeHardLink(const std::filesystem::path& file, const std::filesystem::path& name) {
  std::error_code error;
  std::filesystem::create_hard_link(file, name, error);
  return !error;
}

// The system's own words for a file too large to be read whole.
inline std::u16string fileTooLargeCause() {
#ifdef _WIN32
  wchar_t text[512] = {};
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_TOO_LARGE, 0, text,
                 512, nullptr);
  std::u16string cause(text, text + wcslen(text));
  while (!cause.empty() && cause.back() <= u' ') cause.pop_back();
  // Where the system has no words for it (Wine), its number.
  return cause.empty() ? u"エラー 223" : cause;
#else
  return std::filesystem::path(std::strerror(EFBIG)).u16string();
#endif
}

// Removes a folder with all it holds, links in it never followed, as a run
// cut short may have left it.
inline void removeTreeWithLinks(const std::filesystem::path& folder) {
  std::error_code error;
#ifdef _WIN32
  // Wine shows a link to a folder as the folder: its own removal would go
  // through the link.
  if (!std::filesystem::exists(folder, error)) return;
  const std::wstring unixPath = wine::unixPathOf(folder);
  if (unixPath.empty()) return;
  wine::runUnix(L"/bin/rm", L"-rf \"" + unixPath + L"\"");
  wine::within([&] { return !std::filesystem::exists(folder, error); });
#else
  std::filesystem::remove_all(folder, error);
#endif
}

inline void removeSymbolicLink(const std::filesystem::path& link) {
#ifdef _WIN32
  const std::wstring folder = wine::unixPathOf(link.parent_path());
  if (folder.empty()) return;
  wine::runUnix(L"/bin/rm", L"-f \"" + folder + L"/" + link.filename().wstring() + L"\"");
  // Gone when a folder of the name can be made.
  wine::within([&] {
    if (!CreateDirectoryW(link.wstring().c_str(), nullptr)) return false;
    RemoveDirectoryW(link.wstring().c_str());
    return true;
  });
#else
  std::error_code error;
  std::filesystem::remove(link, error);
#endif
}

}  // namespace testing_support
