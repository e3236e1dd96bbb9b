// The file layer on POSIX hosts, where the settings engine is unit-tested.
#include "settings/FileSystem.h"
#include "settings/SettingsError.h"
#include "settings/Utf.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

namespace settings {
namespace {

using Refusal = SettingsError::Refusal;

// strerror_r comes in two shapes, both safe on any thread: the GNU one
// returns the text, the POSIX one fills the buffer and returns 0.
[[maybe_unused]] const char* textOf(const char* text, const char*) { return text; }
[[maybe_unused]] const char* textOf(int result, const char* buffer) {
  return result == 0 ? buffer : "unknown error";
}

std::u16string causeOf(int error) {
  char buffer[256] = {};
  return utf8ToUtf16(textOf(strerror_r(error, buffer, sizeof buffer), buffer));
}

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

SettingsError writingError(const std::u16string& path, int error = errno) {
  return cannotWrite(path, causeOf(error), refusalOf(error));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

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

Outcome<std::string> readToEnd(int fd, const std::u16string& path) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return cannotOpen(path, causeOf(errno));
    }
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

FileStamp stampOf(const struct stat& info) {
  FileStamp stamp;
  stamp.volume = static_cast<std::uint64_t>(info.st_dev);
  stamp.number = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.lastWrite = static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
                    static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
  return stamp;
}

// One open file, as either of the layer's kinds.
template <class Kind>
class PosixFile : public Kind {
 public:
  PosixFile(int fd, std::u16string path) : fd_(fd), path_(std::move(path)) {}

  Outcome<std::string> readAll() override { return readToEnd(fd_.get(), path_); }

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

std::string folderOf(const std::string& path) {
  const std::size_t separator = path.rfind('/');
  if (separator == std::string::npos) return ".";
  return separator == 0 ? "/" : path.substr(0, separator);
}

// Made without a name where the file system can (O_TMPFILE), so that it is
// gone when the process ends in any way; it takes its name only for the
// moment of the rename. Elsewhere it has its name from the start.
class PosixTemporary final : public PosixFile<TemporaryFile> {
 public:
  PosixTemporary(int fd, std::u16string path, bool named) : PosixFile(fd, std::move(path)), named_(named) {}
  ~PosixTemporary() override {
    if (named_ && !placed_) ::unlink(utf16ToUtf8(path_).c_str());
  }

  Outcome<> replace(const std::u16string& target) override {
    const std::string name = utf16ToUtf8(path_);
    if (!named_) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return writingError(target);
      }
    }
    if (std::rename(name.c_str(), utf16ToUtf8(target).c_str()) != 0) {
      const int error = errno;
      if (!named_) ::unlink(name.c_str());
      return writingError(target, error);
    }
    placed_ = true;
    return close();
  }

