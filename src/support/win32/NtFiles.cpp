#include "support/win32/NtFiles.h"

#include "support/win32/PlatformGaps.h"

#include <winioctl.h>

#include <cstddef>
#include <cstring>
#include <cwchar>

// ntdll's folder listing, which mingw-w64's headers (version 10) do not
// declare.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apcRoutine, PVOID apcContext,
                                                PIO_STATUS_BLOCK status, PVOID information, ULONG length,
                                                FILE_INFORMATION_CLASS informationClass,
                                                BOOLEAN returnSingleEntry, PUNICODE_STRING fileName,
                                                BOOLEAN restartScan);

namespace Kelmor {
namespace {

constexpr NTSTATUS kNoSuchFile = static_cast<NTSTATUS>(0xC000000F);
constexpr NTSTATUS kObjectNameInvalid = static_cast<NTSTATUS>(0xC0000033);
constexpr NTSTATUS kSharingViolation = static_cast<NTSTATUS>(0xC0000043);
constexpr ULONG kCompleteIfOplocked = 0x00000100;  // FILE_COMPLETE_IF_OPLOCKED
constexpr NTSTATUS kFileIsAFolder = static_cast<NTSTATUS>(0xC00000BA);
constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
constexpr auto kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
constexpr auto kFileDispositionInformation = static_cast<FILE_INFORMATION_CLASS>(13);
constexpr auto kFileNamesInformation = static_cast<FILE_INFORMATION_CLASS>(12);
constexpr auto kFileFsDeviceInformation = static_cast<FS_INFORMATION_CLASS>(4);
constexpr ULONG kRemoteDevice = 0x10;  // FILE_REMOTE_DEVICE

// The system's counted string for text that needs no terminating null.
UNICODE_STRING counted(std::wstring_view text) noexcept {
  UNICODE_STRING string;
  string.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
  string.MaximumLength = string.Length;
  string.Buffer = const_cast<wchar_t*>(text.data());
  return string;
}

// One component naming a file of its own: no separator, and no colon,
// which would name a stream of another file (whose folder checks nothing
// but the right to add a file).
bool isOneName(std::wstring_view name) noexcept {
  return !name.empty() && name.size() < 0x7FFF && name.find_first_of(L"\\/:") == std::wstring_view::npos &&
         name != L"." && name != L"..";
}

}  // namespace

DWORD Opened::errorCode() const noexcept { return RtlNtStatusToDosError(status); }

bool Opened::nameNotFound() const noexcept { return errorCode() == ERROR_FILE_NOT_FOUND; }

bool Opened::isFolder() const noexcept { return status == kFileIsAFolder; }

bool Opened::leadsNowhere() const noexcept { return status == kNoSuchFile; }

Opened OpenInFolder(HANDLE folder, std::wstring_view name, const OpenHow& how) noexcept {
  Opened opened;
  if (!isOneName(name)) {
    opened.status = kObjectNameInvalid;
    return opened;
  }
  UNICODE_STRING text = counted(name);
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, how.security);
  IO_STATUS_BLOCK status{};
  HANDLE file = INVALID_HANDLE_VALUE;
  // A program holding an opportunistic lock on the file would keep this
  // open waiting until it lets go: the open completes at once instead.
  opened.status = NtCreateFile(&file, how.access | SYNCHRONIZE, &attributes, &status, nullptr, how.attributes,
                               how.share, how.disposition,
                               how.options | FILE_SYNCHRONOUS_IO_NONALERT | kCompleteIfOplocked, nullptr, 0);
  if (opened.status >= 0) {
    opened.file.reset(file);
    opened.created = status.Information == FILE_CREATED;
  }
  SettleOplockBreak(opened);
  return opened;
}

void SettleOplockBreak(Opened& opened) noexcept {
  if (opened.status != kOplockBreakInProgress) return;
  opened.file.reset();
  opened.created = false;
  opened.status = kSharingViolation;
}

DWORD RenameInFolder(HANDLE file, HANDLE folder, std::wstring_view name, bool replace) noexcept {
  if (folder != nullptr && !isOneName(name)) return ERROR_INVALID_NAME;
  // The layout of the system's FILE_RENAME_INFORMATION, the name after it.
  struct Header {
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    ULONG fileNameLength;
  };
  static_assert(offsetof(Header, fileNameLength) == offsetof(FILE_RENAME_INFO, FileNameLength));
  std::wstring nameToGive(name);
  // A full path goes as the system's own (native) name of it: "\??\C:\...".
  if (folder == nullptr && nameToGive.compare(0, 4, L"\\\\?\\") == 0) nameToGive[1] = L'?';
  const std::size_t nameBytes = nameToGive.size() * sizeof(wchar_t);
  std::vector<unsigned char> information(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t));
  const Header header{static_cast<BOOLEAN>(replace ? TRUE : FALSE), folder, static_cast<ULONG>(nameBytes)};
  std::memcpy(information.data(), &header, sizeof header);
  std::memcpy(information.data() + offsetof(FILE_RENAME_INFO, FileName), nameToGive.data(), nameBytes);
  IO_STATUS_BLOCK status{};
  const NTSTATUS result = NtSetInformationFile(file, &status, information.data(),
                                               static_cast<ULONG>(information.size()), kFileRenameInformation);
  return result < 0 ? RtlNtStatusToDosError(result) : ERROR_SUCCESS;
}

DWORD MarkForRemoval(HANDLE file, bool remove) noexcept {
  FILE_DISPOSITION_INFORMATION disposition{static_cast<BOOLEAN>(remove ? TRUE : FALSE)};
  IO_STATUS_BLOCK status{};
  const NTSTATUS result =
      NtSetInformationFile(file, &status, &disposition, sizeof disposition, kFileDispositionInformation);
  return result < 0 ? RtlNtStatusToDosError(result) : ERROR_SUCCESS;
}

