#pragma once
// The helper module shared by the program: special folders, the program's
// data folder and the Windows 7 test.
#include <cstdint>
#include <optional>
#include <string>

namespace Kelmor {

enum class FolderKind : std::uint8_t {
  Personal,
  AppData,
  LocalAppData,
  CommonAppData,
  MyPictures,
  CommonDocuments,
};

// The per-user data folder, with a trailing backslash once prepared.
extern std::wstring UserDataFolder;
// The all-users data folder, with a trailing backslash once prepared.
extern std::wstring CommonDataFolder;

// The shell folder's path without a trailing separator; nothing when the
// system cannot name it, so no caller builds folders on an empty base (which
// would be the root of the current drive).
std::optional<std::wstring> GetSpecialFolder(FolderKind kind);

// Makes "<base>\Kelmor Project\<name>", one level at a time (each in the
// level above, through that one's handle, and only where the user could
// make it without elevation), stores it with a trailing backslash and
// answers whether that folder now exists.
bool PrepareDataFolder(const std::wstring& name, bool allUsers);

// True on version 6.1 (Windows 7 and Server 2008 R2). A failed query
// answers false.
bool IsWindows7();

// Whether a directory stands at the path, with links followed. An attribute
// query that fails for a reason other than the path being absent (lack of
// rights, say) counts as present, since something is there.
bool DirectoryExists(const std::wstring& path);

}  // namespace Kelmor
