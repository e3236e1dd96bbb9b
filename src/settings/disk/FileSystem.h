#pragma once
// The few file operations a read or a save of the settings file needs, so
// that one procedure serves every platform and a test can make any step
// fail.
//
// The program runs elevated, in a folder its user (and every program the
// user runs) controls. So a read or a save follows the user's links to the
// settings file once, opens that file's folder, checks it, and makes every
// step after that in the folder it opened, by a name of one component:
// whatever anyone then puts on the way (a junction, a link, another folder
// under the same name) sends no step elsewhere. Each step does only what the
// user could do there without elevation.
//
// Every operation that fails answers a SettingsError: its message names the
// file, its cause is the system's text, and busy() tells a refusal because
// someone else has the file open (which passes).
#include "settings/disk/Outcome.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

// The largest file the layer reads whole: a settings file, or a record of a
// change (which holds two texts). Both programs read and save a settings
// file of this size in the memory they have; a larger one is refused before
// it is read, with the system's text for a file too large.
inline constexpr std::uint64_t kLargestSettingsFile = std::uint64_t{100} << 20;

// Windows' unit of file times, 100 nanoseconds, on every platform.
inline constexpr std::uint64_t kStampTicksPerSecond = 10'000'000;

// Which file a name led to when it was looked at, and how it stood then:
// two stamps that differ mean that another file stands there now, or that
// someone wrote to it.
struct FileStamp {
  // The file's identity: its volume and its number there (128 bits where
  // the system gives them, as ReFS does).
  std::uint64_t volume = 0;
  std::uint64_t number = 0;
  std::uint64_t numberHigh = 0;
  std::uint64_t size = 0;
  // In ticks of kStampTicksPerSecond, from an epoch of the platform's.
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
  // The open file's stamp.
  virtual Outcome<FileStamp> stamp() = 0;
};

// Whether a file took the place it was meant for.
enum class Placed {
  Done,
  // Another file than the one expected stands under the name now: nothing
  // was done, and the caller looks again.
  NotThere,
};

// A new file, made without a name anyone can see where the system can, that
// holds a text until it takes a name in its folder. It is gone again when
// its owner lets it go, and, where the system can, when the process ends in
// any way (killed, say) before it took its name. It lives no longer than the
// folder it was made in.
class TemporaryFile : public OpenFile {
 public:
  // Puts this file in place of the file under name in one step, and closes
  // it. replaced is how that file stood when it was last looked at (nothing:
  // no file had the name); when another one stands there now, nothing is
  // done. On failure both stay as they were and this one stays open; the
  // error has busy() while someone has the other file open.
  virtual Outcome<Placed> replace(const std::u16string& name, const std::optional<FileStamp>& replaced) = 0;
  // Gives this file the name, which must be free, and closes it. The error
  // has nameTaken() when a file of that name is there, which stays as it is.
  virtual Outcome<> takeName(const std::u16string& name) = 0;
};

// A folder opened and checked once for one read or save. Every name given
// to it is one component: a file in this folder.
class Folder {
 public:
  virtual ~Folder() = default;

  // The path of the file of that name, for messages.
  virtual std::u16string pathOf(const std::u16string& name) const = 0;

  // The settings file, where the user's links led when the folder was
  // found: its bytes; nothing when no file has the name; an error when one
  // does but cannot be read, with busy() while someone else holds it so that
  // nobody may read it, and when a link (or, in a folder on this computer, a
  // file on another) stands under the name now: it is not gone through. A
  // file larger than kLargestSettingsFile is refused unread.
  virtual Outcome<std::optional<FileContents>> read(const std::u16string& name) = 0;

  // How the file under the name stands now (a link there: the link itself);
  // nothing when none has the name.
  virtual Outcome<std::optional<FileStamp>> stamp(const std::u16string& name) = 0;

  // Opens the file for reading and changing in place; nothing is truncated,
  // and nobody else may write to it while it is open. The error has busy()
  // while someone else writes to it; a link under the name now is refused,
  // as by read.
  virtual Outcome<std::unique_ptr<OpenFile>> openInPlace(const std::u16string& name) = 0;

  // Makes a temporary file under name (a temporary name, free now, or the
  // error has nameTaken()), with the attributes of a SaveTarget; it takes
  // the file's own name later (replace, takeName).
  virtual Outcome<std::unique_ptr<TemporaryFile>> createTemporary(const std::u16string& name,
                                                                  std::uint32_t attributes) = 0;

  // Names the program gives its own files (temporary files, the record of a
  // change). A link under such a name is never followed: it is another
  // program's file, and so is anything the user could not remove.

  // The bytes of a file of the program's own, at most limit of them (more:
  // refused unread); nothing when no file has the name, or a link does.
  virtual Outcome<std::optional<std::string>> readOwn(const std::u16string& name, std::uint64_t limit) = 0;

