#include "settings/disk/WholeTextSave.h"

#include "settings/disk/ChangeRecord.h"
#include "settings/disk/SettingsError.h"
#include "settings/disk/TemporaryNames.h"

#include <algorithm>
#include <cstdint>

namespace settings {
namespace {

// A file another program keeps writing to is read again this often; the
// save then puts its text in place from the last read.
constexpr int kRereads = 8;

// What a save killed at the one moment its temporary file had no way to
// vanish left, or a copy kept for the user that the new save makes stale:
// names of exactly the save's own form, never any other, and never a link.
void removeLeftovers(Folder& folder, const std::u16string& name) {
  for (const std::u16string& candidate : folder.namesBeginningWith(name + u".")) {
    // One that will not go now is tried again by the next save.
    if (isTemporaryNameFor(candidate, name)) folder.removeOwn(candidate).ignore();
  }
}

// Puts the old bytes back after a change in place failed; false when that
// fails too, and why is of no account: the caller gives the failure that
// began it, and says the change could not be undone.
bool putOldTextBack(OpenFile& file, std::string_view old, bool begun) {
  if (begun && !file.writeAt(0, old).hasValueIgnoringError()) return false;
  return file.setLength(old.size()).hasValueIgnoringError() && file.flush().hasValueIgnoringError();
}

// The new text, for the user to take, where a change in place could not be
// made; its path, or nothing when not even that could be written.
std::u16string keptCopy(FileSystem& files, const SaveTarget& target, std::string_view bytes) {
  // Under one name drawn at random: the names of the file it is written in
  // first are the only ones tried.
  const std::u16string copy = temporaryNameFor(files, target.name);
  // Why no copy could be written is of no account: the box then says none
  // was kept.
  if (!writeNewFile(files, *target.folder, copy, {bytes}).hasValueIgnoringError()) return {};
  return target.folder->pathOf(copy);
}

// For a file with several names. Nobody else writes to it while it is open
// here, so the text is made from what it holds now. The record of the change
// stands beside it before a byte changes; the file is then lengthened first,
// so a full disk fails while the old bytes are all there; only then is the
// new text written over the old. Every error names path (the user knows the
// settings file, not the temporary one beside it).
Outcome<> changeInPlace(FileSystem& files, const std::u16string& path, const SaveTarget& target,
                        const NewText& text, BusyPatience& patience) {
  Folder& folder = *target.folder;
  const Outcome<std::unique_ptr<OpenFile>> opened =
      patience.retried([&] { return folder.openInPlace(target.name); });
  PASS_ON_FAILURE_AS(cannotWrite, path, opened);
  OpenFile& file = **opened;
  const Outcome<std::string> read = file.readAll();
  PASS_ON_FAILURE_AS(cannotWrite, path, read);
  const std::string_view old = *read;
  const std::optional<std::string> made = text.from(old);
  if (!made || made->size() > kLargestSettingsFile) return tooLargeToSave(path);
  const std::string& bytes = *made;
  const Outcome<FileStamp> stamp = file.stamp();
  PASS_ON_FAILURE_AS(cannotWrite, path, stamp);
  ChangeRecord record(files, folder, target.name, patience);
  const Outcome<> recorded = record.write(*stamp, old, bytes);
  // Whatever stands there (the user's, or a record of ours whose change
  // could not be finished) stays, and the user is told what is in the way.
  if (!recorded.has_value() && recorded.error().nameTaken()) {
    return recordNameTaken(path, folder.pathOf(changeRecordNameFor(target.name)));
  }
  PASS_ON_FAILURE_AS(cannotWrite, path, recorded);
  bool begun = false;
  const Outcome<> changed = [&]() -> Outcome<> {
    const std::string_view all(bytes);
    if (bytes.size() > old.size()) PASS_ON_FAILURE(file.writeAt(old.size(), all.substr(old.size())));
    begun = true;
    PASS_ON_FAILURE(file.writeAt(0, all.substr(0, std::min(bytes.size(), old.size()))));
    PASS_ON_FAILURE(file.setLength(bytes.size()));
    return file.flush();
  }();
  if (changed.has_value()) return {};
  const bool oldTextBack = putOldTextBack(file, old, begun);
  // The file is neither text now: the record makes it the new one later.
  if (!oldTextBack) record.keep();
  if (oldTextBack && !begun) PASS_ON_FAILURE_AS(cannotWrite, path, changed);
  return cannotWriteInPlace(path, changed.error(), oldTextBack, keptCopy(files, target, bytes));
}

Outcome<FileContents> readNow(Folder& folder, const std::u16string& name, BusyPatience& patience) {
  Outcome<std::optional<FileContents>> read = patience.retried([&] { return folder.read(name); });
  PASS_ON_FAILURE(read);
  return std::move(*read).value_or(FileContents{});
}

// The text is made from the file as it was read; before it takes the file's
// place, the file must still be that one, else it is read and made again.
// first: the file as the save found it; a file read again is held here.
Outcome<> moveIntoPlace(FileSystem& files, const SaveTarget& target, const FileContents& first,
                        const NewText& text, BusyPatience& patience) {
  Folder& folder = *target.folder;
  std::optional<FileContents> again;
  for (int reread = 0;; ++reread) {
    const FileContents& current = again ? *again : first;
    Outcome<std::unique_ptr<TemporaryFile>> made =
        createTemporaryFor(files, folder, target.name, target.keptAttributes);
    PASS_ON_FAILURE(made);
    TemporaryFile& temporary = **made;
    const std::optional<std::string> bytes = text.from(current.bytes);
    // A file no later read would take: the old one stays.
    if (!bytes || bytes->size() > kLargestSettingsFile) return tooLargeToSave(target.folder->pathOf(target.name));
    PASS_ON_FAILURE(temporary.writeAt(0, *bytes));
    PASS_ON_FAILURE(temporary.flush());
    const Outcome<Placed> placed = patience.retried([&]() -> Outcome<Placed> {
      const Outcome<std::optional<FileStamp>> now = folder.stamp(target.name);
      PASS_ON_FAILURE(now);
      if (now->value_or(FileStamp{}) != current.stamp && reread < kRereads) return Placed::NotThere;
      return temporary.replace(target.name, *now);
    });
    PASS_ON_FAILURE(placed);
    if (*placed == Placed::Done) return {};
    Outcome<FileContents> now = readNow(folder, target.name, patience);
    PASS_ON_FAILURE(now);
    again = std::move(*now);
  }
}

class FixedText final : public NewText {
 public:
  explicit FixedText(std::string_view bytes) : bytes_(bytes) {}
  std::optional<std::string> from(std::string_view) const override { return std::string(bytes_); }

