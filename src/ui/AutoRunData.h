#pragma once
// The auto-run data: the kind and the description saved by the window's
// Save button and loaded by an unattended start, in section "Auto" of
// Tolvane.ini in the program's data folder. Portable: the settings engine
// does the reading and writing.
#include "restore/KindTable.h"
#include "settings/SettingsFile.h"

#include <string>
#include <string_view>

namespace ui {

// The settings file's path in a data folder that ends with its separator.
std::u16string SettingsPathIn(std::u16string_view dataFolder);

// Open on one settings file for as long as a handler needs it: loaded whole
// when opened (so a save keeps every other section), written only by
// writeBack, released by the destructor on every path.
class AutoRunFile {
 public:
  static settings::Outcome<AutoRunFile> open(std::u16string path,
                                             settings::FileSystem& files = settings::platformFileSystem());

  // Each answers the saved value, or the window's current one when the file
  // has none (or, for the kind, no integer).
  restore::RestorePointKind readKind(restore::RestorePointKind current) const;
  std::u16string readDescription(std::u16string_view current) const;

  void writeKind(restore::RestorePointKind kind);
  void writeDescription(std::u16string_view description);
  // Writes the file so that its old text or its new one stands whole on
  // disk at every moment. A failure's message says what the file then
  // holds (see settings::saveKeepingOneTextWhole).
  settings::Outcome<> writeBack();

 private:
  explicit AutoRunFile(settings::SettingsFile file) : file_(std::move(file)) {}

  settings::SettingsFile file_;
};

// The Save button's work: the file opened (loaded whole), the kind and the
// description written, the file updated, and released on every path.
settings::Outcome<> SaveAutoRunData(const std::u16string& path, restore::RestorePointKind kind,
                                    std::u16string_view description,
                                    settings::FileSystem& files = settings::platformFileSystem());

}  // namespace ui
