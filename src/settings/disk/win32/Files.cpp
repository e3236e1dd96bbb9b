#include "settings/disk/win32/Files.h"

#include "settings/text/Room.h"

#include "settings/disk/win32/Errors.h"
#include "settings/disk/win32/Folder.h"

#include "support/NtFiles.h"
#include "support/PlatformGaps.h"
#include "support/UserAccess.h"

#include <cstring>

namespace settings {
namespace {

std::uint64_t joined(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

Outcome<> moveTo(HANDLE file, std::uint64_t offset, const std::u16string& path) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return writingError(path);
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

}  // namespace

Outcome<FileStamp> stampOf(HANDLE file, const std::u16string& path) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) return writingError(path);
  FileStamp stamp;
  stamp.volume = information.dwVolumeSerialNumber;
  stamp.number = joined(information.nFileIndexHigh, information.nFileIndexLow);
  stamp.size = joined(information.nFileSizeHigh, information.nFileSizeLow);
  stamp.lastWrite = joined(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime);
  // The whole 128-bit number where the system gives it (Windows 8 and
  // later; ReFS has numbers the 64 bits above do not tell apart).
  FILE_ID_INFO identity{};
  if (GetFileInformationByHandleEx(file, FileIdInfo, &identity, sizeof identity)) {
    std::uint64_t words[2];
    static_assert(sizeof words == sizeof identity.FileId);
    std::memcpy(words, &identity.FileId, sizeof words);
    stamp.number = words[0];
    stamp.numberHigh = words[1];
  }
  return stamp;
}

Outcome<std::string> readWhole(HANDLE file, const std::u16string& path, std::uint64_t limit) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return readingError(path);
  if (static_cast<std::uint64_t>(size.QuadPart) > limit) return readingError(path, ERROR_FILE_TOO_LARGE);
  if (Outcome<> moved = moveTo(file, 0, path); !moved) return readingError(path);
  std::string bytes;
  if (!haveRoomFor({static_cast<std::size_t>(size.QuadPart)})) return readingError(path, ERROR_NOT_ENOUGH_MEMORY);
  bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) return readingError(path);
    if (got == 0) return bytes;
    // Grown while it was read.
    if (bytes.size() + got > limit) return readingError(path, ERROR_FILE_TOO_LARGE);
    bytes.append(buffer, got);
  }
}

template <class Kind>
Outcome<> Win32File<Kind>::writeAt(std::uint64_t offset, std::string_view bytes) {
  if (Outcome<> moved = moveTo(file_.get(), offset, path_); !moved) return moved.error();
  return writeAll(file_.get(), bytes, path_);
}

template <class Kind>
Outcome<> Win32File<Kind>::setLength(std::uint64_t length) {
  if (Outcome<> moved = moveTo(file_.get(), length, path_); !moved) return moved.error();
  if (!SetEndOfFile(file_.get())) return writingError(path_);
  return {};
}

template <class Kind>
Outcome<> Win32File<Kind>::flush() {
  if (!FlushFileBuffers(file_.get())) return writingError(path_);
  return {};
}

template <class Kind>
Outcome<> Win32File<Kind>::close() {
  if (!CloseHandle(file_.release())) return writingError(path_);
  return {};
}

template class Win32File<OpenFile>;
template class Win32File<TemporaryFile>;

Win32Temporary::Win32Temporary(support::UniqueFile file, std::u16string path, const Win32Folder& folder)
    : Win32File(std::move(file), std::move(path)), folder_(folder), vanishes_(support::MarkForRemoval(file_.get(), true) == ERROR_SUCCESS) {}

Win32Temporary::~Win32Temporary() {
  // Where the system would not mark it at first, it is asked once more; a
  // file that stays is of the form the next save removes.
  if (file_ && !placed_ && !vanishes_) static_cast<void>(support::MarkForRemoval(file_.get(), true));
}

Outcome<Placed> Win32Temporary::replace(const std::u16string& name, const std::optional<FileStamp>& replaced) {
  const std::u16string target = folder_.pathOf(name);
  {
    // The file that loses its name is the one under it in this folder now:
    // opened here, known by its identity, and judged before the rename.
    const support::Opened old = folder_.lookAt(name);
    if (!old && !old.nameNotFound()) return writingError(target, old.error());
    if (static_cast<bool>(old) != replaced.has_value()) return Placed::NotThere;
    if (old) {
      const Outcome<FileStamp> stamp = stampOf(old.file.get(), target);
      if (!stamp) return stamp.error();
      if (!stamp->sameFile(*replaced)) return Placed::NotThere;
      if (!folder_.userMayRemove(old.file.get())) return refusedToTheUser(target);
      support::TakeOverSecurity(old.file.get(), file_.get());
    }
  }
  if (Outcome<> renamed = rename(name, true); !renamed) return renamed.error();
  return Placed::Done;
}

Outcome<> Win32Temporary::takeName(const std::u16string& name) { return rename(name, false); }

Outcome<> Win32Temporary::rename(const std::u16string& name, bool replacing) {
  // A file marked for removal takes no name: the mark goes for the moment of
  // the rename and comes back if it fails.
  if (vanishes_) static_cast<void>(support::MarkForRemoval(file_.get(), false));
  const DWORD error = folder_.rename(file_.get(), name, replacing);
  if (error != ERROR_SUCCESS) {
    if (vanishes_) vanishes_ = support::MarkForRemoval(file_.get(), true) == ERROR_SUCCESS;
    return writingError(folder_.pathOf(name), error);
  }
  placed_ = true;
  return close();
}

}  // namespace settings
