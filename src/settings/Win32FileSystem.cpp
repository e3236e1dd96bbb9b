// The file layer on Windows.
#include "settings/FileSystem.h"
#include "settings/SettingsError.h"
#include "settings/UserAccess.h"

#include "support/Handles.h"

#include <windows.h>
#include <winternl.h>

#include <cstring>
#include <vector>

namespace settings {
namespace {

using Refusal = SettingsError::Refusal;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

const wchar_t* wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string fromWide(const wchar_t* text, std::size_t length) {
  return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

// The system's own words for an error code, without the trailing line break.
std::u16string causeOf(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const support::UniqueLocalMemory<wchar_t*> owned(buffer);
  std::u16string text;
  if (length > 0 && owned) text = fromWide(owned.get(), length);
  while (!text.empty() && text.back() <= u' ') text.pop_back();
  return text.empty() ? unnamedCause(error) : text;
}

bool isSharingRefusal(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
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

SettingsError writingError(const std::u16string& path, DWORD error = GetLastError()) {
  return cannotWrite(path, causeOf(error), refusalOf(error));
}

// Reading is refused as busy only by a sharing or lock violation: access
// denied means what it says there.
SettingsError readingError(const std::u16string& path, DWORD error = GetLastError()) {
  return cannotOpen(path, causeOf(error), isSharingRefusal(error) ? Refusal::Busy : Refusal::Other);
}

// The user could not do this without elevation: refused as the system
// refuses it, and not as a busy file, which would be waited for.
SettingsError refusedToTheUser(const std::u16string& path) {
  return cannotWrite(path, causeOf(ERROR_ACCESS_DENIED));
}

// The folder part of a path, and the name in it.
std::size_t nameStart(const std::u16string& path) {
  const std::size_t separator = path.find_last_of(u"\\/");
  return separator == std::u16string::npos ? 0 : separator + 1;
}

// A folder open for its security and as the place a name is given in.
// Named without its last separator (the long-path form is taken as it
// stands), except for a drive's root.
support::UniqueFile openFolderOf(const std::u16string& path, DWORD access) {
  std::u16string folder = path.substr(0, nameStart(path));
  if (folder.size() > 1 && folder[folder.size() - 2] != u':') folder.pop_back();
  return support::UniqueFile(CreateFileW(wide(folder), access | READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The user may make a file in path's folder.
Outcome<> checkUserMayAddTo(const std::u16string& path) {
  const support::UniqueFile folder = openFolderOf(path, FILE_TRAVERSE);
  if (!folder) return writingError(path);
  if (!userMay(folder.get(), FILE_ADD_FILE)) return refusedToTheUser(path);
  return {};
}

// Writes all the bytes where the file pointer stands.
Outcome<> writeAll(HANDLE file, std::string_view bytes, const std::u16string& path) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return writingError(path);
    // Nothing taken and no error: the volume has no room left.
    if (written == 0) return writingError(path, ERROR_DISK_FULL);
    bytes.remove_prefix(written);
  }
  return {};
}

Outcome<> moveTo(HANDLE file, std::uint64_t offset, const std::u16string& path) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return writingError(path);
  return {};
}

Outcome<std::string> readToEnd(HANDLE file, const std::u16string& path) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) return readingError(path);
    if (got == 0) return bytes;
    bytes.append(buffer, got);
  }
}

std::uint64_t joined(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

FileStamp stampOf(const BY_HANDLE_FILE_INFORMATION& information) {
  FileStamp stamp;
  stamp.volume = information.dwVolumeSerialNumber;
  stamp.number = joined(information.nFileIndexHigh, information.nFileIndexLow);
  stamp.size = joined(information.nFileSizeHigh, information.nFileSizeLow);
  stamp.lastWrite = joined(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime);
  return stamp;
}

Outcome<BY_HANDLE_FILE_INFORMATION> informationOf(HANDLE file, const std::u16string& path) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) return writingError(path);
  return information;
}

bool markForRemoval(HANDLE file, bool remove) {
  FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(remove ? TRUE : FALSE)};
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

// One open file, as either of the layer's kinds.
template <class Kind>
class Win32File : public Kind {
 public:
  Win32File(support::UniqueFile file, std::u16string path)
      : file_(std::move(file)), path_(std::move(path)) {}

  Outcome<std::string> readAll() override {
    if (Outcome<> moved = moveTo(file_.get(), 0, path_); !moved) return moved.error();
    return readToEnd(file_.get(), path_);
  }

