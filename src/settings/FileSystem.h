#pragma once
// The few file operations a save of the settings file needs, so that one
// save procedure serves every platform and a test can make any step fail.
//
// Every operation that fails answers a SettingsError: its message names the
// path the operation was given, its cause is the system's text, and busy()
// tells a refusal because someone else has the file open (which passes).
#include "settings/Outcome.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// Which file a name led to when it was looked at, and how it stood then:
// two stamps that differ mean that another file stands there now, or that
// someone wrote to it.
struct FileStamp {
  // The file's identity: its volume and its number there.
  std::uint64_t volume = 0;
  std::uint64_t number = 0;
  std::uint64_t numberHigh = 0;
  std::uint64_t size = 0;
  std::uint64_t lastWrite = 0;

  bool sameFile(const FileStamp& other) const {
    return volume == other.volume && number == other.number && numberHigh == other.numberHigh;
  }
  bool operator==(const FileStamp&) const = default;
};

// A file's bytes and the stamp of the file they were read from.
struct FileContents {
  std::string bytes;
  FileStamp stamp;
};

// A file open for reading and writing at given places: a new one, or an
// existing one changed where it stands, so that every name it has sees the
// change. Closed without a word when the owner goes.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
  // The whole contents as they are now.
  virtual Outcome<std::string> readAll() = 0;
  // Writes all the bytes at the offset, lengthening the file if they reach
  // past its end; a failure may leave a part written. A write that takes
  // none is a failure.
  virtual Outcome<> writeAt(std::uint64_t offset, std::string_view bytes) = 0;
  // Cuts the file to the length, or lengthens it.
  virtual Outcome<> setLength(std::uint64_t length) = 0;
  // Data and metadata reach the disk.
  virtual Outcome<> flush() = 0;
  // Closes the file now.
  virtual Outcome<> close() = 0;
  // The open file's stamp.
  virtual Outcome<FileStamp> stamp() = 0;
};

// A new file that holds a text until it takes another file's place. It is
// gone again when its owner lets it go, and, where the system can, when the
// process ends in any way (killed, say) before it took that place.
class TemporaryFile : public OpenFile {
 public:
  // Puts this file in target's place in one step, target's folder being the
  // one it was made in, and closes it. On failure both stay as they were
  // and this one stays open; the error has busy() while someone has target
  // open.
  virtual Outcome<> replace(const std::u16string& target) = 0;
};

// The file a save writes, found by following the path it was asked to save.
struct SaveTarget {
  // Links (of any kind, in any folder on the way) followed to their end.
  std::u16string path;
  // Nothing stands there yet (no name, or a dangling link): the save makes
  // the file at path, where the link leads, and the link stays.
  bool missing = false;
  // The file has other names too (hard links): only a change in place
  // reaches them all.
  bool hasOtherNames = false;
  // What a file put in this one's place takes over from it: the platform's
  // attributes (hidden, say) or permission bits.
  std::uint32_t keptAttributes = 0;
  // How the file stood when it was found (nothing, when missing).
  FileStamp stamp;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The file's bytes; nothing when no file stands at the path (neither it
  // nor its folder exists); an error when one does but cannot be read, with
  // busy() while someone else holds it so that nobody may read it.
  virtual Outcome<std::optional<FileContents>> readIfExists(const std::u16string& path) = 0;

  // How the file at path stands now; nothing when none stands there; an
  // error when that cannot be learnt.
  virtual Outcome<std::optional<FileStamp>> stampIfExists(const std::u16string& path) = 0;

  // Where a save of path writes. An error, having changed and left nothing,
  // when the path cannot be followed (access denied, a loop of links, a
  // missing folder, a kind of link the program does not know) and when the
  // file is read-only: whoever made it so asked for it to stay as it is.
  virtual Outcome<SaveTarget> findSaveTarget(const std::u16string& path) = 0;

  // Makes a file that did not exist, to stay. An error with nameTaken()
  // when a file of that name is there already, which stays untouched.
  virtual Outcome<std::unique_ptr<OpenFile>> createNew(const std::u16string& path) = 0;

  // Makes a temporary file of a name that did not exist, with the
  // attributes of a SaveTarget. Fails as createNew does.
  virtual Outcome<std::unique_ptr<TemporaryFile>> createTemporary(const std::u16string& path,
                                                                  std::uint32_t attributes) = 0;

  // Opens an existing file for reading and changing in place; nothing is
  // truncated, and nobody else may write to it while it is open. The error
  // has busy() while someone else writes to it.
  virtual Outcome<std::unique_ptr<OpenFile>> openInPlace(const std::u16string& path) = 0;

  // The names in path's folder that begin with path's own name, each as a
  // full path; empty when there are none or they cannot be listed.
  virtual std::vector<std::u16string> namesBeginningWith(const std::u16string& path) = 0;

  virtual void removeQuietly(const std::u16string& path) noexcept = 0;

  // Waits before a busy step is tried again.
  virtual void pause(std::chrono::milliseconds time) noexcept = 0;

  // A number that differs between calls and, most likely, between
  // processes, for the names of temporary files.
  virtual std::uint32_t varyingNumber() noexcept = 0;
};

// The platform's own file system.
FileSystem& platformFileSystem();

// Makes a file that did not exist, holding the bytes on disk. Fails as
// createNew does, and nothing of the file stays then.
Outcome<> writeNewFile(FileSystem& files, const std::u16string& path, std::string_view bytes);

}  // namespace settings
