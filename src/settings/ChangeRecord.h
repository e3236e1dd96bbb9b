#pragma once
// The record a change in place leaves beside the settings file before its
// first byte changes: the new text whole, the file it is meant for, and a
// check of both, so that a change cut short (the process killed, the power
// gone) is finished from it later and the file never stays a mixture of the
// old text and the new one.
#include "settings/FileSystem.h"

#include <string>
#include <string_view>

namespace settings {

// Beside the settings file, under a name nobody else would give a file.
std::u16string changeRecordPathFor(const std::u16string& path);

// The bytes of a record of text meant for the file of that stamp (its
// identity counts, not its size or time).
std::string changeRecordOf(const FileStamp& file, std::string_view text);

struct ReadChangeRecord {
  enum class State {
    NotOurs,   // another program's file: never touched
    Unproven,  // ours, cut short while it was written: the file is untouched
    Proven,    // whole: its text is what the file must hold
  };
  State state = State::NotOurs;
  FileStamp file;         // identity only; when proven
  std::string_view text;  // within the bytes read; when proven
};

// Reads a record from bytes anyone may have written: never trusts a length
// or a field it has not checked.
ReadChangeRecord readChangeRecord(std::string_view bytes);

// The record of one change, beside the file it is for. Once written, it is
// removed again when the owner goes, unless kept for the next start to
// finish the change.
class ChangeRecord {
 public:
  ChangeRecord(FileSystem& files, const std::u16string& path);
  ~ChangeRecord();
  ChangeRecord(const ChangeRecord&) = delete;
  ChangeRecord& operator=(const ChangeRecord&) = delete;

  // Writes and flushes the record of text meant for the file of that stamp.
  // The error has nameTaken() when a file of the record's name is there,
  // which stays untouched.
  Outcome<> write(const FileStamp& file, std::string_view text);
  void keep() { kept_ = true; }

 private:
  FileSystem& files_;
  std::u16string recordPath_;
  bool written_ = false;
  bool kept_ = false;
};

// Finishes, from its record, a change in place of the file at path that a
// save began and did not end, and removes the record; removes a record of
// ours that does not prove itself, or that is meant for another file than
// the one at path now, and changes nothing then. With no record, this costs
// one failed open. Fails when the change cannot be finished; the record
// then stays.
Outcome<> finishInterruptedChange(FileSystem& files, const std::u16string& path);

}  // namespace settings
