#pragma once
// How a settings file's bytes become text and back. A file is written back in
// the form it was read in, so a user's editor finds it as it left it.
#include <cstddef>
#include <string>
#include <string_view>

namespace settings {

enum class TextEncoding {
  Ansi,        // no mark, the system's ANSI code page
  Utf8,        // no mark, but valid UTF-8 with non-ASCII bytes (as Notepad saves)
  Utf8Bom,
  Utf16LeBom,
  Utf16BeBom,
};

struct DecodedText {
  std::u16string text;  // ends before the first NUL
  TextEncoding encoding;
};

DecodedText decodeText(std::string_view bytes);

// Ansi falls back to UTF-8 with its mark when the code page cannot hold every
// character, or when its bytes would be taken for UTF-8 on reading, so no
// text is silently replaced or read back as another. Where the ANSI code
// page is UTF-8 itself, Ansi is plain UTF-8 without a mark: read back, it is
// the same text either way. The code page is the system's unless given.
std::string encodeText(std::u16string_view text, TextEncoding encoding);
std::string encodeText(std::u16string_view text, TextEncoding encoding, unsigned ansiCodePage);

// The most memory encodeText takes for the text at once, in bytes: what a
// save asks room for before it encodes.
std::size_t encodingRoom(std::u16string_view text, TextEncoding encoding);

}  // namespace settings
