#include "settings/disk/posix/Files.h"

#include "settings/disk/posix/Errors.h"
#include "settings/disk/posix/Folder.h"
#include "settings/text/Room.h"
#include "settings/text/Utf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace settings {
namespace {

// Writes all the bytes from the offset on.
Outcome<> writeAll(int fd, off_t offset, std::string_view bytes, const std::u16string& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return writingError(path, errno);
    }
    // Nothing taken and no error: the disk has no room left.
    if (written == 0) return writingError(path, ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return {};
}

}  // namespace

FileStamp stampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.volume = static_cast<std::uint64_t>(info.st_dev);
  stamp.number = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.lastWrite = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * kStampTicksPerSecond +
                    static_cast<std::uint64_t>(info.st_mtim.tv_nsec) / 100;
  return stamp;
}

Outcome<std::string> readToEnd(int fd, const std::u16string& path, std::uint64_t limit) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return readingError(path, errno);
  if (S_ISDIR(info.st_mode)) return readingError(path, EISDIR);
  if (static_cast<std::uint64_t>(info.st_size) > limit) return readingError(path, EFBIG);
  std::string bytes;
  if (!haveRoomFor({static_cast<std::size_t>(info.st_size)})) return readingError(path, ENOMEM);
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return readingError(path, errno);
    }
    if (got == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(got) > limit) return readingError(path, EFBIG);
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

template <class Kind>
Outcome<> PosixFile<Kind>::writeAt(std::uint64_t offset, std::string_view bytes) {
  return writeAll(fd_.get(), static_cast<off_t>(offset), bytes, path_);
}

template <class Kind>
Outcome<> PosixFile<Kind>::setLength(std::uint64_t length) {
  if (::ftruncate(fd_.get(), static_cast<off_t>(length)) != 0) return writingError(path_, errno);
  return {};
}

template <class Kind>
Outcome<> PosixFile<Kind>::flush() {
  if (::fsync(fd_.get()) != 0) return writingError(path_, errno);
  return {};
}

template <class Kind>
Outcome<FileStamp> PosixFile<Kind>::stamp() {
  struct stat info {};
  if (::fstat(fd_.get(), &info) != 0) return writingError(path_, errno);
  return stampOf(info);
}

template class PosixFile<OpenFile>;
template class PosixFile<TemporaryFile>;

PosixTemporary::~PosixTemporary() {
  // Where it cannot be removed, it is of the form the next save removes.
  if (named_ && !placed_) static_cast<void>(::unlinkat(folder_.fd(), name_.c_str(), 0));
}

Outcome<Placed> PosixTemporary::replace(const std::u16string& name, const std::optional<FileStamp>& replaced) {
  const std::string target = utf16ToUtf8(name);
  struct stat info {};
  const bool there = ::fstatat(folder_.fd(), target.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
  if (!there && !isMissing(errno)) return writingError(folder_.pathOf(name), errno);
  if (there != replaced.has_value() || (there && !stampOf(info).sameFile(*replaced))) return Placed::NotThere;
  PASS_ON_FAILURE(giveName(name, true));
  return Placed::Done;
}

Outcome<> PosixTemporary::giveName(const std::u16string& name, bool replacing) {
  if (FileSystemSeam* seam = folder_.seam()) seam->renaming(name, false);
  const std::string target = utf16ToUtf8(name);
  const int folder = folder_.fd();
  if (!named_) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    // Without replacing, the link itself takes the name or fails.
    const std::string& linked = replacing ? name_ : target;
    if (::linkat(AT_FDCWD, self.c_str(), folder, linked.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      return writingError(folder_.pathOf(name), errno);
    }
    if (!replacing) return placed();
  } else if (!replacing) {
    if (::linkat(folder, name_.c_str(), folder, target.c_str(), 0) != 0) {
      return writingError(folder_.pathOf(name), errno);
    }
    // A second name left is of the form the next save removes.
    static_cast<void>(::unlinkat(folder, name_.c_str(), 0));
    return placed();
  }
  if (::renameat(folder, name_.c_str(), folder, target.c_str()) != 0) {
    const int error = errno;
    // The same: a leftover of the known form.
    if (!named_) static_cast<void>(::unlinkat(folder, name_.c_str(), 0));
    return writingError(folder_.pathOf(name), error);
  }
  return placed();
}

}  // namespace settings
