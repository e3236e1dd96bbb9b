#include "settings/text/TextEncoding.h"

#include "settings/text/AnsiCodePage.h"
#include "settings/text/Utf.h"

#include <algorithm>
#include <optional>

namespace settings {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

bool hasNonAscii(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
}

// How an unmarked file is told from ANSI on reading.
bool takenForUtf8(std::string_view bytes) { return hasNonAscii(bytes) && isValidUtf8(bytes); }

std::u16string untilNul(std::u16string text) {
  const auto nul = text.find(u'\0');
  if (nul != std::u16string::npos) text.resize(nul);
  return text;
}

DecodedText decodeWhole(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) {
    return {utf8ToUtf16(bytes.substr(kUtf8Mark.size())), TextEncoding::Utf8Bom};
  }
  if (bytes.starts_with(kUtf16LeMark)) {
    return {bytesToUtf16(bytes.substr(kUtf16LeMark.size()), false), TextEncoding::Utf16LeBom};
  }
  if (bytes.starts_with(kUtf16BeMark)) {
    return {bytesToUtf16(bytes.substr(kUtf16BeMark.size()), true), TextEncoding::Utf16BeBom};
  }
  if (takenForUtf8(bytes)) {
    return {utf8ToUtf16(bytes), TextEncoding::Utf8};
  }
  return {ansiToUtf16(bytes), TextEncoding::Ansi};
}

// The text in the ANSI code page, only where every character survives the
// trip there and back: made a piece at a time, so that a large text is
// never held a second time whole, in either form, to check the trip.
std::optional<std::string> inAnsiExactly(std::u16string_view text) {
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  std::string bytes;
  bytes.reserve(text.size());
  while (!text.empty()) {
    std::size_t size = std::min(text.size(), kPiece);
    // A surrogate pair stays in one piece.
    if (size < text.size() && text[size - 1] >= 0xD800 && text[size - 1] <= 0xDBFF) --size;
    const std::optional<std::string> piece = utf16ToAnsiExact(text.substr(0, size));
    if (!piece) return std::nullopt;
    bytes += *piece;
    text.remove_prefix(size);
  }
  return bytes;
}

}  // namespace

DecodedText decodeText(std::string_view bytes) {
  DecodedText decoded = decodeWhole(bytes);
  decoded.text = untilNul(std::move(decoded.text));
  return decoded;
}

std::string encodeText(std::u16string_view text, TextEncoding encoding) {
  return encodeText(text, encoding, ansiCodePage());
}

namespace {

// The text in UTF-8 after the mark (which may be empty), in one block of
// its exact size.
std::string marked(std::string_view mark, std::u16string_view text) {
  std::string bytes;
  bytes.reserve(mark.size() + utf8LengthOf(text));
  bytes += mark;
  appendUtf8(bytes, text);
  return bytes;
}

std::string markedUtf16(std::string_view mark, std::u16string_view text, bool bigEndian) {
  std::string bytes;
  bytes.reserve(mark.size() + 2 * text.size());
  bytes += mark;
  appendUtf16Bytes(bytes, text, bigEndian);
  return bytes;
}

bool isAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

std::string encodeText(std::u16string_view text, TextEncoding encoding, unsigned codePage) {
  switch (encoding) {
    case TextEncoding::Ansi:
      if (codePage == kUtf8CodePage) return marked({}, text);
      // ANSI bytes that happen to form UTF-8 would be read back as UTF-8,
      // as another text: those go out as marked UTF-8 too.
      if (std::optional<std::string> ansi = inAnsiExactly(text)) {
        if (!takenForUtf8(*ansi)) return *std::move(ansi);
      }
      return marked(kUtf8Mark, text);
    case TextEncoding::Utf8:
      return marked({}, text);
    case TextEncoding::Utf8Bom:
      return marked(kUtf8Mark, text);
    case TextEncoding::Utf16LeBom:
      return markedUtf16(kUtf16LeMark, text, false);
    case TextEncoding::Utf16BeBom:
      return markedUtf16(kUtf16BeMark, text, true);
  }
  return {};
}

std::size_t encodingRoom(std::u16string_view text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Ansi: {
      // Plain ASCII is a byte a character in every ANSI code page. Other
      // text may take two bytes a character, past the block first taken
      // for a byte each: that block and the one of twice its size live
      // together for a moment. The marked UTF-8 that may follow is made
      // once those are gone.
      const std::size_t ansi = isAscii(text) ? text.size() : 3 * text.size();
      return std::max(ansi, kUtf8Mark.size() + utf8LengthOf(text));
    }
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
      return kUtf8Mark.size() + utf8LengthOf(text);
    case TextEncoding::Utf16LeBom:
    case TextEncoding::Utf16BeBom:
      return kUtf16LeMark.size() + 2 * text.size();
  }
  return 0;
}

}  // namespace settings
