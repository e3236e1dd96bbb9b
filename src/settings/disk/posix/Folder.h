#pragma once
// The folder every step of a read or a save goes through on POSIX hosts, by
// its descriptor (openat, renameat, unlinkat).
#include "settings/disk/FileSystem.h"
#include "settings/disk/posix/FileDescriptor.h"

#include <string>

namespace settings {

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