bool NamesInFolder(HANDLE folder, std::vector<std::wstring>& names) noexcept {
  std::vector<unsigned char> buffer(65536);
  for (BOOLEAN restart = TRUE;; restart = FALSE) {
    IO_STATUS_BLOCK status{};
    const NTSTATUS result = NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &status, buffer.data(),
                                                 static_cast<ULONG>(buffer.size()), kFileNamesInformation, FALSE,
                                                 nullptr, restart);
    if (result == kNoMoreFiles) return true;
    if (result < 0) return false;
    for (std::size_t at = 0;;) {
      FILE_NAMES_INFORMATION entry;
      std::memcpy(&entry, buffer.data() + at, offsetof(FILE_NAMES_INFORMATION, FileName));
      const auto* text = reinterpret_cast<const wchar_t*>(buffer.data() + at + offsetof(FILE_NAMES_INFORMATION, FileName));
      const std::wstring name(text, entry.FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") names.push_back(name);
      if (entry.NextEntryOffset == 0) break;
      at += entry.NextEntryOffset;
    }
  }
}

bool OnRemoteVolume(HANDLE object) noexcept {
  struct {
    ULONG deviceType;
    ULONG characteristics;
  } device{};
  IO_STATUS_BLOCK status{};
  if (NtQueryVolumeInformationFile(object, &status, &device, sizeof device, kFileFsDeviceInformation) < 0) {
    return false;
  }
  return (device.characteristics & kRemoteDevice) != 0;
}

UniqueFile OpenByPath(const wchar_t* path, ACCESS_MASK access, DWORD flags, DWORD& error) noexcept {
  UniqueFile file(CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, flags, nullptr));
  error = file ? ERROR_SUCCESS : GetLastError();
  return file;
}

bool IsLink(HANDLE object) noexcept {
  BY_HANDLE_FILE_INFORMATION information{};
  return InformationOf(object, information) && (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

UniqueFile OpenByPathStoppingAtLinks(const wchar_t* path, ACCESS_MASK access, DWORD flags, DWORD& error,
                                     const LinkJudge* judge) {
  error = kStoppedAtALink;
  // "\\?\C:\...", as a final path is spelled: the names as they are.
  if (std::wcsncmp(path, L"\\\\?\\", 4) == 0) path += 4;
  if (path[0] == L'\0' || path[1] != L':' || path[2] != L'\\') return {};
  const wchar_t root[] = {L'\\', L'\\', L'?', L'\\', path[0], L':', L'\\', L'\0'};
  const wchar_t* rest = path + 3;
  OpenHow how;
  how.access = FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
  how.options = FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT;
  UniqueFile folder = OpenByPath(root, *rest != L'\0' ? how.access : access, FILE_FLAG_BACKUP_SEMANTICS, error);
  while (folder && *rest != L'\0') {
    const wchar_t* end = rest;
    while (*end != L'\0' && *end != L'\\') ++end;
    const std::wstring_view name(rest, static_cast<std::size_t>(end - rest));
    for (rest = end; *rest == L'\\';) ++rest;
    if (name.empty()) continue;
    if (*rest == L'\0') {
      how.access = access | FILE_READ_ATTRIBUTES;
      how.options = FILE_OPEN_REPARSE_POINT | ((flags & FILE_FLAG_BACKUP_SEMANTICS) ? 0 : FILE_NON_DIRECTORY_FILE);
    }
    Opened opened = OpenInFolder(folder.get(), name, how);
    if (!opened) {
      error = opened.errorCode();
      // A folder on the way that is not there, as CreateFileW says it.
      if (*rest != L'\0' && (error == ERROR_FILE_NOT_FOUND || error == ERROR_DIRECTORY)) error = ERROR_PATH_NOT_FOUND;
      return {};
    }
    const bool said = IsLink(opened.file.get());
    if (judge != nullptr ? judge->isLink(name, said) : said) {
      error = kStoppedAtALink;
      return {};
    }
    folder = std::move(opened.file);
  }
  return folder;
}

bool InformationOf(HANDLE object, BY_HANDLE_FILE_INFORMATION& information) noexcept {
  return GetFileInformationByHandle(object, &information) != FALSE;
}

bool WholeNumberOf(HANDLE file, std::uint64_t (&words)[2]) noexcept {
  FILE_ID_INFO identity{};
  if (!GetFileInformationByHandleEx(file, FileIdInfo, &identity, sizeof identity)) return false;
  static_assert(sizeof words == sizeof identity.FileId);
  std::memcpy(words, &identity.FileId, sizeof words);
  return true;
}

bool SizeOf(HANDLE file, std::uint64_t& size) noexcept {
  LARGE_INTEGER got{};
  if (!GetFileSizeEx(file, &got)) return false;
  size = static_cast<std::uint64_t>(got.QuadPart);
  return true;
}

DWORD AttributesAt(const wchar_t* path) noexcept { return GetFileAttributesW(path); }

bool ReparseDataOf(HANDLE object, std::string& data) {
  data.assign(MAXIMUM_REPARSE_DATA_BUFFER_SIZE, '\0');
  DWORD got = 0;
  if (!DeviceIoControl(object, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(), static_cast<DWORD>(data.size()),
                       &got, nullptr)) {
    return false;
  }
  data.resize(got);
  return true;
}

std::wstring FinalPathOf(HANDLE object) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(object, path.data(), static_cast<DWORD>(path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      // The call's own error, for the caller: nothing after it may change it.
      const DWORD error = GetLastError();
      path.clear();
      SetLastError(error);
      return path;
    }
    const bool fitted = length < path.size();
    path.resize(length);
    if (fitted) return path;
  }
}

}  // namespace Kelmor
