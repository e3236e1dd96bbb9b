#pragma once
// The record a change in place leaves beside the settings file before its
// first byte changes: the old text and the new one whole, the file they
// are meant for, and a check of all that, so that a change cut short (the
// process killed, the power gone) is finished from it later and the file
// never stays a mixture of the old text and the new one.
//
// The record is written whole under a temporary name, which vanishes with
// the process, and only then given its own name: a file under the record's
// name that does not prove itself is never a torn record of ours, and is
// left as it is. And a record finishes only its own change: it writes its
// new text only over its old text, or over a mixture this save's order of
// writing can leave, never over what someone wrote since.
#include "settings/disk/BusyPatience.h"
#include "settings/disk/FileSystem.h"

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// Beside the settings file, under a name nobody else would give a file.
std::u16string changeRecordNameFor(const std::u16string& name);

// The bytes of a record of the change from old to text, meant for the file
// of that stamp (its identity counts, not its size or time): its head, then
// the two texts.
std::string changeRecordHeadOf(const FileStamp& file, std::string_view old, std::string_view text);
std::string changeRecordOf(const FileStamp& file, std::string_view old, std::string_view text);

// The largest record the layer reads: two texts of the largest file.
inline constexpr std::uint64_t kLargestChangeRecord = 2 * kLargestSettingsFile + 4096;

struct ReadChangeRecord {
  // Whole and ours. Anything else is another program's file, never touched.
  bool proven = false;
  FileStamp file;  // identity only
  // The text the file held before the change; nothing in a record of the
  // first layout (version 1.1.5), which did not keep it.
  std::optional<std::string_view> old;
  std::string_view text;  // what the file must hold
};

// Reads a record from bytes anyone may have written: never trusts a length
// or a field it has not checked. The texts lie within the bytes.
ReadChangeRecord readChangeRecord(std::string_view bytes);

// Whether the file's bytes are what a change from old to text, written as
// a change in place writes it (the new text's part past the old one first,
// then the new text over the old from the start, then the length), can
// have left at any moment before it ended: the old text, or the new text.
bool leftByTheChange(std::string_view current, std::string_view old, std::string_view text);

// The record of one change, beside the file it is for, in the folder the
// save opened. Once written, it is removed again when the owner goes
// (retried while the patience lasts), unless kept for the next start to
// finish the change.
class ChangeRecord {
 public:
  ChangeRecord(FileSystem& files, Folder& folder, const std::u16string& name, BusyPatience& patience);
  ~ChangeRecord();
  ChangeRecord(const ChangeRecord&) = delete;
  ChangeRecord& operator=(const ChangeRecord&) = delete;

  // Writes and flushes the record of the change from old to text of the
  // file of that stamp, and gives it its name. The error has nameTaken()
  // when a file of the record's name is there, which stays untouched.
  Outcome<> write(const FileStamp& file, std::string_view old, std::string_view text);
  void keep() { kept_ = true; }

 private:
  FileSystem& files_;
  Folder& folder_;
  std::u16string recordName_;
  BusyPatience& patience_;
  bool written_ = false;
  bool kept_ = false;
};

// Finishes, from its record, a change in place of the file of that name in
// the folder that a save began and did not end, and removes the record.
// Removes a record of ours that is meant for another file, or whose change
// someone else's writing has overtaken, and changes nothing then. With no
// record, this costs one failed open. Fails when the change cannot be
// finished; the record then stays.
Outcome<> finishInterruptedChange(Folder& folder, const std::u16string& name, BusyPatience& patience);

// The same for the settings file at path, in an operation of its own: the
// folder found, opened and checked for it alone.
Outcome<> finishInterruptedChange(FileSystem& files, const std::u16string& path);

}  // namespace settings
