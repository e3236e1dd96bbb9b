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
// make it without elevation), stores it with a trailing backslash and
// answers whether that folder now exists.
bool PrepareDataFolder(const std::wstring& name, bool allUsers);

// Whether a directory stands at the path, with links followed. An attribute
// query that fails for a reason other than the path being absent (lack of
// rights, say) counts as present, since something is there.
bool DirectoryExists(const std::wstring& path);

}  // namespace Kelmor
