#include "settings/SettingsFile.h"

#include "settings/disk/ChangeRecord.h"
#include "settings/text/IniInteger.h"
#include "settings/text/Room.h"
#include "settings/disk/SettingsError.h"
#include "settings/disk/WholeTextSave.h"

namespace settings {
namespace {

// A text decoded takes at most a code unit a byte.
bool haveRoomToDecode(std::string_view bytes) { return haveRoomFor({bytes.size() * sizeof(char16_t)}); }

}  // namespace

// The text to save, made from what the file holds when it is saved: the
// document read at the start when the file is still that, else the file as
// it is now with this object's writes made to it again. That document then
// stands for the file in this object; the one read at the start, and its
// bytes, are of no more use and go before the new one is made.
class SettingsFile::Rewritten final : public NewText {
 public:
  explicit Rewritten(SettingsFile& file) : file_(file) {}

  std::optional<std::string> from(std::string_view current) const override {
    if (file_.stillAsRead(current)) return saved(file_.document_, file_.encoding_);
    file_.forgetTheRead();
    if (!haveRoomToDecode(current)) return std::nullopt;
    DecodedText decoded = decodeText(current);
    std::optional<IniDocument> document = IniDocument::parse(std::move(decoded.text));
    if (!document) return std::nullopt;
    for (const Write& write : file_.writes_) document->set(write.section, write.key, write.value);
    file_.document_ = std::move(*document);
    file_.encoding_ = decoded.encoding;
    return saved(file_.document_, file_.encoding_);
  }

 private:
  // The text is made whole, then its bytes, each block asked room for
  // first at the size it takes; the text goes as the bytes are done.
  static std::optional<std::string> saved(const IniDocument& document, TextEncoding encoding) {
    if (!haveRoomFor({document.serializedLength() * sizeof(char16_t)})) return std::nullopt;
    const std::u16string text = document.serialize();
    if (!haveRoomFor({encodingRoom(text, encoding)})) return std::nullopt;
    return encodeText(text, encoding);
  }

  SettingsFile& file_;
};

bool SettingsFile::stillAsRead(std::string_view current) const {
  if (!documentIsTheRead_) return false;
  return current == (read_ ? std::string_view(read_->bytes) : std::string_view());
}

void SettingsFile::forgetTheRead() {
  documentIsTheRead_ = false;
  if (read_) std::string().swap(read_->bytes);
  document_ = IniDocument();
}

Outcome<SettingsFile> SettingsFile::open(std::u16string path, FileSystem& files) {
  BusyPatience patience(files);
  const Outcome<std::optional<ReadPlace>> place = files.findToRead(path);
  PASS_ON_FAILURE(place);
  if (!place->has_value()) return SettingsFile(files, std::move(path), std::nullopt, patience);
  Folder& folder = *(*place)->folder;
  const std::u16string& name = (*place)->name;
  PASS_ON_FAILURE(settings::finishInterruptedChange(folder, name, patience));
  Outcome<std::optional<FileContents>> read = patience.retried([&] { return folder.read(name); });
  // The user knows the file by the path, not by where its links lead.
  PASS_ON_FAILURE_AS(cannotOpen, path, read);
  if (!read->has_value()) return SettingsFile(files, std::move(path), std::nullopt, patience);
  if (!haveRoomToDecode((*read)->bytes)) return tooLargeToRead(path);
  DecodedText decoded = decodeText((*read)->bytes);
  std::optional<IniDocument> document = IniDocument::parse(std::move(decoded.text));
  if (!document) return tooLargeToRead(path);
  SettingsFile file(files, std::move(path), std::move(*read), patience);
  file.encoding_ = decoded.encoding;
  file.document_ = std::move(*document);
  return file;
}

Outcome<> SettingsFile::finishInterruptedChange(const std::u16string& path, FileSystem& files) {
  return settings::finishInterruptedChange(files, path);
}

SettingsFile::SettingsFile(FileSystem& files, std::u16string path, std::optional<FileContents> read,
                           BusyPatience patience)
    : files_(files), path_(std::move(path)), read_(std::move(read)), patience_(patience) {}

std::int32_t SettingsFile::readInteger(std::u16string_view section, std::u16string_view key,
                                       std::int32_t fallback) const {
  const std::u16string_view* value = document_.find(section, key);
  if (value == nullptr) return fallback;
  return parseIniInteger(*value).value_or(fallback);
}

std::u16string SettingsFile::readString(std::u16string_view section, std::u16string_view key,
                                        std::u16string_view fallback) const {
  const std::u16string_view* value = document_.find(section, key);
  return std::u16string(value == nullptr ? fallback : *value);
}

void SettingsFile::writeInteger(std::u16string_view section, std::u16string_view key,
                                std::int32_t value) {
  write(section, key, formatIniInteger(value));
}

void SettingsFile::writeString(std::u16string_view section, std::u16string_view key,
                               std::u16string_view value) {
  write(section, key, std::u16string(value));
}

void SettingsFile::write(std::u16string_view section, std::u16string_view key, std::u16string value) {
  document_.set(section, key, value);
  writes_.push_back(Write{std::u16string(section), std::u16string(key), std::move(value)});
}

Outcome<> SettingsFile::writeBack() {
  return saveKeepingOneTextWhole(files_, path_, read_, Rewritten(*this), patience_);
}

}  // namespace settings
