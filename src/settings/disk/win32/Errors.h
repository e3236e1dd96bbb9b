#pragma once
// The file layer's errors on Windows: the system's own words for a code,
// and which refusals the save acts on.
#include "settings/disk/SettingsError.h"

#include <windows.h>

#include <string>

namespace settings {

inline const wchar_t* wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline std::u16string fromWide(std::wstring_view text) { return {text.begin(), text.end()}; }
inline std::wstring toWide(std::u16string_view text) { return {text.begin(), text.end()}; }

// The system's own words for an error code, without the trailing line break.
std::u16string causeOf(DWORD error);

// Someone else has the file open (busy), or a file of the name is there.
// Moving a file over one that is open is refused as access denied, even
// when the other side shares everything.
SettingsError::Refusal refusalOf(DWORD error);

SettingsError writingError(const std::u16string& path, DWORD error = GetLastError());

// Reading is refused as busy only by a sharing or lock violation: access
// denied means what it says there.
SettingsError readingError(const std::u16string& path, DWORD error = GetLastError());

// The user could not do this without elevation: refused as the system
// refuses it, and not as a busy file, which would be waited for.
SettingsError refusedToTheUser(const std::u16string& path);

}  // namespace settings