  Outcome<> writeAt(std::uint64_t offset, std::string_view bytes) override {
    if (Outcome<> moved = moveTo(file_.get(), offset, path_); !moved) return moved;
    return writeAll(file_.get(), bytes, path_);
  }

  Outcome<> setLength(std::uint64_t length) override {
    if (Outcome<> moved = moveTo(file_.get(), length, path_); !moved) return moved;
    if (!SetEndOfFile(file_.get())) return writingError(path_);
    return {};
  }

  Outcome<> flush() override {
    if (!FlushFileBuffers(file_.get())) return writingError(path_);
    return {};
  }

  Outcome<> close() override {
    if (!CloseHandle(file_.release())) return writingError(path_);
    return {};
  }

  Outcome<FileStamp> stamp() override {
    const Outcome<BY_HANDLE_FILE_INFORMATION> information = informationOf(file_.get(), path_);
    if (!information) return information.error();
    return stampOf(*information);
  }

 protected:
  support::UniqueFile file_;
  std::u16string path_;
};

// ntdll's rename by handle, relative to a folder's handle: kernel32's own
// (FileRenameInfo) leaves the folder out under Wine.
using SetInformationFile = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
using StatusToError = ULONG(NTAPI*)(NTSTATUS);
constexpr ULONG kFileRenameInformation = 10;

struct RenameByHandle {
  SetInformationFile setInformationFile = nullptr;
  StatusToError statusToError = nullptr;
};

RenameByHandle renameByHandle() {
  // ntdll is in every process from its first instruction: no search.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  RenameByHandle found;
  found.setInformationFile = reinterpret_cast<SetInformationFile>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")));
  found.statusToError = reinterpret_cast<StatusToError>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
  return found;
}

// Gone when its handle closes, the process's last one too, unless it took
// another file's place first.
class Win32Temporary final : public Win32File<TemporaryFile> {
 public:
  Win32Temporary(support::UniqueFile file, std::u16string path)
      : Win32File(std::move(file), std::move(path)), vanishes_(markForRemoval(file_.get(), true)) {}
  ~Win32Temporary() override {
    file_.reset();
    // Where the system would not mark it, it is removed by its name.
    if (!vanishes_ && !placed_) DeleteFileW(wide(path_));
  }

