#include "settings/SettingsFile.h"

#include "settings/IniInteger.h"

namespace settings {

SettingsFile::SettingsFile(std::u16string path, FileSystem& files)
    : files_(files), path_(std::move(path)) {
  if (const std::optional<std::string> bytes = files_.readIfExists(path_)) {
    DecodedText decoded = decodeText(*bytes);
    encoding_ = decoded.encoding;
    document_ = IniDocument::parse(std::move(decoded.text));
  }
}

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
  document_.set(section, key, formatIniInteger(value));
}

void SettingsFile::writeString(std::u16string_view section, std::u16string_view key,
                               std::u16string_view value) {
  document_.set(section, key, value);
}

void SettingsFile::updateFile() {
  saveKeepingOneTextWhole(files_, path_, encodeText(document_.serialize(), encoding_));
}

}  // namespace settings
