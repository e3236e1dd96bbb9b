#pragma once
// The few file operations a save of the settings file needs, so that one
// save procedure serves every platform and a test can make any step fail.
//
// Every operation that fails throws SettingsError: its message names the
// path the operation was given, its cause is the system's text, and busy()
// tells a refusal because someone else has the file open (which passes).
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// A file open for reading and writing at given places: a new temporary
// one, or an existing one changed where it stands, so that every name it
// has sees the change. Closed without a word when the owner goes.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
  // The whole contents as they are now, or throws.
  virtual std::string readAll() = 0;
  // Writes all the bytes at the offset, lengthening the file if they reach
  // past its end; throws, possibly with a part written. A write that takes
  // none is a failure.
  virtual void writeAt(std::uint64_t offset, std::string_view bytes) = 0;
  // Cuts the file to the length, or lengthens it; or throws.
  virtual void setLength(std::uint64_t length) = 0;
  // Data and metadata reach the disk, or throws.
  virtual void flush() = 0;
  // Closes the file now, or throws.
  virtual void close() = 0;
};

// The file a save writes, found by following the path it was asked to save.
struct SaveTarget {
  // Links (of any kind, in any folder on the way) followed to their end.
  std::u16string path;
  // The file has other names too (hard links): only a change in place
  // reaches them all.
  bool hasOtherNames = false;
  // Nothing stood there: an empty file was made for the save, where a
  // dangling link leads if the path is one. A failed save removes it again.
  bool madeForSave = false;
  // What a file put in this one's place takes over from it: the platform's
  // attributes (hidden, say) or permission bits.
  std::uint32_t keptAttributes = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The file's bytes; nothing when no file stands at the path (neither it
  // nor its folder exists); throws when one does but cannot be read.
  virtual std::optional<std::string> readIfExists(const std::u16string& path) = 0;

  // Where a save of path writes. When no file stands there (a dangling
  // link, or no name at all), makes an empty one through the path, which
  // keeps a link a link. Throws, having changed nothing, when the path
  // cannot be followed or the file made (access denied, a loop of links, a
  // missing folder) and when the file is read-only: whoever made it so asked
  // for it to stay as it is.
  virtual SaveTarget findSaveTarget(const std::u16string& path) = 0;

  // Makes a file that did not exist, with the attributes of a SaveTarget.
  // Throws with nameTaken() when a file of that name is there already,
  // which stays untouched; throws on any other failure.
  virtual std::unique_ptr<OpenFile> createNew(const std::u16string& path,
                                              std::uint32_t attributes) = 0;

  // Opens an existing file for reading and changing in place; nothing is
  // truncated. Throws.
  virtual std::unique_ptr<OpenFile> openInPlace(const std::u16string& path) = 0;

  // Puts source in target's place in one step, source's name gone. On
  // failure both stay as they were; throws.
  virtual void replace(const std::u16string& source, const std::u16string& target) = 0;

  virtual void removeQuietly(const std::u16string& path) noexcept = 0;

  // Waits before a busy step is tried again.
  virtual void pause(std::chrono::milliseconds time) noexcept = 0;

  // A number that differs between calls and, most likely, between
  // processes, for the names of temporary files.
  virtual std::uint32_t varyingNumber() noexcept = 0;
};

// The platform's own file system.
FileSystem& platformFileSystem();

// Saves bytes as the file at path so that at every moment one text, the old
// or the new, stands whole on disk, and what the user made of the file stays:
// a link stays a link and its target takes the text; every name of a file
// with several sees the new text; the attributes are kept.
//
// The new text is first written to a temporary file beside the target (a
// name that did not exist; a file of the user's is never touched), then
// moved into place, or, for a file with several names, copied into it in
// place after the file was made long enough. A step refused because someone
// has the file open is tried again for about two seconds.
//
// On failure throws SettingsError naming path (never the temporary file)
// and the cause. The file then holds its old text whole and nothing the save
// made is left, with one exception: when a change in place failed after it
// had begun, the old text is written back, and the temporary file, holding
// the new text, stays; the message says whether the old text is back and
// where the new one is.
void saveKeepingOneTextWhole(FileSystem& files, const std::u16string& path, std::string_view bytes);

}  // namespace settings
