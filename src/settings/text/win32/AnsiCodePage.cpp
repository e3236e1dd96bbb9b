#include "settings/text/AnsiCodePage.h"

#include <windows.h>

namespace settings {
namespace {

int clampedSize(std::size_t size) {
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
}

}  // namespace

unsigned ansiCodePage() { return GetACP(); }

std::u16string ansiToUtf16(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int inSize = clampedSize(bytes.size());
  const int outSize = MultiByteToWideChar(CP_ACP, 0, bytes.data(), inSize, nullptr, 0);
  std::u16string text(static_cast<std::size_t>(outSize), u'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), inSize, reinterpret_cast<wchar_t*>(text.data()),
                      outSize);
  return text;
}

std::optional<std::string> utf16ToAnsiExact(std::u16string_view text) {
  if (text.empty()) return std::string{};
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int inSize = clampedSize(text.size());
  // A UTF-8 ANSI code page takes neither the flag nor the default-character
  // report; the round trip below still catches what it cannot hold.
  const bool utf8 = GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
  const int outSize =
      WideCharToMultiByte(CP_ACP, flags, wide, inSize, nullptr, 0, nullptr, usedDefaultOut);
  if (outSize <= 0 || usedDefault) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(outSize), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide, inSize, bytes.data(), outSize, nullptr, usedDefaultOut);
  if (usedDefault || ansiToUtf16(bytes) != text) return std::nullopt;
  return bytes;
}

}  // namespace settings
