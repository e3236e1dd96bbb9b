#pragma once
// The few file operations the settings file needs, so the save procedure can
// be the same on every platform and tests can make any step fail.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual void write(std::string_view bytes) = 0;
  // Data and metadata reach the disk before this returns.
  virtual void flushAndClose() = 0;
};

// Where a save must write to keep what the user made of the settings file.
struct SaveTarget {
  // The file itself: a link (of any kind, in any folder on the way) followed
  // to its end, so the link stays and the file it leads to takes the text.
  // The path as given when nothing stands there yet.
  std::u16string path;
  // The file has other names too (hard links): moving a new file into its
  // place would leave them with the old text.
  bool hasOtherNames = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual SaveTarget saveTarget(const std::u16string& path) = 0;
  // Nothing when no file stands at the path; throws SettingsError when one
  // does but cannot be read.
  virtual std::optional<std::string> readIfExists(const std::u16string& path) = 0;
  // Creates or truncates; throws SettingsError.
  virtual std::unique_ptr<WritableFile> create(const std::u16string& path) = 0;
  // Empties an existing file to write it anew, the same file under every
  // name it has; throws SettingsError.
  virtual std::unique_ptr<WritableFile> rewrite(const std::u16string& path) = 0;
  // Puts source in target's place in one step; throws SettingsError.
  virtual void replace(const std::u16string& source, const std::u16string& target) = 0;
  virtual void removeQuietly(const std::u16string& path) noexcept = 0;
};

// The platform's own file system.
FileSystem& platformFileSystem();

// Writes bytes to a temporary file beside the file at path (beside the file a
// link there leads to) and then moves it into place, so that the file holds
// either the old text or the new, never a part, and a link stays a link. On
// any failure the old file is untouched, the temporary file is gone, and the
// SettingsError raised names path (never the temporary file) with the cause
// of the step that failed. A file with other names is rewritten in place
// instead, so that every name keeps seeing one file: a failure half-way can
// then leave part of the text.
void saveAtomically(FileSystem& files, const std::u16string& path, std::string_view bytes);

}  // namespace settings
