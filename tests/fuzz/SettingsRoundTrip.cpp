// For any bytes: load them as a settings file, write the text out in the
// file's encoding, load that again. Both loads must give the same sections
// and entries (their written forms are equal), and nothing may crash.
#include "settings/IniDocument.h"
#include "settings/TextEncoding.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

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
  const std::u16string firstText = settings::IniDocument::parse(first.text).serialize();

  const std::string written = settings::encodeText(firstText, first.encoding);
  const settings::DecodedText second = settings::decodeText(written);
  const std::u16string secondText = settings::IniDocument::parse(second.text).serialize();
  if (firstText != secondText) std::abort();

  // Any value written reads back as one entry: cut at a line break or NUL,
  // and trimmed like every value read.
  const std::u16string value = second.text.substr(0, 64);
  settings::IniDocument changed = settings::IniDocument::parse(second.text);
  changed.set(u"Auto", u"Description", value);
  const settings::IniDocument reread = settings::IniDocument::parse(changed.serialize());
  const std::u16string_view* readBack = reread.find(u"Auto", u"Description");
  if (readBack == nullptr || *readBack != expectedReadBack(value)) std::abort();
  return 0;
}