 private:
  std::string_view bytes_;
};

}  // namespace

Outcome<> saveKeepingOneTextWhole(FileSystem& files, const std::u16string& path,
                                  const std::optional<FileContents>& read, const NewText& text,
                                  BusyPatience& patience) {
  const Outcome<SaveTarget> target = files.findSaveTarget(path);
  PASS_ON_FAILURE_AS(cannotWrite, path, target);
  removeLeftovers(*target->folder, target->name);
  if (target->hasOtherNames) return changeInPlace(files, path, *target, text, patience);
  // What was read is used as it is (a large file is not copied), unless
  // the file is another now.
  const FileContents nothing;
  const FileContents* current = read ? &*read : &nothing;
  std::optional<FileContents> now;
  if (current->stamp != target->stamp) {
    Outcome<FileContents> reread = readNow(*target->folder, target->name, patience);
    PASS_ON_FAILURE_AS(cannotWrite, path, reread);
    now = std::move(*reread);
    current = &*now;
  }
  PASS_ON_FAILURE_AS(cannotWrite, path, moveIntoPlace(files, *target, *current, text, patience));
  return {};
}

Outcome<> saveKeepingOneTextWhole(FileSystem& files, const std::u16string& path, std::string_view bytes) {
  const FixedText text(bytes);
  BusyPatience patience(files);
  return saveKeepingOneTextWhole(files, path, std::nullopt, text, patience);
}

}  // namespace settings
