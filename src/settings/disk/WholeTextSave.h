#pragma once
// Saving the settings file so that nothing spoils it: a failure at any
// step, a kill at any instant, another program's change made meanwhile.
#include "settings/disk/BusyPatience.h"
#include "settings/disk/FileSystem.h"

#include <optional>
#include <string>
#include <string_view>

namespace settings {

// What a save writes, made from what the file holds at the moment the save
// writes it, so that what another program wrote since it was read stays:
// its sections and entries, as the document keeps them (IniDocument.h:
// comments and empty lines do not).
class NewText {
 public:
  // current: the file's bytes (empty when there is no file). Nothing when
  // they hold more than the text can be made from: too large.
  virtual std::optional<std::string> from(std::string_view current) const = 0;

 protected:
  ~NewText() = default;
};

// Saves the file at path so that at every moment, under each of its names,
// one text stands whole, the old or the new, and what the user made of the
// file stays: a link stays a link and its target takes the text; every name
// of a file with several sees the new text; the attributes are kept.
//
// read: what the file held when the save's text was made; the text is made
// again from the file whenever it no longer is what was read.
//
// Every step is made in the target's folder, opened and checked once. The
// new text is written to a temporary file there, which vanishes unless it
// takes the target's place in one step; or, for a file with several names,
// into the file in place, after a record of the change (ChangeRecord.h)
// stands beside it and the file was made long enough. Meanwhile a reader
// of such a file may see a mixture of the two texts; the record makes it
// whole if the change is cut short. Temporary files an earlier save left
// beside the target are removed. A step refused because someone has the
// file open is tried again while the patience lasts (about two seconds for
// the whole read and save).
//
// A failure answers a SettingsError naming path (never a file of the
// save's) and the cause. The file then holds its old text whole and nothing
// the save made is left, with one exception: when a change in place failed
// after it had begun, the old text is written back, and a copy of the new
// text stays beside the file; the message says whether the old text is back
// and where the new one is. Where the old text could not be written back,
// the record stays too, and the next read finishes the change.
Outcome<> saveKeepingOneTextWhole(FileSystem& files, const std::u16string& path,
                                  const std::optional<FileContents>& read, const NewText& text,
                                  BusyPatience& patience);

// The same for a text that does not depend on what the file holds.
Outcome<> saveKeepingOneTextWhole(FileSystem& files, const std::u16string& path, std::string_view bytes);

}  // namespace settings
