// The file layer on POSIX hosts, where the settings engine is unit-tested.
#include "settings/FileSystem.h"
#include "settings/SettingsError.h"
#include "settings/Utf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace settings {
namespace {

std::u16string causeOf(int error) { return utf8ToUtf16(std::strerror(error)); }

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
    const int fd = ::open(utf16ToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw cannotCreate(path, causeOf(errno));
    return std::make_unique<PosixWritableFile>(fd, path);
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
