#pragma once
// The system's ANSI code page. On Windows it is the real one (CP_ACP); on
// other hosts CP932 stands in, since the program's users are Japanese.
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// Windows' number for UTF-8 as the ANSI code page (the "Beta: use Unicode
// UTF-8 for worldwide language support" setting).
inline constexpr unsigned kUtf8CodePage = 65001;

// The number of the code page ansiToUtf16 and utf16ToAnsiExact use.
unsigned ansiCodePage();

std::u16string ansiToUtf16(std::string_view bytes);

// The bytes only when every character survives the trip there and back;
// otherwise nothing, so the caller can pick a lossless encoding instead of
// letting a default character or a look-alike replace text.
std::optional<std::string> utf16ToAnsiExact(std::u16string_view text);

}  // namespace settings
