#pragma once
// The file layer's errors on POSIX hosts: the system's own words for an
// errno value, and which refusals the save acts on.
#include "settings/disk/SettingsError.h"

#include <string>

namespace settings {

std::u16string causeOf(int error);

// Someone else holds the file (busy), or a file of the name is there.
SettingsError::Refusal refusalOf(int error);

// Nothing of that name is there, or a folder on the way is missing.
bool isMissing(int error);

// The error code is taken by the caller, at the call that failed.
SettingsError writingError(const std::u16string& path, int error);
SettingsError readingError(const std::u16string& path, int error);
SettingsError creatingError(const std::u16string& path, int error);

}  // namespace settings
