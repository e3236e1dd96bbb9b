#include "settings/disk/posix/Folder.h"

#include "settings/disk/posix/Errors.h"
#include "settings/disk/posix/Files.h"
#include "settings/text/Utf.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace settings {

PosixFolder::PosixFolder(FileDescriptor fd, std::u16string shown, FileSystemSeam* seam)
    : fd_(std::move(fd)), shown_(std::move(shown)), seam_(seam) {}

std::u16string PosixFolder::pathOf(const std::u16string& name) const {
  return shown_ + (!shown_.empty() && shown_.back() == u'/' ? u"" : u"/") + name;
}

Outcome<std::optional<FileContents>> PosixFolder::read(const std::u16string& name) {
  // The file its links led to when the folder was found: a link put under
  // the name since is not gone through (ELOOP).
  FileDescriptor file(::openat(fd(), utf16ToUtf8(name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!file) {
    if (isMissing(errno)) return std::optional<FileContents>();
    return readingError(pathOf(name), errno);
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return readingError(pathOf(name), errno);
  Outcome<std::string> bytes = readToEnd(file.get(), pathOf(name), kLargestSettingsFile);
  PASS_ON_FAILURE(bytes);
  return std::optional<FileContents>(FileContents{std::move(*bytes), stampOf(info)});
}

Outcome<std::optional<FileStamp>> PosixFolder::stamp(const std::u16string& name) {
  struct stat info {};
  if (::fstatat(fd(), utf16ToUtf8(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (isMissing(errno)) return std::optional<FileStamp>();
    return writingError(pathOf(name), errno);
  }
  return std::optional<FileStamp>(stampOf(info));
}

Outcome<std::unique_ptr<OpenFile>> PosixFolder::openInPlace(const std::u16string& name) {
  FileDescriptor file(::openat(fd(), utf16ToUtf8(name).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!file) return writingError(pathOf(name), errno);
  return std::unique_ptr<OpenFile>(std::make_unique<PosixFile<OpenFile>>(std::move(file), pathOf(name)));
}

Outcome<std::unique_ptr<TemporaryFile>> PosixFolder::createTemporary(const std::u16string& name,
                                                                     std::uint32_t attributes) {
  const std::string own = utf16ToUtf8(name);
  struct stat info {};
  // The name it will have must be free now, as a named one's would be.
  if (::fstatat(fd(), own.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return creatingError(pathOf(name), EEXIST);
  }
  bool named = false;
  FileDescriptor file;
#ifdef O_TMPFILE
  file = FileDescriptor(::openat(fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
#endif
  if (!file) {
    named = true;
    file = FileDescriptor(::openat(fd(), own.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  }
  if (!file) return creatingError(pathOf(name), errno);
  if (attributes != 0 && ::fchmod(file.get(), static_cast<mode_t>(attributes)) != 0) {
    const int error = errno;
    // A leftover of the known form, removed by the next save.
    if (named) static_cast<void>(::unlinkat(fd(), own.c_str(), 0));
    return cannotCreate(pathOf(name), causeOf(error));
  }
  return std::unique_ptr<TemporaryFile>(
      std::make_unique<PosixTemporary>(std::move(file), pathOf(name), own, named, *this));
}

Outcome<std::optional<std::string>> PosixFolder::readOwn(const std::u16string& name, std::uint64_t limit) {
  FileDescriptor file(::openat(fd(), utf16ToUtf8(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file) {
    // ELOOP: a link under the name, never followed.
    if (isMissing(errno) || errno == ELOOP) return std::optional<std::string>();
    return readingError(pathOf(name), errno);
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > limit) {
    return std::optional<std::string>();
  }
  Outcome<std::string> bytes = readToEnd(file.get(), pathOf(name), limit);
  PASS_ON_FAILURE(bytes);
  return std::optional<std::string>(std::move(*bytes));
}

Outcome<> PosixFolder::removeOwn(const std::u16string& name) {
  const std::string own = utf16ToUtf8(name);
  struct stat info {};
  if (::fstatat(fd(), own.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (isMissing(errno)) return {};
    return writingError(pathOf(name), errno);
  }
  // A link (or anything but a plain file) is someone else's.
  if (!S_ISREG(info.st_mode)) return cannotWrite(pathOf(name), causeOf(EPERM));
  if (::unlinkat(fd(), own.c_str(), 0) != 0 && !isMissing(errno)) return writingError(pathOf(name), errno);
  return {};
}

std::vector<std::u16string> PosixFolder::namesBeginningWith(std::u16string_view start) {
  std::vector<std::u16string> names;
  const int listed = ::dup(fd());
  if (listed < 0) return names;
  DIR* listing = ::fdopendir(listed);
  if (listing == nullptr) {
    static_cast<void>(::close(listed));  // nothing was read through it
    return names;
  }
  ::rewinddir(listing);
  const std::string begin = utf16ToUtf8(start);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.compare(0, begin.size(), begin) == 0) names.push_back(utf8ToUtf16(name));
  }
  static_cast<void>(::closedir(listing));  // only read through
  return names;
}

}  // namespace settings
