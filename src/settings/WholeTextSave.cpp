#include "settings/FileSystem.h"
#include "settings/SettingsError.h"

#include <algorithm>
#include <cstdint>

namespace settings {
namespace {

using std::chrono::milliseconds;

// Scanners, indexers, backup and sync clients open a file for a moment; a
// step they refuse is tried again, with growing waits, for about two
// seconds: well within the five after which Windows calls a window that
// does not answer hung.
constexpr milliseconds kBusyPatience{2000};
constexpr milliseconds kFirstWait{20};
constexpr milliseconds kLongestWait{400};

template <class Step>
auto retriedWhileBusy(FileSystem& files, Step step) {
  milliseconds waited{0};
  milliseconds wait = kFirstWait;
  for (;;) {
    try {
      return step();
    } catch (const SettingsError& error) {
      if (!error.busy() || waited >= kBusyPatience) throw;
    }
    files.pause(wait);
    waited += wait;
    wait = std::min(wait * 2, kLongestWait);
  }
}

std::u16string hexDigits(std::uint32_t value) {
  std::u16string digits(8, u'0');
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, value >>= 4) {
    *it = u"0123456789abcdef"[value & 0xF];
  }
  return digits;
}

constexpr int kNameAttempts = 16;

// A temporary file of a name nobody had, beside the target
// ("<name>.<8 hex digits>.tmp"), to hold the new text. Removed when the
// owner goes unless it was moved away or is to be kept.
class Temporary {
 public:
  Temporary(FileSystem& files, const SaveTarget& target)
      : files_(files), file_(createBeside(target)) {}
  ~Temporary() {
    // Closed first: Windows removes no file that is still open.
    file_.reset();
    if (owned_) files_.removeQuietly(path_);
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  // Writes the bytes, flushed to the disk, and closes the file.
  void fill(std::string_view bytes) {
    file_->writeAt(0, bytes);
    file_->flush();
    file_->close();
  }
  const std::u16string& path() const { return path_; }
  // Its name is no longer the save's to remove: moved away, or kept for the user.
  void letGo() { owned_ = false; }

 private:
  std::unique_ptr<OpenFile> createBeside(const SaveTarget& target) {
    for (int attempt = 1;; ++attempt) {
      std::u16string name = target.path + u"." + hexDigits(files_.varyingNumber()) + u".tmp";
      try {
        std::unique_ptr<OpenFile> file = files_.createNew(name, target.keptAttributes);
        path_ = std::move(name);
        owned_ = true;
        return file;
      } catch (const SettingsError& error) {
        if (!error.nameTaken() || attempt == kNameAttempts) throw;
      }
    }
  }

  FileSystem& files_;
  std::u16string path_;
  bool owned_ = false;
  std::unique_ptr<OpenFile> file_;
};

// An error already worded for the user, naming the settings file.
struct ForTheUser {
  SettingsError error;
};

// Puts the old bytes back after a change in place failed; false when that
// fails too.
bool writeBack(OpenFile& file, std::string_view old, bool begun) noexcept {
  try {
    if (begun) file.writeAt(0, old);
    file.setLength(old.size());
    file.flush();
    return true;
  } catch (...) {
    return false;
  }
}

// For a file with several names. A complete copy of the new text exists
// beside it before a byte changes; the file is then lengthened first, so a
// full disk fails while the old bytes are all there; only then is the new
// text written over the old.
void changeInPlace(FileSystem& files, const std::u16string& path, const SaveTarget& target,
                   std::string_view bytes) {
  Temporary copy(files, target);
  copy.fill(bytes);
  const std::unique_ptr<OpenFile> file =
      retriedWhileBusy(files, [&] { return files.openInPlace(target.path); });
  const std::string old = file->readAll();
  bool begun = false;
  try {
    if (bytes.size() > old.size()) file->writeAt(old.size(), bytes.substr(old.size()));
    begun = true;
    file->writeAt(0, bytes.substr(0, std::min(bytes.size(), old.size())));
    file->setLength(bytes.size());
    file->flush();
  } catch (const SettingsError& error) {
    const bool oldTextBack = writeBack(*file, old, begun);
    if (oldTextBack && !begun) throw;
    copy.letGo();
    throw ForTheUser{cannotWriteInPlace(path, error.cause(), oldTextBack, copy.path())};
  }
}

void moveIntoPlace(FileSystem& files, const SaveTarget& target, std::string_view bytes) {
  Temporary temporary(files, target);
  temporary.fill(bytes);
  retriedWhileBusy(files, [&] { files.replace(temporary.path(), target.path); });
  temporary.letGo();
}

}  // namespace

void saveKeepingOneTextWhole(FileSystem& files, const std::u16string& path, std::string_view bytes) {
  SaveTarget target;
  try {
    target = files.findSaveTarget(path);
    if (target.hasOtherNames) {
      changeInPlace(files, path, target, bytes);
    } else {
      moveIntoPlace(files, target, bytes);
    }
  } catch (const ForTheUser& reported) {
    throw reported.error;
  } catch (const SettingsError& error) {
    if (target.madeForSave) files.removeQuietly(target.path);
    // The user knows the settings file, not the temporary one beside it.
    throw cannotWrite(path, error.cause());
  } catch (...) {
    if (target.madeForSave) files.removeQuietly(target.path);
    throw;
  }
}

}  // namespace settings