  Outcome<> replace(const std::u16string& target) override {
    const std::u16string name = target.substr(nameStart(target));
    // The folder it lands in is the one opened and checked here, whatever
    // its name leads to a moment later.
    const support::UniqueFile folder = openFolderOf(target, FILE_TRAVERSE | FILE_ADD_FILE);
    if (!folder) return writingError(target);
    if (!userMay(folder.get(), FILE_ADD_FILE)) return refusedToTheUser(target);
    {
      const support::UniqueFile old(CreateFileW(wide(target), FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAll,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      if (old) {
        if (!userMay(old.get(), DELETE) && !userMay(folder.get(), FILE_DELETE_CHILD)) {
          return refusedToTheUser(target);
        }
        takeOverSecurity(old.get(), file_.get());
      }
    }
    const RenameByHandle functions = renameByHandle();
    if (functions.setInformationFile == nullptr || functions.statusToError == nullptr) {
      return writingError(target, ERROR_CALL_NOT_IMPLEMENTED);
    }
    // The layout of the system's FILE_RENAME_INFORMATION, the name after it.
    struct Header {
      BOOLEAN replaceIfExists;
      HANDLE rootDirectory;
      ULONG fileNameLength;
    };
    const std::size_t nameBytes = name.size() * sizeof(char16_t);
    std::vector<unsigned char> information(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(char16_t));
    const Header header{TRUE, folder.get(), static_cast<ULONG>(nameBytes)};
    std::memcpy(information.data(), &header, sizeof header);
    std::memcpy(information.data() + offsetof(FILE_RENAME_INFO, FileName), name.data(), nameBytes);
    if (vanishes_) markForRemoval(file_.get(), false);
    IO_STATUS_BLOCK status{};
    const NTSTATUS result = functions.setInformationFile(file_.get(), &status, information.data(),
                                                         static_cast<ULONG>(information.size()),
                                                         kFileRenameInformation);
    if (result < 0) {
      if (vanishes_) vanishes_ = markForRemoval(file_.get(), true);
      return writingError(target, functions.statusToError(result));
    }
    placed_ = true;
    return close();
  }

 private:
  bool vanishes_;
  bool placed_ = false;
};

// Windows' own answer to where a file is: links, junctions and mount points
// on the way followed. Wine answers the same for a Unix symbolic link. In
// the long-path form ("\\?\"), which every call here takes and no message
// shows. Nothing where the file system cannot say (some redirectors cannot).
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
  return fromWide(path.data(), path.size());
}

// Whether any name on the way to path, the last one included, is a link,
// junction or other reparse point; also true where that cannot be learnt.
bool mayPassAReparsePoint(const std::u16string& path) {
  // Past "C:\" or "\\server\share\", which are no links of the user's.
  std::size_t start = 3;
  if (path.compare(0, 2, u"\\\\") == 0) {
    start = path.find(u'\\', path.find(u'\\', 2) + 1);
    if (start == std::u16string::npos) return true;
  }
  for (std::size_t end = path.find(u'\\', start);; end = path.find(u'\\', end + 1)) {
    const std::u16string part = path.substr(0, end);
    const DWORD attributes = GetFileAttributesW(wide(part));
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    if (end == std::u16string::npos) return false;
  }
}

// Where the save writes, for the file open as file: its final path, or the
// path it was opened by where the system has none and no link is on the way.
Outcome<std::u16string> savePathOf(HANDLE file, const std::u16string& path) {
  std::u16string final = finalPathOf(file);
  if (!final.empty()) return final;
  const DWORD error = GetLastError();
  if (!mayPassAReparsePoint(path)) return path;
  return writingError(path, error == ERROR_SUCCESS ? ERROR_NOT_SUPPORTED : error);
}

// What a file put in another's place takes over from it.
// An encrypted one is made encrypted (EFS) from its first byte.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ENCRYPTED;

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

class Win32FileSystem final : public FileSystem {
 public:
  Outcome<std::optional<FileContents>> readIfExists(const std::u16string& path) override {
    // Everything shared: a writer that lets others read is no reason to wait.
    support::UniqueFile file(CreateFileW(wide(path), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      const DWORD error = GetLastError();
      if (isMissing(error)) return std::optional<FileContents>();
      return readingError(path, error);
    }
    if (!userMay(file.get(), FILE_READ_DATA)) return readingError(path, ERROR_ACCESS_DENIED);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information)) return readingError(path);
    Outcome<std::string> bytes = readToEnd(file.get(), path);
    if (!bytes) return bytes.error();
    return std::optional<FileContents>(FileContents{std::move(*bytes), stampOf(information)});
  }

