#pragma once
// A settings file held whole in memory: opened from its path, read and
// changed there, and written back only when asked. Releasing the object
// (its destructor) never writes.
#include "settings/disk/BusyPatience.h"
#include "settings/disk/FileSystem.h"
#include "settings/text/IniDocument.h"
#include "settings/text/TextEncoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

class SettingsFile {
 public:
  // A missing file is an empty one. A change in place that an earlier save
  // could not end is finished first. A file someone holds so that nobody may
  // read it is waited for as a save waits, with one patience from here to
  // the release, the save included. Fails when a file stands at the path
  // but cannot be read, is larger than kLargestSettingsFile, or holds more
  // than a document takes (kMostLines, kMostSections): too large, both.
  static Outcome<SettingsFile> open(std::u16string path, FileSystem& files = platformFileSystem());

  // Finishes, on its own, a change in place of the file at path that an
  // earlier save began and could not end (see ChangeRecord.h); with none,
  // this costs one failed open. open does the same first.
  static Outcome<> finishInterruptedChange(const std::u16string& path, FileSystem& files = platformFileSystem());

  std::int32_t readInteger(std::u16string_view section, std::u16string_view key,
                           std::int32_t fallback) const;
  std::u16string readString(std::u16string_view section, std::u16string_view key,
                            std::u16string_view fallback) const;
  void writeInteger(std::u16string_view section, std::u16string_view key, std::int32_t value);
  void writeString(std::u16string_view section, std::u16string_view key,
                   std::u16string_view value);

  // Writes the whole text to the file on disk, in the encoding it was read
  // in, by saveKeepingOneTextWhole, and answers as it does. Where another
  // program changed the file since it was opened here, the values written
  // here go into the text as that program left it, which this object then
  // stands for (what it read at first is let go before that text is made).
  Outcome<> writeBack();

 private:
  SettingsFile(FileSystem& files, std::u16string path, std::optional<FileContents> read, BusyPatience patience);

  struct Write {
    std::u16string section;
    std::u16string key;
    std::u16string value;
  };
  class Rewritten;

  void write(std::u16string_view section, std::u16string_view key, std::u16string value);
  // Whether the bytes are the ones read at the start, which the document
  // still stands for.
  bool stillAsRead(std::string_view current) const;
  // The file is another now: the bytes read at the start, and the document
  // made of them, are let go.
  void forgetTheRead();

  FileSystem& files_;
  std::u16string path_;
  std::optional<FileContents> read_;
  TextEncoding encoding_ = TextEncoding::Ansi;
  IniDocument document_;
  // The document is the text read at the start (with this object's
  // writes), not a later one's.
  bool documentIsTheRead_ = true;
  std::vector<Write> writes_;
  BusyPatience patience_;
};

}  // namespace settings
