#include "settings/disk/posix/Files.h"

#include "settings/text/Room.h"
#include "settings/text/Utf.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace settings {
namespace {

using Refusal = SettingsError::Refusal;

// strerror_r comes in two shapes, both safe on any thread: the GNU one
// returns the text, the POSIX one fills the buffer and returns 0.
[[maybe_unused]] const char* textOf(const char* text, const char*) { return text; }
[[maybe_unused]] const char* textOf(int result, const char* buffer) { return result == 0 ? buffer : "unknown error"; }

Refusal refusalOf(int error) {
  switch (error) {
    case EBUSY:
    case ETXTBSY:
      return Refusal::Busy;
    case EEXIST:
      return Refusal::NameTaken;
    default:
      return Refusal::Other;
  }
}

bool isMissing(int error) { return error == ENOENT || error == ENOTDIR; }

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

namespace {

// Writes all the bytes from the offset on.
Outcome<> writeAll(int fd, off_t offset, std::string_view bytes, const std::u16string& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return writingError(path);
    }
    // Nothing taken and no error: the disk has no room left.
    if (written == 0) return writingError(path, ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return {};
}

Outcome<std::string> readToEnd(int fd, const std::u16string& path, std::uint64_t limit) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return cannotOpen(path, causeOf(errno));
  if (S_ISDIR(info.st_mode)) return cannotOpen(path, causeOf(EISDIR));
  if (static_cast<std::uint64_t>(info.st_size) > limit) return cannotOpen(path, causeOf(EFBIG));
  std::string bytes;
  if (!haveRoomFor({static_cast<std::size_t>(info.st_size)})) return cannotOpen(path, causeOf(ENOMEM));
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return cannotOpen(path, causeOf(errno));
    }
    if (got == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(got) > limit) return cannotOpen(path, causeOf(EFBIG));
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

// One open file, as either of the layer's kinds.
template <class Kind>
class PosixFile : public Kind {
 public:
  PosixFile(FileDescriptor fd, std::u16string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  Outcome<std::string> readAll() override { return readToEnd(fd_.get(), path_, kLargestSettingsFile); }

  Outcome<> writeAt(std::uint64_t offset, std::string_view bytes) override {
    return writeAll(fd_.get(), static_cast<off_t>(offset), bytes, path_);
  }

  Outcome<> setLength(std::uint64_t length) override {
    if (::ftruncate(fd_.get(), static_cast<off_t>(length)) != 0) return writingError(path_);
    return {};
  }

  Outcome<> flush() override {
    if (::fsync(fd_.get()) != 0) return writingError(path_);
    return {};
  }

  Outcome<> close() override {
    if (::close(fd_.release()) != 0) return writingError(path_);
    return {};
  }

  Outcome<FileStamp> stamp() override {
    struct stat info {};
    if (::fstat(fd_.get(), &info) != 0) return writingError(path_);
    return stampOf(info);
  }

 protected:
  FileDescriptor fd_;
  std::u16string path_;
};

// Made without a name where the file system can (O_TMPFILE), so that it is
// gone when the process ends in any way; it takes its name only for the
// moment of the rename. Elsewhere it has its name from the start.
class PosixTemporary final : public PosixFile<TemporaryFile> {
 public:
  PosixTemporary(FileDescriptor fd, std::u16string path, std::string name, bool named, const PosixFolder& folder)
      : PosixFile(std::move(fd), std::move(path)), name_(std::move(name)), named_(named), folder_(folder) {}
  ~PosixTemporary() override {
    if (named_ && !placed_) ::unlinkat(folder_.fd(), name_.c_str(), 0);
  }

  Outcome<Placed> replace(const std::u16string& name, const std::optional<FileStamp>& replaced) override {
    const std::string target = utf16ToUtf8(name);
    struct stat info {};
    const bool there = ::fstatat(folder_.fd(), target.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!there && !isMissing(errno)) return writingError(folder_.pathOf(name));
    if (there != replaced.has_value() || (there && !stampOf(info).sameFile(*replaced))) return Placed::NotThere;
    if (Outcome<> named = giveName(name, true); !named) return named.error();
    return Placed::Done;
  }

  Outcome<> takeName(const std::u16string& name) override { return giveName(name, false); }

 private:
  Outcome<> giveName(const std::u16string& name, bool replacing) {
    if (FileSystemSeam* seam = folder_.seam()) seam->renaming(name, false);
    const std::string target = utf16ToUtf8(name);
    const int folder = folder_.fd();
    if (!named_) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
      // Without replacing, the link itself takes the name or fails.
      const std::string& linked = replacing ? name_ : target;
      if (::linkat(AT_FDCWD, self.c_str(), folder, linked.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return writingError(folder_.pathOf(name));
      }
      if (!replacing) return placed();
    } else if (!replacing) {
      if (::linkat(folder, name_.c_str(), folder, target.c_str(), 0) != 0) return writingError(folder_.pathOf(name));
      ::unlinkat(folder, name_.c_str(), 0);
      return placed();
    }
    if (::renameat(folder, name_.c_str(), folder, target.c_str()) != 0) {
      const int error = errno;
      if (!named_) ::unlinkat(folder, name_.c_str(), 0);
      return writingError(folder_.pathOf(name), error);
    }
    return placed();
  }

