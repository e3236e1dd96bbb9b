#pragma once
// The layer's open files on POSIX hosts: one open file, changed where it
// stands, and the temporary file that takes its name in the folder it was
// made in, by the folder's descriptor.
#include "settings/disk/FileSystem.h"
#include "settings/disk/posix/FileDescriptor.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace settings {

class PosixFolder;

// How the file stood when info was taken: its identity, size and time of
// last write.
FileStamp stampOf(const struct stat& info);

// The whole contents from the start; refused as too large past limit bytes.
Outcome<std::string> readToEnd(int fd, const std::u16string& path, std::uint64_t limit);

// One open file, as either of the layer's kinds; path names it in messages.
template <class Kind>
class PosixFile : public Kind {
 public:
  PosixFile(FileDescriptor fd, std::u16string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  Outcome<std::string> readAll() override { return readToEnd(fd_.get(), path_, kLargestSettingsFile); }
  Outcome<> writeAt(std::uint64_t offset, std::string_view bytes) override;
  Outcome<> setLength(std::uint64_t length) override;
  Outcome<> flush() override;
  Outcome<FileStamp> stamp() override;

 protected:
  FileDescriptor fd_;
  std::u16string path_;
};

extern template class PosixFile<OpenFile>;
extern template class PosixFile<TemporaryFile>;

// Made without a name where the file system can (O_TMPFILE), so that it is
// gone when the process ends in any way; it takes its name only for the
// moment of the rename. Elsewhere it has its name from the start.
class PosixTemporary final : public PosixFile<TemporaryFile> {
 public:
  PosixTemporary(FileDescriptor fd, std::u16string path, std::string name, bool named, const PosixFolder& folder)
      : PosixFile(std::move(fd), std::move(path)), name_(std::move(name)), named_(named), folder_(folder) {}
  ~PosixTemporary() override;

  Outcome<Placed> replace(const std::u16string& name, const std::optional<FileStamp>& replaced) override;
  Outcome<> takeName(const std::u16string& name) override { return giveName(name, false); }

 private:
  Outcome<> giveName(const std::u16string& name, bool replacing);
  // The file has its name, and its bytes were flushed before: a descriptor
  // that will not close changes neither, so the step is done.
  Outcome<> placed() {
    placed_ = true;
    static_cast<void>(::close(fd_.release()));  // nothing is lost either way
    return {};
  }

  std::string name_;
  bool named_;
  const PosixFolder& folder_;
  bool placed_ = false;
};

}  // namespace settings
