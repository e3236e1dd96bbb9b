// The file layer on Windows.
#include "settings/FileSystem.h"
#include "settings/SettingsError.h"

#include "support/Handles.h"

#include <windows.h>

namespace settings {
namespace {

using Refusal = SettingsError::Refusal;

const wchar_t* wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The system's own words for an error code, without the trailing line break.
std::u16string causeOf(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const support::UniqueLocalMemory<wchar_t*> owned(buffer);
  std::u16string text;
  if (length > 0 && owned) text.assign(reinterpret_cast<const char16_t*>(owned.get()), length);
  while (!text.empty() && text.back() <= u' ') text.pop_back();
  return text.empty() ? unnamedCause(error) : text;
}

// Someone else has the file open. Moving a file over one that is open is
// refused as access denied, even when the other side shares everything.
Refusal refusalOf(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_USER_MAPPED_FILE:
      return Refusal::Busy;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Refusal::NameTaken;
    default:
      return Refusal::Other;
  }
}

[[noreturn]] void failWriting(const std::u16string& path) {
  const DWORD error = GetLastError();
  throw cannotWrite(path, causeOf(error), refusalOf(error));
}

// Writes all the bytes where the file pointer stands.
void writeAll(HANDLE file, std::string_view bytes, const std::u16string& path) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) failWriting(path);
    // Nothing taken and no error: the volume has no room left.
    if (written == 0) throw cannotWrite(path, causeOf(ERROR_DISK_FULL));
    bytes.remove_prefix(written);
  }
}

void moveTo(HANDLE file, std::uint64_t offset, const std::u16string& path) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) failWriting(path);
}

std::string readToEnd(HANDLE file, const std::u16string& path) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      throw cannotOpen(path, causeOf(GetLastError()));
    }
    if (got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

class Win32File final : public OpenFile {
 public:
  Win32File(support::UniqueFile file, std::u16string path)
      : file_(std::move(file)), path_(std::move(path)) {}

  std::string readAll() override {
    moveTo(file_.get(), 0, path_);
    return readToEnd(file_.get(), path_);
  }

  void writeAt(std::uint64_t offset, std::string_view bytes) override {
    moveTo(file_.get(), offset, path_);
    writeAll(file_.get(), bytes, path_);
  }

  void setLength(std::uint64_t length) override {
    moveTo(file_.get(), length, path_);
    if (!SetEndOfFile(file_.get())) failWriting(path_);
  }

  void flush() override {
    if (!FlushFileBuffers(file_.get())) failWriting(path_);
  }

  void close() override {
    if (!CloseHandle(file_.release())) failWriting(path_);
  }

 private:
  support::UniqueFile file_;
  std::u16string path_;
};

// Windows' own answer to where a file is: links, junctions and mount points
// on the way followed. Wine answers the same for a Unix symbolic link.
std::u16string finalPathOf(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length);
  }
  return std::u16string(path.begin(), path.end());
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What a file put in another's place takes over from it.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

class Win32FileSystem final : public FileSystem {
 public:
  std::optional<std::string> readIfExists(const std::u16string& path) override {
    support::UniqueFile file(CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
      throw cannotOpen(path, causeOf(error));
    }
    return readToEnd(file.get(), path);
  }

  SaveTarget findSaveTarget(const std::u16string& path) override {
    // Opened to learn about it only: no other opener is in the way.
    support::UniqueFile file(CreateFileW(wide(path), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    bool made = false;
    if (!file) {
      // Only "no such file" means there is none yet; any other refusal
      // (access denied, a loop of links, a missing folder) ends the save.
      if (GetLastError() != ERROR_FILE_NOT_FOUND) failWriting(path);
      // Made through the path, the file appears where a dangling link
      // leads, and the link stays.
      file.reset(CreateFileW(wide(path), FILE_READ_ATTRIBUTES | DELETE, kShareAll, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!file) failWriting(path);
      made = GetLastError() != ERROR_ALREADY_EXISTS;
    }
    SaveTarget target;
    target.madeForSave = made;
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(file.get(), &information)) {
      target.path = finalPathOf(file.get());
    }
    if (target.path.empty()) {
      const DWORD error = GetLastError();
      // By the handle: the name at path may be the link, which stays.
      FILE_DISPOSITION_INFO remove{TRUE};
      if (made) SetFileInformationByHandle(file.get(), FileDispositionInfo, &remove, sizeof remove);
      throw cannotWrite(path, causeOf(error));
    }
    // A read-only file stays as it is. Windows would refuse to replace it
    // anyway, but not to change it in place, and Wine as root refuses
    // neither: the program checks for itself.
    if (information.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
      throw cannotWrite(path, causeOf(ERROR_ACCESS_DENIED));
    }
    target.hasOtherNames = information.nNumberOfLinks > 1;
    target.keptAttributes = information.dwFileAttributes & kKeptAttributes;
    return target;
  }

  std::unique_ptr<OpenFile> createNew(const std::u16string& path,
                                      std::uint32_t attributes) override {
    support::UniqueFile file(CreateFileW(wide(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                         attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes,
                                         nullptr));
    if (!file) {
      const DWORD error = GetLastError();
      throw cannotCreate(path, causeOf(error), refusalOf(error));
    }
    return std::make_unique<Win32File>(std::move(file), path);
  }

  std::unique_ptr<OpenFile> openInPlace(const std::u16string& path) override {
    // Readers may go on reading; nobody else writes meanwhile.
    support::UniqueFile file(CreateFileW(wide(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) failWriting(path);
    return std::make_unique<Win32File>(std::move(file), path);
  }

  void replace(const std::u16string& source, const std::u16string& target) override {
    if (!MoveFileExW(wide(source), wide(target),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      failWriting(target);
    }
  }

  void removeQuietly(const std::u16string& path) noexcept override { DeleteFileW(wide(path)); }

  void pause(std::chrono::milliseconds time) noexcept override {
    Sleep(static_cast<DWORD>(time.count()));
  }

  std::uint32_t varyingNumber() noexcept override {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<std::uint32_t>(now.QuadPart) ^ (GetCurrentProcessId() << 16) ^
           (++calls_ * 0x9E3779B9u);
  }

 private:
  std::uint32_t calls_ = 0;
};

// One for the process, made before anything runs, so it needs no guarded
// first use.
Win32FileSystem g_files;

}  // namespace

FileSystem& platformFileSystem() { return g_files; }

}  // namespace settings