  // Removes a file of the program's own. Passes when it is gone, or when no
  // file had the name; busy() while someone holds it; an error (changing
  // nothing) for a link or a file the user could not remove.
  virtual Outcome<> removeOwn(const std::u16string& name) = 0;

  // The names in the folder that begin with start; empty when there are
  // none or they cannot be listed.
  virtual std::vector<std::u16string> namesBeginningWith(std::u16string_view start) = 0;
};

// Where a read finds the settings file: its folder, opened and checked, and
// its name there, links at the path followed.
struct ReadPlace {
  std::unique_ptr<Folder> folder;
  std::u16string name;
};

// The file a save writes, found by following the path it was asked to save.
struct SaveTarget {
  // Its folder (links, of any kind, followed to their end), opened and
  // checked for the save, and its name there.
  std::unique_ptr<Folder> folder;
  std::u16string name;
  // Nothing stands there yet (no name, or a dangling link): the save makes
  // the file there, where the link leads, and the link stays.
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

  // Where a read of path finds its file; nothing when no file stands there
  // (neither it nor its folder exists); an error when that cannot be
  // learnt.
  virtual Outcome<std::optional<ReadPlace>> findToRead(const std::u16string& path) = 0;

  // Where a save of path writes. An error, having changed and left nothing,
  // when the path cannot be followed (access denied, a loop of links, a
  // missing folder, a kind of link the program does not know), when the
  // user could not write there, and when the file is read-only: whoever
  // made it so asked for it to stay as it is.
  virtual Outcome<SaveTarget> findSaveTarget(const std::u16string& path) = 0;

  // Waits before a busy step is tried again.
  virtual void pause(std::chrono::milliseconds time) noexcept = 0;
  // A monotonic time now, which the patience measures a refused step's own
  // length by (the system's own count: the standard library's clocks would
  // bring the runtime's exception support into the exe).
  virtual std::chrono::milliseconds now() noexcept = 0;

  // A number that differs between calls and, most likely, between
  // processes, for the names of temporary files.
  virtual std::uint32_t varyingNumber() noexcept = 0;
};

// What a test may see of the platform's layer, or make it believe, at the
// moments where that matters; the program's own layer has none.
class FileSystemSeam {
 public:
  virtual ~FileSystemSeam() = default;
  // A read or a save has just opened and checked the folder at path.
  virtual void folderOpened(const std::u16string& path) { static_cast<void>(path); }
  // Whether the folder is on another computer, given what the system says.
  virtual bool remote(bool saidBySystem) { return saidBySystem; }
  // The security descriptor (self-relative) the check of what the user may
  // do judges for the folder, or for a file in it, in place of the one the
  // system keeps (Wine keeps none a test sets); null: the system's.
  virtual const void* securityOf(bool folder) {
    static_cast<void>(folder);
    return nullptr;
  }
  // An open of a name in a folder the layer opened, with the system's open
  // options (FILE_OPEN_REPARSE_POINT, say) it is made with.
  virtual void opening(const std::u16string& name, unsigned long options) {
    static_cast<void>(name);
    static_cast<void>(options);
  }
  // The answer of the check of what the user may do, given the real one.
  virtual bool userMay(bool answer) { return answer; }
  // A file is about to take its name: relative to the folder opened, or by
  // the folder's full path (where the folder is on another computer).
  virtual void renaming(const std::u16string& name, bool byFullPath) {
    static_cast<void>(name);
    static_cast<void>(byFullPath);
  }
  // A file's mark for removal is about to be set or taken away (by its
  // handle, in the folder opened).
  virtual void marking(bool remove) { static_cast<void>(remove); }
  // The token a step on another computer is made as, in place of the one
  // the system has for the user (a value; null: none); the layer keeps a
  // copy of its own. Nothing: the system's.
  virtual std::optional<void*> userToken() { return std::nullopt; }
  // A step on the disk is being made (after the thread took on whatever
  // token it is made as).
  virtual void stepMade(const char* step) { static_cast<void>(step); }
  // The system's answer (an NTSTATUS) to an open in a folder the layer
  // opened, as the layer is to take it: a test can answer what Wine never
  // does (another program's opportunistic lock being broken, say).
  virtual long openAnswered(long status) { return status; }
};

// The platform's own file system.
FileSystem& platformFileSystem();

// The error of a save whose text would make the file at path larger than
// kLargestSettingsFile, which no later read would take: the system's words
// for a file too large.
SettingsError tooLargeToSave(const std::u16string& path);
// The error of a read of a file at path that holds more than a document
// takes: the same words, as for a file larger than kLargestSettingsFile.
SettingsError tooLargeToRead(const std::u16string& path);

// The platform's file system, told by the seam (for tests).
std::unique_ptr<FileSystem> platformFileSystemWith(FileSystemSeam& seam);

}  // namespace settings