  Outcome<> placed() {
    placed_ = true;
    return close();
  }

  std::string name_;
  bool named_;
  const PosixFolder& folder_;
  bool placed_ = false;
};

}  // namespace

std::u16string causeOf(int error) {
  char buffer[256] = {};
  return utf8ToUtf16(textOf(strerror_r(error, buffer, sizeof buffer), buffer));
}

SettingsError writingError(const std::u16string& path, int error) {
  return cannotWrite(path, causeOf(error), refusalOf(error));
}

std::u16string systemCause(unsigned long code) { return causeOf(static_cast<int>(code)); }

SettingsError tooLargeToSave(const std::u16string& path) { return cannotWrite(path, causeOf(EFBIG)); }
SettingsError tooLargeToRead(const std::u16string& path) { return cannotOpen(path, causeOf(EFBIG)); }

void brokenPromise(const char* what) noexcept {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

PosixFolder::PosixFolder(FileDescriptor fd, std::u16string shown, FileSystemSeam* seam)
    : fd_(std::move(fd)), shown_(std::move(shown)), seam_(seam) {}

std::u16string PosixFolder::pathOf(const std::u16string& name) const {
  return shown_ + (!shown_.empty() && shown_.back() == u'/' ? u"" : u"/") + name;
}

Outcome<std::optional<FileContents>> PosixFolder::read(const std::u16string& name) {
  FileDescriptor file(::openat(fd(), utf16ToUtf8(name).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) {
    if (isMissing(errno)) return std::optional<FileContents>();
    return cannotOpen(pathOf(name), causeOf(errno));
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return cannotOpen(pathOf(name), causeOf(errno));
  Outcome<std::string> bytes = readToEnd(file.get(), pathOf(name), kLargestSettingsFile);
  if (!bytes) return bytes.error();
  return std::optional<FileContents>(FileContents{std::move(*bytes), stampOf(info)});
}

Outcome<std::optional<FileStamp>> PosixFolder::stamp(const std::u16string& name) {
  struct stat info {};
  if (::fstatat(fd(), utf16ToUtf8(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (isMissing(errno)) return std::optional<FileStamp>();
    return writingError(pathOf(name));
  }
  return std::optional<FileStamp>(stampOf(info));
}

Outcome<std::unique_ptr<OpenFile>> PosixFolder::openInPlace(const std::u16string& name) {
  FileDescriptor file(::openat(fd(), utf16ToUtf8(name).c_str(), O_RDWR | O_CLOEXEC));
  if (!file) return writingError(pathOf(name));
  return std::unique_ptr<OpenFile>(std::make_unique<PosixFile<OpenFile>>(std::move(file), pathOf(name)));
}

Outcome<std::unique_ptr<TemporaryFile>> PosixFolder::createTemporary(const std::u16string& name,
                                                                     std::uint32_t attributes) {
  const std::string own = utf16ToUtf8(name);
  struct stat info {};
  // The name it will have must be free now, as a named one's would be.
  if (::fstatat(fd(), own.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return cannotCreate(pathOf(name), causeOf(EEXIST), Refusal::NameTaken);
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
  if (!file) return cannotCreate(pathOf(name), causeOf(errno), refusalOf(errno));
  if (attributes != 0 && ::fchmod(file.get(), static_cast<mode_t>(attributes)) != 0) {
    const int error = errno;
    if (named) ::unlinkat(fd(), own.c_str(), 0);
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
    return cannotOpen(pathOf(name), causeOf(errno));
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > limit) {
    return std::optional<std::string>();
  }
  Outcome<std::string> bytes = readToEnd(file.get(), pathOf(name), limit);
  if (!bytes) return bytes.error();
  return std::optional<std::string>(std::move(*bytes));
}

Outcome<> PosixFolder::removeOwn(const std::u16string& name) {
  const std::string own = utf16ToUtf8(name);
  struct stat info {};
  if (::fstatat(fd(), own.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (isMissing(errno)) return {};
    return writingError(pathOf(name));
  }
  // A link (or anything but a plain file) is someone else's.
  if (!S_ISREG(info.st_mode)) return cannotWrite(pathOf(name), causeOf(EPERM));
  if (::unlinkat(fd(), own.c_str(), 0) != 0 && !isMissing(errno)) return writingError(pathOf(name));
  return {};
}

std::vector<std::u16string> PosixFolder::namesBeginningWith(std::u16string_view start) {
  std::vector<std::u16string> names;
  const int listed = ::dup(fd());
  if (listed < 0) return names;
  DIR* listing = ::fdopendir(listed);
  if (listing == nullptr) {
    ::close(listed);
    return names;
  }
  ::rewinddir(listing);
  const std::string begin = utf16ToUtf8(start);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.compare(0, begin.size(), begin) == 0) names.push_back(utf8ToUtf16(name));
  }
  ::closedir(listing);
  return names;
}

}  // namespace settings
