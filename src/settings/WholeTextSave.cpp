#include "settings/WholeTextSave.h"

#include "settings/BusyPatience.h"
#include "settings/ChangeRecord.h"
#include "settings/SettingsError.h"

#include <algorithm>
#include <cstdint>

namespace settings {
namespace {

constexpr int kNameAttempts = 16;
// A file another program keeps writing to is read again this often; the
// save then puts its text in place from the last read.
constexpr int kRereads = 8;

constexpr std::u16string_view kTemporaryEnd = u".tmp";
constexpr std::size_t kHexDigits = 8;

std::u16string hexDigits(std::uint32_t value) {
  std::u16string digits(kHexDigits, u'0');
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, value >>= 4) {
    *it = u"0123456789abcdef"[value & 0xF];
  }
  return digits;
}

// "<target>.<8 hex digits>.tmp": the only names a save gives its temporary
// files and the copies it keeps for the user.
std::u16string temporaryName(FileSystem& files, const std::u16string& target) {
  return target + u"." + hexDigits(files.varyingNumber()) + std::u16string(kTemporaryEnd);
}

bool isTemporaryName(std::u16string_view name, std::u16string_view target) {
  if (name.size() != target.size() + 1 + kHexDigits + kTemporaryEnd.size()) return false;
  if (name.substr(0, target.size()) != target || name[target.size()] != u'.') return false;
  const std::u16string_view digits = name.substr(target.size() + 1, kHexDigits);
  return std::all_of(digits.begin(), digits.end(),
                     [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }) &&
         name.substr(target.size() + 1 + kHexDigits) == kTemporaryEnd;
}

// What a save killed at the one moment its temporary file had no way to
// vanish left, or a copy kept for the user that the new save makes stale:
// names of exactly the save's own form, never any other.
void removeLeftovers(FileSystem& files, const std::u16string& target) {
  for (const std::u16string& name : files.namesBeginningWith(target + u".")) {
    if (isTemporaryName(name, target)) files.removeQuietly(name);
  }
}

template <class Make>
auto underAFreeName(FileSystem& files, const std::u16string& target, Make make) {
  for (int attempt = 1;; ++attempt) {
    try {
      return make(temporaryName(files, target));
    } catch (const SettingsError& error) {
      if (!error.nameTaken() || attempt == kNameAttempts) throw;
    }
  }
}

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

// The new text, for the user to take, where a change in place could not be
// made; its path, or nothing when not even that could be written.
std::u16string keptCopy(FileSystem& files, const SaveTarget& target, std::string_view bytes) noexcept {
  try {
    return underAFreeName(files, target.path, [&](const std::u16string& name) {
      writeNewFile(files, name, bytes);
      return name;
    });
  } catch (...) {
    return {};
  }
}

// For a file with several names. Nobody else writes to it while it is open
// here, so the text is made from what it holds now. The record of the change
// stands beside it before a byte changes; the file is then lengthened first,
// so a full disk fails while the old bytes are all there; only then is the
// new text written over the old.
void changeInPlace(FileSystem& files, const std::u16string& path, const SaveTarget& target,
                   const NewText& text, BusyPatience& patience) {
  const std::unique_ptr<OpenFile> file = patience.retried([&] { return files.openInPlace(target.path); });
  const std::string old = file->readAll();
  const std::string bytes = text.from(old);
  ChangeRecord record(files, path, file->stamp(), bytes);
  bool begun = false;
  try {
    if (bytes.size() > old.size()) file->writeAt(old.size(), std::string_view(bytes).substr(old.size()));
    begun = true;
    file->writeAt(0, std::string_view(bytes).substr(0, std::min(bytes.size(), old.size())));
    file->setLength(bytes.size());
    file->flush();
  } catch (const SettingsError& error) {
    const bool oldTextBack = writeBack(*file, old, begun);
    // The file is neither text now: the record makes it the new one later.
    if (!oldTextBack) record.keep();
    if (oldTextBack && !begun) throw;
    throw ForTheUser{cannotWriteInPlace(path, error.cause(), oldTextBack, keptCopy(files, target, bytes))};
  }
}

FileContents readNow(FileSystem& files, const std::u16string& path, BusyPatience& patience) {
  return patience.retried([&] { return files.readIfExists(path); }).value_or(FileContents{});
}

// The text is made from the file as it was read; before it takes the file's
// place, the file must still be that one, else it is read and made again.
void moveIntoPlace(FileSystem& files, const SaveTarget& target, FileContents current,
                   const NewText& text, BusyPatience& patience) {
  for (int reread = 0;; ++reread) {
    const std::unique_ptr<TemporaryFile> temporary =
        underAFreeName(files, target.path, [&](const std::u16string& name) {
          return files.createTemporary(name, target.keptAttributes);
        });
    temporary->writeAt(0, text.from(current.bytes));
    temporary->flush();
    const bool replaced = patience.retried([&] {
      const FileStamp now = files.stampIfExists(target.path).value_or(FileStamp{});
      if (now != current.stamp && reread < kRereads) return false;
      temporary->replace(target.path);
      return true;
    });
    if (replaced) return;
    current = readNow(files, target.path, patience);
  }
}

class FixedText final : public NewText {
 public:
  explicit FixedText(std::string_view bytes) : bytes_(bytes) {}
  std::string from(std::string_view) const override { return std::string(bytes_); }

 private:
  std::string_view bytes_;
};

}  // namespace

void saveKeepingOneTextWhole(FileSystem& files, const std::u16string& path,
                             const std::optional<FileContents>& read, const NewText& text) {
  try {
    BusyPatience patience(files);
    const SaveTarget target = files.findSaveTarget(path);
    removeLeftovers(files, target.path);
    if (target.hasOtherNames) {
      changeInPlace(files, path, target, text, patience);
      return;
    }
    FileContents current = read.value_or(FileContents{});
    if (current.stamp != target.stamp) current = readNow(files, target.path, patience);
    moveIntoPlace(files, target, std::move(current), text, patience);
  } catch (const ForTheUser& reported) {
    throw reported.error;
  } catch (const SettingsError& error) {
    // The user knows the settings file, not the temporary one beside it.
    throw cannotWrite(path, error.cause());
  }
}

void saveKeepingOneTextWhole(FileSystem& files, const std::u16string& path, std::string_view bytes) {
  const FixedText text(bytes);
  saveKeepingOneTextWhole(files, path, std::nullopt, text);
}

}  // namespace settings