 private:
  bool named_;
  bool placed_ = false;
};

// What a file put in another's place takes over from it: the permissions.
constexpr mode_t kKeptModeBits = 07777;
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kMostLinksFollowed = 40;

class PosixFileSystem final : public FileSystem {
 public:
  Outcome<std::optional<FileContents>> readIfExists(const std::u16string& path) override {
    FileDescriptor fd(::open(utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno == ENOENT || errno == ENOTDIR) return std::optional<FileContents>();
      return cannotOpen(path, causeOf(errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return cannotOpen(path, causeOf(errno));
    if (S_ISDIR(info.st_mode)) return cannotOpen(path, causeOf(EISDIR));
    Outcome<std::string> bytes = readToEnd(fd.get(), path);
    if (!bytes) return bytes.error();
    return std::optional<FileContents>(FileContents{std::move(*bytes), stampOf(info)});
  }

  Outcome<std::optional<FileStamp>> stampIfExists(const std::u16string& path) override {
    struct stat info {};
    if (::stat(utf16ToUtf8(path).c_str(), &info) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return std::optional<FileStamp>();
      return writingError(path);
    }
    return std::optional<FileStamp>(stampOf(info));
  }

  Outcome<SaveTarget> findSaveTarget(const std::u16string& path) override {
    const std::string name = utf16ToUtf8(path);
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) {
      // Only "no such file" means there is none yet; any other refusal
      // (access denied, a loop of links) ends the save.
      if (errno != ENOENT) return writingError(path);
      return missingTarget(path);
    }
    Outcome<std::u16string> real = resolved(name, path);
    if (!real) return real.error();
    SaveTarget target;
    target.path = std::move(*real);
    if (S_ISDIR(info.st_mode)) return writingError(path, EISDIR);
    // Root may write to a file without write permission; the program
    // leaves it as it is.
    if ((info.st_mode & kAnyWriteBit) == 0) return writingError(path, EACCES);
    target.hasOtherNames = info.st_nlink > 1;
    target.keptAttributes = info.st_mode & kKeptModeBits;
    target.stamp = stampOf(info);
    return target;
  }

  Outcome<std::unique_ptr<OpenFile>> createNew(const std::u16string& path) override {
    FileDescriptor fd(::open(utf16ToUtf8(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) return cannotCreate(path, causeOf(errno), refusalOf(errno));
    std::unique_ptr<OpenFile> file = std::make_unique<PosixFile<OpenFile>>(fd.get(), path);
    fd.release();
    return file;
  }

  Outcome<std::unique_ptr<TemporaryFile>> createTemporary(const std::u16string& path,
                                                          std::uint32_t attributes) override {
    const std::string name = utf16ToUtf8(path);
    struct stat info {};
    // The name it will have must be free now, as a named one's would be.
    if (::lstat(name.c_str(), &info) == 0) return cannotCreate(path, causeOf(EEXIST), Refusal::NameTaken);
    bool named = false;
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(folderOf(name).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
      named = true;
      fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (fd < 0) return cannotCreate(path, causeOf(errno), refusalOf(errno));
    std::unique_ptr<TemporaryFile> file = std::make_unique<PosixTemporary>(fd, path, named);
    if (attributes != 0 && ::fchmod(fd, static_cast<mode_t>(attributes)) != 0) {
      return cannotCreate(path, causeOf(errno));
    }
    return file;
  }

  Outcome<std::unique_ptr<OpenFile>> openInPlace(const std::u16string& path) override {
    FileDescriptor fd(::open(utf16ToUtf8(path).c_str(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0) return writingError(path);
    std::unique_ptr<OpenFile> file = std::make_unique<PosixFile<OpenFile>>(fd.get(), path);
    fd.release();
    return file;
  }

  std::vector<std::u16string> namesBeginningWith(const std::u16string& path) override {
    std::vector<std::u16string> names;
    const std::string whole = utf16ToUtf8(path);
    const std::string folder = folderOf(whole);
    const std::string begin = whole.substr(whole.rfind('/') + 1);
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name.compare(0, begin.size(), begin) == 0) names.push_back(utf8ToUtf16(folder + "/" + name));
    }
    ::closedir(listing);
    return names;
  }

  void removeQuietly(const std::u16string& path) noexcept override {
    ::unlink(utf16ToUtf8(path).c_str());
  }

  void pause(std::chrono::milliseconds time) noexcept override {
    const std::timespec wait{static_cast<std::time_t>(time.count() / 1000),
                             static_cast<long>(time.count() % 1000) * 1000000L};
    ::nanosleep(&wait, nullptr);
  }

  std::uint32_t varyingNumber() noexcept override {
    std::timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_nsec) ^ (static_cast<std::uint32_t>(::getpid()) << 16) ^
           (++calls_ * 0x9E3779B9u);
  }

 private:
  static Outcome<std::u16string> resolved(const std::string& name, const std::u16string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(name.c_str(), nullptr), &std::free);
    if (!real) return writingError(path);
    return utf8ToUtf16(real.get());
  }

  // Where the links at path lead, followed by hand since the last one leads
  // nowhere; nothing is made, so nothing can be claimed as made.
  static Outcome<SaveTarget> missingTarget(const std::u16string& path) {
    std::string current = utf16ToUtf8(path);
    for (int followed = 0;; ++followed) {
      struct stat info {};
      if (::lstat(current.c_str(), &info) != 0) {
        if (errno != ENOENT) return writingError(path);
        break;
      }
      if (!S_ISLNK(info.st_mode) || followed == kMostLinksFollowed) return writingError(path, ELOOP);
      std::string leadsTo(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096), '\0');
      const ssize_t length = ::readlink(current.c_str(), leadsTo.data(), leadsTo.size());
      if (length <= 0) return writingError(path);
      leadsTo.resize(static_cast<std::size_t>(length));
      current = leadsTo.front() == '/' ? leadsTo : folderOf(current) + "/" + leadsTo;
    }
    // Its folder must be there; the file is made in it by the save.
    Outcome<std::u16string> folder = resolved(folderOf(current), path);
    if (!folder) return folder.error();
    SaveTarget target;
    target.missing = true;
    target.path = *folder + u"/" + utf8ToUtf16(current.substr(current.rfind('/') + 1));
    return target;
  }

  std::uint32_t calls_ = 0;
};

// One for the process, made before anything runs, so it needs no guarded
// first use.
PosixFileSystem g_files;

}  // namespace

FileSystem& platformFileSystem() { return g_files; }

}  // namespace settings