  Outcome<std::optional<FileStamp>> stampIfExists(const std::u16string& path) override {
    const support::UniqueFile file(CreateFileW(wide(path), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      const DWORD error = GetLastError();
      if (isMissing(error)) return std::optional<FileStamp>();
      return writingError(path, error);
    }
    const Outcome<BY_HANDLE_FILE_INFORMATION> information = informationOf(file.get(), path);
    if (!information) return information.error();
    return std::optional<FileStamp>(stampOf(*information));
  }

  Outcome<SaveTarget> findSaveTarget(const std::u16string& path) override {
    // Opened to learn about it only: no other opener is in the way.
    support::UniqueFile file(CreateFileW(wide(path), FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAll, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      // Only "no such file" means there is none yet; any other refusal
      // (access denied, a loop of links, a missing folder) ends the save.
      if (GetLastError() != ERROR_FILE_NOT_FOUND) return writingError(path);
      return missingTarget(path);
    }
    const Outcome<BY_HANDLE_FILE_INFORMATION> found = informationOf(file.get(), path);
    if (!found) return found.error();
    const BY_HANDLE_FILE_INFORMATION& information = *found;
    // A read-only file stays as it is. Windows would refuse to replace it
    // anyway, but not to change it in place, and Wine as root refuses
    // neither: the program checks for itself.
    if (information.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) {
      return writingError(path, ERROR_ACCESS_DENIED);
    }
    if (!userMay(file.get(), FILE_WRITE_DATA)) return refusedToTheUser(path);
    Outcome<std::u16string> savePath = savePathOf(file.get(), path);
    if (!savePath) return savePath.error();
    SaveTarget target;
    target.path = std::move(*savePath);
    target.hasOtherNames = information.nNumberOfLinks > 1;
    // A file put in its place is made in its folder, and it goes.
    if (!target.hasOtherNames) {
      const support::UniqueFile folder = openFolderOf(target.path, FILE_TRAVERSE);
      if (!folder) return writingError(path);
      if (!userMay(folder.get(), FILE_ADD_FILE) ||
          (!userMay(file.get(), DELETE) && !userMay(folder.get(), FILE_DELETE_CHILD))) {
        return refusedToTheUser(path);
      }
    }
    target.keptAttributes = information.dwFileAttributes & kKeptAttributes;
    target.stamp = stampOf(information);
    return target;
  }

  Outcome<std::unique_ptr<OpenFile>> createNew(const std::u16string& path) override {
    Outcome<support::UniqueFile> file = created(path, FILE_ATTRIBUTE_NORMAL, 0);
    if (!file) return file.error();
    return std::unique_ptr<OpenFile>(std::make_unique<Win32File<OpenFile>>(std::move(*file), path));
  }

  Outcome<std::unique_ptr<TemporaryFile>> createTemporary(const std::u16string& path,
                                                          std::uint32_t attributes) override {
    Outcome<support::UniqueFile> file =
        created(path, attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes, DELETE | WRITE_DAC | WRITE_OWNER);
    if (!file) return file.error();
    return std::unique_ptr<TemporaryFile>(std::make_unique<Win32Temporary>(std::move(*file), path));
  }

  Outcome<std::unique_ptr<OpenFile>> openInPlace(const std::u16string& path) override {
    // Readers may go on reading; nobody else writes meanwhile.
    support::UniqueFile file(CreateFileW(wide(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return writingError(path);
    if (!userMay(file.get(), FILE_WRITE_DATA)) return refusedToTheUser(path);
    return std::unique_ptr<OpenFile>(std::make_unique<Win32File<OpenFile>>(std::move(file), path));
  }

  std::vector<std::u16string> namesBeginningWith(const std::u16string& path) override {
    std::vector<std::u16string> names;
    const std::u16string folder = path.substr(0, nameStart(path));
    const std::u16string begin = path.substr(folder.size());
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(wide(path + u"*"), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const std::u16string name = fromWide(found.cFileName, wcslen(found.cFileName));
      // The pattern also matches short (8.3) names; only the long one counts.
      if (name.compare(0, begin.size(), begin) == 0) names.push_back(folder + name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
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
  static Outcome<support::UniqueFile> created(const std::u16string& path, DWORD attributes, DWORD extraAccess) {
    if (Outcome<> allowed = checkUserMayAddTo(path); !allowed) return allowed.error();
    UserOwnedSecurity security;
    support::UniqueFile file(CreateFileW(wide(path), GENERIC_READ | GENERIC_WRITE | extraAccess, 0,
                                         security.attributes(), CREATE_NEW, attributes, nullptr));
    if (!file) {
      const DWORD error = GetLastError();
      return cannotCreate(path, causeOf(error), refusalOf(error));
    }
    return file;
  }

  // Made through the path, a file appears where a dangling link leads, and
  // the link stays: that is how its place is learnt. It is made to vanish
  // at once (also when the process is killed now), since all the save needs
  // is its place. Made by this call only when it is empty.
  static Outcome<SaveTarget> missingTarget(const std::u16string& path) {
    support::UniqueFile file(CreateFileW(wide(path), FILE_READ_ATTRIBUTES | DELETE, kShareAll, nullptr,
                                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return writingError(path);
    const Outcome<BY_HANDLE_FILE_INFORMATION> information = informationOf(file.get(), path);
    if (!information) return information.error();
    // Someone else's text arrived meanwhile: the name is no longer free.
    if (information->nFileSizeHigh != 0 || information->nFileSizeLow != 0) {
      return writingError(path, ERROR_FILE_EXISTS);
    }
    const bool vanishes = markForRemoval(file.get(), true);
    Outcome<std::u16string> savePath = savePathOf(file.get(), path);
    if (!vanishes) removeMadeFile(file, savePath ? *savePath : path);
    if (!savePath) return savePath.error();
    file.reset();
    if (Outcome<> allowed = checkUserMayAddTo(*savePath); !allowed) return allowed.error();
    SaveTarget target;
    target.missing = true;
    target.path = std::move(*savePath);
    return target;
  }

  static void removeMadeFile(support::UniqueFile& file, const std::u16string& path) {
    file.reset();
    DeleteFileW(wide(path));
  }

  std::uint32_t calls_ = 0;
};

// One for the process, made before anything runs, so it needs no guarded
// first use.
Win32FileSystem g_files;

}  // namespace

FileSystem& platformFileSystem() { return g_files; }

}  // namespace settings
