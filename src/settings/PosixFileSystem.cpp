// The file layer on POSIX hosts, where the settings engine is unit-tested.
#include "settings/FileSystem.h"
#include "settings/SettingsError.h"
#include "settings/Utf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

[[noreturn]] void failWriting(const std::u16string& path, int error = errno) {
  throw cannotWrite(path, causeOf(error), refusalOf(error));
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
void writeAll(int fd, off_t offset, std::string_view bytes, const std::u16string& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      failWriting(path);
    }
    // Nothing taken and no error: the disk has no room left.
    if (written == 0) failWriting(path, ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
}

std::string readToEnd(int fd, const std::u16string& path) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw cannotOpen(path, causeOf(errno));
    }
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

class PosixFile final : public OpenFile {
 public:
  PosixFile(int fd, std::u16string path) : fd_(fd), path_(std::move(path)) {}

  std::string readAll() override { return readToEnd(fd_.get(), path_); }

  void writeAt(std::uint64_t offset, std::string_view bytes) override {
    writeAll(fd_.get(), static_cast<off_t>(offset), bytes, path_);
  }

  void setLength(std::uint64_t length) override {
    if (::ftruncate(fd_.get(), static_cast<off_t>(length)) != 0) failWriting(path_);
  }

  void flush() override {
    if (::fsync(fd_.get()) != 0) failWriting(path_);
  }

  void close() override {
    if (::close(fd_.release()) != 0) failWriting(path_);
  }

 private:
  FileDescriptor fd_;
  std::u16string path_;
};

// What a file put in another's place takes over from it: the permissions.
constexpr mode_t kKeptModeBits = 07777;
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

class PosixFileSystem final : public FileSystem {
 public:
  std::optional<std::string> readIfExists(const std::u16string& path) override {
    FileDescriptor fd(::open(utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
      throw cannotOpen(path, causeOf(errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throw cannotOpen(path, causeOf(errno));
    if (S_ISDIR(info.st_mode)) throw cannotOpen(path, causeOf(EISDIR));
    return readToEnd(fd.get(), path);
  }

  SaveTarget findSaveTarget(const std::u16string& path) override {
    const std::string name = utf16ToUtf8(path);
    SaveTarget target;
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) {
      // Only "no such file" means there is none yet; any other refusal
      // (access denied, a loop of links) ends the save.
      if (errno != ENOENT) failWriting(path);
      // Made through the path, the file appears where a dangling link
      // leads, and the link stays. (O_EXCL would refuse a dangling link.)
      const FileDescriptor made(::open(name.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
      if (made.get() < 0) failWriting(path);
      target.madeForSave = true;
      if (::fstat(made.get(), &info) != 0) failWriting(path);
    }
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) failWriting(path);
    target.path = utf8ToUtf16(resolved.get());
    if (S_ISDIR(info.st_mode)) failWriting(path, EISDIR);
    // Root may write to a file without write permission; the program
    // leaves it as it is.
    if ((info.st_mode & kAnyWriteBit) == 0) failWriting(path, EACCES);
    target.hasOtherNames = info.st_nlink > 1;
    target.keptAttributes = info.st_mode & kKeptModeBits;
    return target;
  }

  std::unique_ptr<OpenFile> createNew(const std::u16string& path,
                                      std::uint32_t attributes) override {
    FileDescriptor fd(::open(utf16ToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) throw cannotCreate(path, causeOf(errno), refusalOf(errno));
    if (attributes != 0 && ::fchmod(fd.get(), static_cast<mode_t>(attributes)) != 0) {
      const int error = errno;
      ::unlink(utf16ToUtf8(path).c_str());
      throw cannotCreate(path, causeOf(error));
    }
    auto file = std::make_unique<PosixFile>(fd.get(), path);
    fd.release();
    return file;
  }

  std::unique_ptr<OpenFile> openInPlace(const std::u16string& path) override {
    FileDescriptor fd(::open(utf16ToUtf8(path).c_str(), O_RDWR | O_CLOEXEC));
    if (fd.get() < 0) failWriting(path);
    auto file = std::make_unique<PosixFile>(fd.get(), path);
    fd.release();
    return file;
  }

  void replace(const std::u16string& source, const std::u16string& target) override {
    if (std::rename(utf16ToUtf8(source).c_str(), utf16ToUtf8(target).c_str()) != 0) {
      failWriting(target);
    }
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
  std::uint32_t calls_ = 0;
};

// One for the process, made before anything runs, so it needs no guarded
// first use.
PosixFileSystem g_files;

}  // namespace

FileSystem& platformFileSystem() { return g_files; }

}  // namespace settings
