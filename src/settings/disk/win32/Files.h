#pragma once
// The layer's open files on Windows: one open file, changed where it
// stands, and the temporary file that takes its name in the folder it was
// made in, by its handle.
#include "settings/disk/FileSystem.h"

#include "support/win32/Handles.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace settings {

class Win32Folder;

// How the open file stands: its identity, size and time of last write.
Outcome<FileStamp> stampOf(HANDLE file, const std::u16string& path);

// The whole contents from the start; refused as too large past limit bytes.
Outcome<std::string> readWhole(HANDLE file, const std::u16string& path, std::uint64_t limit);

// One open file, as either of the layer's kinds; path names it in messages.
template <class Kind>
class Win32File : public Kind {
 public:
  Win32File(Kelmor::UniqueFile file, std::u16string path) : file_(std::move(file)), path_(std::move(path)) {}

  Outcome<std::string> readAll() override { return readWhole(file_.get(), path_, kLargestSettingsFile); }
  Outcome<> writeAt(std::uint64_t offset, std::string_view bytes) override;
  Outcome<> setLength(std::uint64_t length) override;
  Outcome<> flush() override;
  Outcome<FileStamp> stamp() override { return stampOf(file_.get(), path_); }

 protected:
  Kelmor::UniqueFile file_;
  std::u16string path_;
};

extern template class Win32File<OpenFile>;
extern template class Win32File<TemporaryFile>;

// Gone when its handle closes, the process's last one too, unless it took a
// name first. Everything it does to a name, it does in its folder, by the
// folder's handle.
class Win32Temporary final : public Win32File<TemporaryFile> {
 public:
  Win32Temporary(Kelmor::UniqueFile file, std::u16string path, const Win32Folder& folder);
  ~Win32Temporary() override;

  Outcome<Placed> replace(const std::u16string& name, const std::optional<FileStamp>& replaced) override;
  Outcome<> takeName(const std::u16string& name) override;

 private:
  // Gives the file the name, replacing a file of that name when asked.
  Outcome<> rename(const std::u16string& name, bool replacing);

  const Win32Folder& folder_;
  bool vanishes_;
  bool placed_ = false;
};

}  // namespace settings
