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
    auto made = make(temporaryName(files, target));
    if (made || !made.error().nameTaken() || attempt == kNameAttempts) return made;
  }
}

// The user knows the settings file, not the temporary one beside it.
SettingsError naming(const std::u16string& path, const SettingsError& error) {
  return cannotWrite(path, error.cause());
}

// Puts the old bytes back after a change in place failed; false when that
// fails too.
bool writeBack(OpenFile& file, std::string_view old, bool begun) {
  if (begun && !file.writeAt(0, old)) return false;
  return file.setLength(old.size()) && file.flush();
}

// The new text, for the user to take, where a change in place could not be
// made; its path, or nothing when not even that could be written.
std::u16string keptCopy(FileSystem& files, const SaveTarget& target, std::string_view bytes) {
  std::u16string copy;
  const Outcome<> written = underAFreeName(files, target.path, [&](const std::u16string& name) {
    copy = name;
    return writeNewFile(files, name, bytes);
  });
  return written ? copy : std::u16string();
}

// For a file with several names. Nobody else writes to it while it is open
// here, so the text is made from what it holds now. The record of the change
// stands beside it before a byte changes; the file is then lengthened first,
// so a full disk fails while the old bytes are all there; only then is the
// new text written over the old. Every error names path.
Outcome<> changeInPlace(FileSystem& files, const std::u16string& path, const SaveTarget& target,
                        const NewText& text, BusyPatience& patience) {
  const Outcome<std::unique_ptr<OpenFile>> opened =
      patience.retried([&] { return files.openInPlace(target.path); });
  if (!opened) return naming(path, opened.error());
  OpenFile& file = **opened;
  const Outcome<std::string> read = file.readAll();
  if (!read) return naming(path, read.error());
  const std::string_view old = *read;
  const std::string bytes = text.from(old);
  const Outcome<FileStamp> stamp = file.stamp();
  if (!stamp) return naming(path, stamp.error());
  ChangeRecord record(files, path);
  if (Outcome<> recorded = record.write(*stamp, bytes); !recorded) return naming(path, recorded.error());
  bool begun = false;
  Outcome<> changed;
  if (bytes.size() > old.size()) changed = file.writeAt(old.size(), std::string_view(bytes).substr(old.size()));
  if (changed) {
    begun = true;
    changed = file.writeAt(0, std::string_view(bytes).substr(0, std::min(bytes.size(), old.size())));
  }
  if (changed) changed = file.setLength(bytes.size());
  if (changed) changed = file.flush();
  if (changed) return {};
  const bool oldTextBack = writeBack(file, old, begun);
  // The file is neither text now: the record makes it the new one later.
  if (!oldTextBack) record.keep();
  if (oldTextBack && !begun) return naming(path, changed.error());
  return cannotWriteInPlace(path, changed.error().cause(), oldTextBack, keptCopy(files, target, bytes));
}

Outcome<FileContents> readNow(FileSystem& files, const std::u16string& path, BusyPatience& patience) {
  Outcome<std::optional<FileContents>> read = patience.retried([&] { return files.readIfExists(path); });
  if (!read) return read.error();
  return std::move(*read).value_or(FileContents{});
}

// The text is made from the file as it was read; before it takes the file's
// place, the file must still be that one, else it is read and made again.
Outcome<> moveIntoPlace(FileSystem& files, const SaveTarget& target, FileContents current,
                        const NewText& text, BusyPatience& patience) {
  for (int reread = 0;; ++reread) {
    const Outcome<std::unique_ptr<TemporaryFile>> made =
        underAFreeName(files, target.path, [&](const std::u16string& name) {
          return files.createTemporary(name, target.keptAttributes);
        });
    if (!made) return made.error();
    TemporaryFile& temporary = **made;
    if (Outcome<> written = temporary.writeAt(0, text.from(current.bytes)); !written) return written;
    if (Outcome<> flushed = temporary.flush(); !flushed) return flushed;
    const Outcome<bool> replaced = patience.retried([&]() -> Outcome<bool> {
      const Outcome<std::optional<FileStamp>> now = files.stampIfExists(target.path);
      if (!now) return now.error();
      if (now->value_or(FileStamp{}) != current.stamp && reread < kRereads) return false;
      if (Outcome<> placed = temporary.replace(target.path); !placed) return placed.error();
      return true;
    });
    if (!replaced) return replaced.error();
    if (*replaced) return {};
    Outcome<FileContents> again = readNow(files, target.path, patience);
    if (!again) return again.error();
    current = std::move(*again);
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

Outcome<> saveKeepingOneTextWhole(FileSystem& files, const std::u16string& path,
                                  const std::optional<FileContents>& read, const NewText& text) {
  BusyPatience patience(files);
  const Outcome<SaveTarget> target = files.findSaveTarget(path);
  if (!target) return naming(path, target.error());
  removeLeftovers(files, target->path);
  if (target->hasOtherNames) return changeInPlace(files, path, *target, text, patience);
  FileContents current = read.value_or(FileContents{});
  if (current.stamp != target->stamp) {
    Outcome<FileContents> now = readNow(files, target->path, patience);
    if (!now) return naming(path, now.error());
    current = std::move(*now);
  }
  const Outcome<> moved = moveIntoPlace(files, *target, std::move(current), text, patience);
  if (!moved) return naming(path, moved.error());
  return {};
}

Outcome<> saveKeepingOneTextWhole(FileSystem& files, const std::u16string& path, std::string_view bytes) {
  const FixedText text(bytes);
  return saveKeepingOneTextWhole(files, path, std::nullopt, text);
}

}  // namespace settings
