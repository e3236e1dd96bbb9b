#pragma once
// Windows' wide text and the portable core's UTF-16 text are the same code
// units; these move between the two types (the only place they do).
#include <windows.h>

#include <string>
#include <string_view>

namespace Kelmor {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline std::u16string ToUtf16(std::wstring_view text) { return {text.begin(), text.end()}; }
inline std::wstring ToWide(std::u16string_view text) { return {text.begin(), text.end()}; }
// The same text where a call takes a wide string's pointer, without a copy.
inline const wchar_t* WideText(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

inline std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace Kelmor
