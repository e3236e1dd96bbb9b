#include "settings/disk/TemporaryNames.h"

#include <algorithm>

namespace settings {
namespace {

constexpr std::u16string_view kTemporaryEnd = u".tmp";
constexpr std::size_t kHexDigits = 8;

std::u16string hexDigits(std::uint32_t value) {
  std::u16string digits(kHexDigits, u'0');
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, value >>= 4) {
    *it = u"0123456789abcdef"[value & 0xF];
  }
  return digits;
}

}  // namespace

std::u16string temporaryNameFor(FileSystem& files, const std::u16string& name) {
  return name + u"." + hexDigits(files.varyingNumber()) + std::u16string(kTemporaryEnd);
}

bool isTemporaryNameFor(std::u16string_view candidate, std::u16string_view name) {
  if (candidate.size() != name.size() + 1 + kHexDigits + kTemporaryEnd.size()) return false;
  if (candidate.substr(0, name.size()) != name || candidate[name.size()] != u'.') return false;
  const std::u16string_view digits = candidate.substr(name.size() + 1, kHexDigits);
  return std::all_of(digits.begin(), digits.end(),
                     [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }) &&
         candidate.substr(name.size() + 1 + kHexDigits) == kTemporaryEnd;
}

Outcome<std::unique_ptr<TemporaryFile>> createTemporaryFor(FileSystem& files, Folder& folder,
                                                          const std::u16string& name, std::uint32_t attributes) {
  for (int attempt = 1;; ++attempt) {
    Outcome<std::unique_ptr<TemporaryFile>> made = folder.createTemporary(temporaryNameFor(files, name), attributes);
    if (made.has_value() || !made.error().nameTaken() || attempt == kTemporaryNameAttempts) return made;
  }
}

Outcome<> writeNewFile(FileSystem& files, Folder& folder, const std::u16string& name,
                       std::initializer_list<std::string_view> parts) {
  Outcome<std::unique_ptr<TemporaryFile>> made = createTemporaryFor(files, folder, name, 0);
  PASS_ON_FAILURE(made);
  TemporaryFile& file = **made;
  std::uint64_t offset = 0;
  for (const std::string_view part : parts) {
    PASS_ON_FAILURE(file.writeAt(offset, part));
    offset += part.size();
  }
  PASS_ON_FAILURE(file.flush());
  return file.takeName(name);
}

}  // namespace settings
