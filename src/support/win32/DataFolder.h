#pragma once
// The program's data folder, "Kelmor Project\<name>" in a special folder:
// made where the user could make it, and named for the rest of the program.
#include <string>

namespace Kelmor {

// The per-user data folder, with a trailing backslash once prepared.
extern std::wstring UserDataFolder;
// The all-users data folder, with a trailing backslash once prepared.
extern std::wstring CommonDataFolder;

// Makes "<base>\Kelmor Project\<name>", one level at a time (each in the
// level above, through that one's handle, and only where the user could
// make it without elevation; on another computer only as the user:
// DataFolderLevels.h), stores it with a trailing backslash and answers
// whether it stands now, or is on another computer where no token of the
// user's could be had (the settings file's read or save then says so).
bool PrepareDataFolder(const std::wstring& name, bool allUsers);

}  // namespace Kelmor
