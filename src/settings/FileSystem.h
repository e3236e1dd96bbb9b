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

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Nothing when no file stands at the path; throws SettingsError when one
  // does but cannot be read.
  virtual std::optional<std::string> readIfExists(const std::u16string& path) = 0;
  // Creates or truncates; throws SettingsError.
  virtual std::unique_ptr<WritableFile> create(const std::u16string& path) = 0;
  // Puts source in target's place in one step; throws SettingsError.
  virtual void replace(const std::u16string& source, const std::u16string& target) = 0;
  virtual void removeQuietly(const std::u16string& path) noexcept = 0;
};

// The platform's own file system.
FileSystem& platformFileSystem();

// Writes bytes to a temporary file beside path and then moves it into place,
// so that path holds either the old text or the new, never a part. On any
// failure the old file is untouched, the temporary file is gone, and the
// SettingsError raised names path (never the temporary file) with the cause
// of the step that failed.
void saveAtomically(FileSystem& files, const std::u16string& path, std::string_view bytes);

}  // namespace settings
