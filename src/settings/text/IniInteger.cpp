#include "settings/text/IniInteger.h"

namespace settings {
namespace {

int hexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Digits of the given base to the end of the text, or nothing.
std::optional<std::uint64_t> parseDigits(std::u16string_view digits, unsigned base,
                                         std::uint64_t limit) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char16_t c : digits) {
    const int digit = hexDigit(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= base) return std::nullopt;
    value = value * base + static_cast<unsigned>(digit);
    if (value > limit) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::int32_t> parseIniInteger(std::u16string_view text) {
  std::u16string rewritten;
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    rewritten = u"$";
    rewritten += text.substr(2);
    text = rewritten;
  }
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  std::size_t prefix = 0;
  if (!text.empty() && (text[0] == u'$' || text[0] == u'x' || text[0] == u'X')) {
    prefix = 1;
  } else if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    prefix = 2;
  }
  if (prefix > 0) {
    const auto value = parseDigits(text.substr(prefix), 16, 0xFFFFFFFFu);
    if (!value) return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(*value);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
  }
  const std::uint64_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
  const auto value = parseDigits(text, 10, limit);
  if (!value) return std::nullopt;
  const auto bits = static_cast<std::uint32_t>(*value);
  return static_cast<std::int32_t>(negative ? 0u - bits : bits);
}

std::u16string formatIniInteger(std::int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace settings
