#include "settings/disk/win32/Files.h"

#include "settings/text/Room.h"

#include "settings/disk/win32/Errors.h"
#include "settings/disk/win32/Folder.h"

#include "support/win32/NtFiles.h"
#include "support/win32/UserAccess.h"


namespace settings {
namespace {

std::uint64_t joined(DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; }

// Windows' error code, ERROR_SUCCESS when done; the caller words it.
DWORD moveTo(HANDLE file, std::uint64_t offset) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) ? ERROR_SUCCESS : GetLastError();
}

// Writes all the bytes where the file pointer stands.
Outcome<> writeAll(HANDLE file, std::string_view bytes, const std::u16string& path) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    PASS_ON_WINDOWS_FAILURE(writingError, path, WriteFile(file, bytes.data(), chunk, &written, nullptr));
    // Nothing taken and no error: the volume has no room left.
    if (written == 0) return writingError(path, ERROR_DISK_FULL);
    bytes.remove_prefix(written);
  }
  return {};
}

}  // namespace

Outcome<FileStamp> stampOf(HANDLE file, const std::u16string& path) {
  BY_HANDLE_FILE_INFORMATION information{};
  PASS_ON_WINDOWS_FAILURE(writingError, path, Kelmor::InformationOf(file, information));
  FileStamp stamp;
  stamp.volume = information.dwVolumeSerialNumber;
  stamp.number = joined(information.nFileIndexHigh, information.nFileIndexLow);
  stamp.size = joined(information.nFileSizeHigh, information.nFileSizeLow);
  stamp.lastWrite = joined(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime);
  // The whole 128-bit number where the system gives it (Windows 8 and
  // later; ReFS has numbers the 64 bits above do not tell apart).
  std::uint64_t words[2];
  if (Kelmor::WholeNumberOf(file, words)) {
    stamp.number = words[0];
    stamp.numberHigh = words[1];
  }
  return stamp;
}

Outcome<std::string> readWhole(HANDLE file, const std::u16string& path, std::uint64_t limit) {
  std::uint64_t size = 0;
  PASS_ON_WINDOWS_FAILURE(readingError, path, Kelmor::SizeOf(file, size));
  if (size > limit) return readingError(path, ERROR_FILE_TOO_LARGE);
  PASS_ON_FAILURE(outcomeOf(moveTo(file, 0), readingError, path));
  std::string bytes;
  if (!haveRoomFor({static_cast<std::size_t>(size)})) return readingError(path, ERROR_NOT_ENOUGH_MEMORY);
  bytes.reserve(static_cast<std::size_t>(size));
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    PASS_ON_WINDOWS_FAILURE(readingError, path, ReadFile(file, buffer, sizeof buffer, &got, nullptr));
    if (got == 0) return bytes;
    // Grown while it was read.
    if (bytes.size() + got > limit) return readingError(path, ERROR_FILE_TOO_LARGE);
    bytes.append(buffer, got);
  }
}

template <class Kind>
Outcome<> Win32File<Kind>::writeAt(std::uint64_t offset, std::string_view bytes) {
  PASS_ON_FAILURE(outcomeOf(moveTo(file_.get(), offset), writingError, path_));
  return writeAll(file_.get(), bytes, path_);
}

template <class Kind>
Outcome<> Win32File<Kind>::setLength(std::uint64_t length) {
  PASS_ON_FAILURE(outcomeOf(moveTo(file_.get(), length), writingError, path_));
  PASS_ON_WINDOWS_FAILURE(writingError, path_, SetEndOfFile(file_.get()));
  return {};
}

template <class Kind>
Outcome<> Win32File<Kind>::flush() {
  PASS_ON_WINDOWS_FAILURE(writingError, path_, FlushFileBuffers(file_.get()));
  return {};
}

template class Win32File<OpenFile>;
template class Win32File<TemporaryFile>;

Win32Temporary::Win32Temporary(Kelmor::UniqueFile file, std::u16string path, const Win32Folder& folder)
    : Win32File(std::move(file), std::move(path)),
      folder_(folder),
      vanishes_(Kelmor::MarkForRemoval(file_.get(), true) == ERROR_SUCCESS) {}

Win32Temporary::~Win32Temporary() {
  // Where the system would not mark it at first, it is asked once more; a
  // file that stays is of the form the next save removes.
  if (file_ && !placed_ && !vanishes_) {
    static_cast<void>(folder_.markForRemoval(file_.get(), true));  // a leftover of the known form at worst
  }
}

Outcome<Placed> Win32Temporary::replace(const std::u16string& name, const std::optional<FileStamp>& replaced) {
  const std::u16string target = folder_.pathOf(name);
  {
    // The file that loses its name is the one under it in this folder now:
    // opened here, known by its identity, and judged before the rename.
    const Kelmor::Opened old = folder_.lookAt(name);
    if (!old.nameNotFound()) PASS_ON_FAILURE(outcomeOf(old, writingError, target));
    if (static_cast<bool>(old) != replaced.has_value()) return Placed::NotThere;
    if (old) {
      {
        const Step judged = folder_.step("judge the file");
        const Outcome<FileStamp> stamp = stampOf(old.file.get(), target);
        PASS_ON_FAILURE(stamp);
        if (!stamp->sameFile(*replaced)) return Placed::NotThere;
        if (!folder_.userMayRemove(old.file.get())) return refusedToTheUser(target);
      }
      folder_.takeOverSecurity(old.file.get(), file_.get());
    }
  }
  PASS_ON_FAILURE(rename(name, true));
  return Placed::Done;
}

Outcome<> Win32Temporary::takeName(const std::u16string& name) {
  {
    // A link under the name that leads nowhere is someone's file too, which
    // a system that follows links to judge a name (Wine does) takes for a
    // free name and replaces: the name is looked at first, the link itself.
    const Kelmor::Opened there = folder_.lookAt(name);
    if (there || there.leadsNowhere()) return writingError(folder_.pathOf(name), ERROR_FILE_EXISTS);
  }
  return rename(name, false);
}

Outcome<> Win32Temporary::rename(const std::u16string& name, bool replacing) {
  // A file marked for removal takes no name: the mark goes for the moment of
  // the rename and comes back if it fails (where it will not go, the rename
  // fails and says why).
  if (vanishes_) static_cast<void>(folder_.markForRemoval(file_.get(), false));
  const Outcome<> renamed = outcomeOf(folder_.rename(file_.get(), name, replacing), writingError, folder_.pathOf(name));
  if (!renamed.has_value() && vanishes_) vanishes_ = folder_.markForRemoval(file_.get(), true) == ERROR_SUCCESS;
  PASS_ON_FAILURE(renamed);
  placed_ = true;
  // The file has its name now, and its bytes were flushed before: a handle
  // that will not close changes neither, so the step is done.
  static_cast<void>(CloseHandle(file_.release()));  // nothing is lost either way
  return {};
}

}  // namespace settings
