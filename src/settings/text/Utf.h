#pragma once
// UTF-8 <-> UTF-16 conversions for the settings file. UTF-16 text is kept as
// raw code units, so a lone surrogate read from a UTF-16 file survives a save.
#include <cstddef>
#include <string>
#include <string_view>

namespace settings {

// Strict UTF-8 (no overlong forms, no encoded surrogates, nothing past
// U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// Malformed sequences become U+FFFD, one per offending byte.
std::u16string utf8ToUtf16(std::string_view bytes);

// A lone surrogate has no UTF-8 form and becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);
// The same bytes appended where bytes end, and how many they are: a text
// and its mark in one block, taken at its exact size.
void appendUtf8(std::string& bytes, std::u16string_view text);
std::size_t utf8LengthOf(std::u16string_view text);

// UTF-16 code units as bytes in either order, and back (an odd last byte is dropped).
std::string utf16ToBytes(std::u16string_view text, bool bigEndian);
void appendUtf16Bytes(std::string& bytes, std::u16string_view text, bool bigEndian);
std::u16string bytesToUtf16(std::string_view bytes, bool bigEndian);

}  // namespace settings
