#pragma once
// The file layer on POSIX hosts, where the settings engine is unit-tested:
// the open files, and the folder every step of a read or a save goes
// through, by its descriptor (openat, renameat, unlinkat).
#include "settings/disk/FileSystem.h"
#include "settings/disk/SettingsError.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

namespace settings {

std::u16string causeOf(int error);
FileStamp stampOf(const struct stat& info);
SettingsError writingError(const std::u16string& path, int error = errno);

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      FileDescriptor old(std::exchange(fd_, other.release()));
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

class PosixFolder final : public Folder {
 public:
  // shown: the folder's path, for messages.
  PosixFolder(FileDescriptor fd, std::u16string shown, FileSystemSeam* seam);

  int fd() const { return fd_.get(); }
  FileSystemSeam* seam() const { return seam_; }

  std::u16string pathOf(const std::u16string& name) const override;
  Outcome<std::optional<FileContents>> read(const std::u16string& name) override;
  Outcome<std::optional<FileStamp>> stamp(const std::u16string& name) override;
  Outcome<std::unique_ptr<OpenFile>> openInPlace(const std::u16string& name) override;
  Outcome<std::unique_ptr<TemporaryFile>> createTemporary(const std::u16string& name,
                                                          std::uint32_t attributes) override;
  Outcome<std::optional<std::string>> readOwn(const std::u16string& name, std::uint64_t limit) override;
  Outcome<> removeOwn(const std::u16string& name) override;
  std::vector<std::u16string> namesBeginningWith(std::u16string_view start) override;

 private:
  FileDescriptor fd_;
  std::u16string shown_;
  FileSystemSeam* seam_;
};

}  // namespace settings
