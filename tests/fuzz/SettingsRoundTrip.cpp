// For any bytes: load them as a settings file, write the text out in the
// file's encoding, load that again. Both loads must give the same sections
// and entries (their written forms are equal), and nothing may crash.
// And the same bytes as the record of a change in place, which any program
// of the user's may have written beside the file: only a whole record for
// the file that stands there, and for the text it holds, changes it, to
// exactly the record's text; anything else under the record's name stays.
#include "settings/disk/ChangeRecord.h"
#include "settings/text/IniDocument.h"
#include "settings/text/TextEncoding.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace {

using settings::Outcome;

const std::u16string kSettings = u"Tolvane.ini";
constexpr settings::FileStamp kTheFile{7, 42, 0, 0, 0};

// The settings file's folder in memory, and what the record changes in it.
class MemoryFolder final : public settings::Folder {
 public:
  std::map<std::u16string, std::string> files;

  std::u16string pathOf(const std::u16string& name) const override { return u"/fuzz/" + name; }
  Outcome<std::optional<settings::FileContents>> read(const std::u16string& name) override {
    const auto found = files.find(name);
    if (found == files.end()) return std::optional<settings::FileContents>();
    return std::optional<settings::FileContents>(settings::FileContents{found->second, kTheFile});
  }
  Outcome<std::optional<settings::FileStamp>> stamp(const std::u16string& name) override {
    if (!files.count(name)) return std::optional<settings::FileStamp>();
    return std::optional<settings::FileStamp>(stampOf(name));
  }
  Outcome<std::unique_ptr<settings::OpenFile>> openInPlace(const std::u16string& name) override {
    return std::unique_ptr<settings::OpenFile>(std::make_unique<File>(files.at(name)));
  }
  Outcome<std::unique_ptr<settings::TemporaryFile>> createTemporary(const std::u16string&, std::uint32_t) override {
    std::abort();
  }
  Outcome<std::optional<std::string>> readOwn(const std::u16string& name, std::uint64_t) override {
    const auto found = files.find(name);
    if (found == files.end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
  }
  Outcome<> removeOwn(const std::u16string& name) override {
    files.erase(name);
    return {};
  }
  std::vector<std::u16string> namesBeginningWith(std::u16string_view) override { return {}; }

 private:
  settings::FileStamp stampOf(const std::u16string& name) const {
    settings::FileStamp stamp = kTheFile;
    stamp.size = files.at(name).size();
    return stamp;
  }

  class File final : public settings::OpenFile {
   public:
    explicit File(std::string& bytes) : bytes_(bytes) {}
    Outcome<std::string> readAll() override { return bytes_; }
    Outcome<> writeAt(std::uint64_t offset, std::string_view bytes) override {
      if (bytes_.size() < offset + bytes.size()) bytes_.resize(offset + bytes.size());
      bytes_.replace(offset, bytes.size(), bytes);
      return {};
    }
    Outcome<> setLength(std::uint64_t length) override {
      bytes_.resize(length);
      return {};
    }
    Outcome<> flush() override { return {}; }
    Outcome<settings::FileStamp> stamp() override {
      settings::FileStamp stamp = kTheFile;
      stamp.size = bytes_.size();
      return stamp;
    }

   private:
    std::string& bytes_;
  };
};

class NoWaits final : public settings::FileSystem {
 public:
  Outcome<std::optional<settings::ReadPlace>> findToRead(const std::u16string&) override { std::abort(); }
  Outcome<settings::SaveTarget> findSaveTarget(const std::u16string&) override { std::abort(); }
  void pause(std::chrono::milliseconds) noexcept override {}
  std::chrono::milliseconds now() noexcept override { return {}; }
  std::uint32_t varyingNumber() noexcept override { return 0; }
};

void checkChangeRecord(std::string_view bytes) {
  const settings::ReadChangeRecord record = settings::readChangeRecord(bytes);
  // A whole record is exactly what the save would have written.
  if (record.proven && record.old && settings::changeRecordOf(record.file, *record.old, record.text) != bytes) {
    std::abort();
  }
  MemoryFolder folder;
  const std::string old = "[Auto]\r\nType=1\r\n";
  folder.files[kSettings] = old;
  folder.files[settings::changeRecordNameFor(kSettings)] = std::string(bytes);
  NoWaits files;
  settings::BusyPatience patience(files);
  // In memory nothing fails.
  if (!settings::finishInterruptedChange(folder, kSettings, patience)) std::abort();
  const bool applies = record.proven && record.file.sameFile(kTheFile) &&
                       (!record.old || (settings::leftByTheChange(old, *record.old, record.text)));
  if (folder.files.at(kSettings) != (applies ? std::string(record.text) : old)) std::abort();
  if (folder.files.count(settings::changeRecordNameFor(kSettings)) != (record.proven ? 0u : 1u)) std::abort();
}

std::u16string expectedReadBack(std::u16string value) {
  value = value.substr(0, value.find_first_of(std::u16string_view(u"\r\n\0", 3)));
  const auto blank = [](char16_t c) { return c <= u' '; };
  while (!value.empty() && blank(value.back())) value.pop_back();
  std::size_t start = 0;
  while (start < value.size() && blank(value[start])) ++start;
  return value.substr(start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const settings::DecodedText first = settings::decodeText(bytes);
  const std::u16string firstText = settings::IniDocument::parse(first.text).value().serialize();

  const std::string written = settings::encodeText(firstText, first.encoding);
  const settings::DecodedText second = settings::decodeText(written);
  const std::u16string secondText = settings::IniDocument::parse(second.text).value().serialize();
  if (firstText != secondText) std::abort();

  // Any value written reads back as one entry: cut at a line break or NUL,
  // and trimmed like every value read.
  const std::u16string value = second.text.substr(0, 64);
  settings::IniDocument changed = settings::IniDocument::parse(second.text).value();
  changed.set(u"Auto", u"Description", value);
  const settings::IniDocument reread = settings::IniDocument::parse(changed.serialize()).value();
  const std::u16string_view* readBack = reread.find(u"Auto", u"Description");
  if (readBack == nullptr || *readBack != expectedReadBack(value)) std::abort();

  checkChangeRecord(bytes);
  return 0;
}
