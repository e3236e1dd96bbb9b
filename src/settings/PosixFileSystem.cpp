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
#include <utility>

namespace settings {
namespace {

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

class PosixWritableFile final : public WritableFile {
 public:
  PosixWritableFile(int fd, std::u16string path) : fd_(fd), path_(std::move(path)) {}

  void write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        throw cannotWrite(path_, causeOf(errno));
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  void flushAndClose() override {
    if (::fsync(fd_.get()) != 0 || ::close(fd_.release()) != 0) {
      throw cannotWrite(path_, causeOf(errno));
    }
  }

 private:
  FileDescriptor fd_;
  std::u16string path_;
};

std::unique_ptr<WritableFile> openForWriting(const std::u16string& path, int flags) {
  const int fd = ::open(utf16ToUtf8(path).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | flags, 0644);
  if (fd < 0) throw cannotCreate(path, causeOf(errno));
  FileDescriptor owned(fd);
  auto file = std::make_unique<PosixWritableFile>(fd, path);
  owned.release();
  return file;
}

class PosixFileSystem final : public FileSystem {
 public:
  SaveTarget saveTarget(const std::u16string& path) override {
    struct stat info {};
    if (::stat(utf16ToUtf8(path).c_str(), &info) != 0) return {path, false};
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(utf16ToUtf8(path).c_str(), nullptr), &std::free);
    return {resolved ? utf8ToUtf16(resolved.get()) : path, info.st_nlink > 1};
  }

  std::optional<std::string> readIfExists(const std::u16string& path) override {
    FileDescriptor fd(::open(utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
      throw cannotOpen(path, causeOf(errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throw cannotOpen(path, causeOf(errno));
    if (S_ISDIR(info.st_mode)) throw cannotOpen(path, causeOf(EISDIR));
    std::string bytes;
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw cannotOpen(path, causeOf(errno));
      }
      if (got == 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }

  std::unique_ptr<WritableFile> create(const std::u16string& path) override {
    return openForWriting(path, O_CREAT);
  }

  std::unique_ptr<WritableFile> rewrite(const std::u16string& path) override {
    return openForWriting(path, 0);
  }

  void replace(const std::u16string& source, const std::u16string& target) override {
    if (std::rename(utf16ToUtf8(source).c_str(), utf16ToUtf8(target).c_str()) != 0) {
      throw cannotWrite(target, causeOf(errno));
    }
  }

  void removeQuietly(const std::u16string& path) noexcept override {
    ::unlink(utf16ToUtf8(path).c_str());
  }
};

// One for the process, made before anything runs, so it needs no guarded
// first use.
PosixFileSystem g_files;

}  // namespace

FileSystem& platformFileSystem() { return g_files; }

}  // namespace settings
