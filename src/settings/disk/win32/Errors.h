#pragma once
// The file layer's errors on Windows: the system's own words for a code,
// and which refusals the save acts on.
#include "settings/disk/Outcome.h"
#include "settings/disk/SettingsError.h"
#include "support/win32/NtFiles.h"

#include <windows.h>

#include <string>

namespace settings {

// The system's own words for an error code, without the trailing line break.
std::u16string causeOf(DWORD error);

// Someone else has the file open (busy), or a file of the name is there.
// Moving a file over one that is open is refused as access denied, even
// when the other side shares everything.
SettingsError::Refusal refusalOf(DWORD error);

// Nothing of that name is there, or a folder on the way is missing.
bool isMissing(DWORD error);

// The one wording of a Windows error code, for each kind of step; the code
// is taken by the caller, at the call that failed (GetLastError() right
// after it, or the code a call answers).
SettingsError writingError(const std::u16string& path, DWORD error);
// Reading is refused as busy only by a sharing or lock violation, or a step
// cancelled after waiting the whole patience: access denied means what it
// says there.
SettingsError readingError(const std::u16string& path, DWORD error);
SettingsError creatingError(const std::u16string& path, DWORD error);

// What the support layer's calls answer (Windows' error code, ERROR_SUCCESS
// when done; an open's Opened) as the settings layer's outcome, worded by
// wording for path: the one place where the two vocabularies meet, with
// PASS_ON_WINDOWS_FAILURE for a Windows call's own answer.
Outcome<> outcomeOf(DWORD answer, SettingsError (*wording)(const std::u16string&, DWORD), const std::u16string& path);
Outcome<> outcomeOf(const Kelmor::Opened& opened, SettingsError (*wording)(const std::u16string&, DWORD),
                    const std::u16string& path);

// A Windows call that answers whether it worked: where it did not, its
// error is taken at once, before anything else runs (the path is made
// after it), and returned worded by wording (writingError, readingError)
// for path.
#define PASS_ON_WINDOWS_FAILURE(wording, path, call)        \
  do {                                                      \
    if (!(call)) {                                          \
      const DWORD tolvane_failed_with = GetLastError();     \
      return ::settings::wording(path, tolvane_failed_with); \
    }                                                       \
  } while (false)

// The user could not do this without elevation: refused as the system
// refuses it, and not as a busy file, which would be waited for.
SettingsError refusedToTheUser(const std::u16string& path);

}  // namespace settings
