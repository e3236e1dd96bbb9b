#include "support/win32/DataFolder.h"

#include "support/win32/Handles.h"
#include "support/win32/NtFiles.h"
#include "support/win32/ShellFolders.h"
#include "support/win32/UserAccess.h"
#include "support/win32/UserToken.h"

#include <windows.h>

namespace Kelmor {

std::wstring UserDataFolder;
std::wstring CommonDataFolder;

namespace {

constexpr wchar_t kVendorFolder[] = L"\\Kelmor Project";

// The errors that say nothing stands at a path; any other failure to look
// (lack of rights, say) means something is there.
bool IsAbsence(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return true;
    default:
      return false;
  }
}

// One level of the data folder in the folder open as parent, opened where it
// stands (a link there is the user's, and what it leads to counts), else
// made there, where the user could make it; never made through a link that
// leads nowhere. Each level is reached from the handle of the one above, so
// nothing put on the way after that one was opened sends it elsewhere.
Kelmor::UniqueFile OpenOrMakeLevel(HANDLE parent, std::wstring_view name) {
  Kelmor::OpenHow how;
  how.access = FILE_TRAVERSE | FILE_ADD_SUBDIRECTORY | READ_CONTROL;
  how.options = FILE_DIRECTORY_FILE;
  Kelmor::Opened level = Kelmor::OpenInFolder(parent, name, how);
  if (level || !level.nameNotFound() || !Kelmor::UserMay(parent, FILE_ADD_SUBDIRECTORY)) {
    return std::move(level.file);
  }
  Kelmor::UserOwnedSecurity security;
  how.disposition = FILE_CREATE;
  how.security = security.descriptor();
  level = Kelmor::OpenInFolder(parent, name, how);
  if (level) return std::move(level.file);
  // Made by another start at the same moment: that one counts.
  how.disposition = FILE_OPEN;
  how.security = nullptr;
  return std::move(Kelmor::OpenInFolder(parent, name, how).file);
}

}  // namespace

bool PrepareDataFolder(const std::wstring& name, bool allUsers) {
  const auto base = GetSpecialFolder(allUsers ? FolderKind::CommonAppData : FolderKind::AppData);
  if (!base) return false;
  std::wstring path = *base + kVendorFolder;
  path += L'\\';
  path += name;
  path += L'\\';
  (allUsers ? CommonDataFolder : UserDataFolder) = path;
  // On another computer, the levels are made as the user, never as the
  // administrator; with no token of the user's at hand (the shell not up
  // yet), nothing is reached there now, and the settings file's own read
  // or save (which waits for the shell) makes the folder's case known.
  Kelmor::UniqueToken user;
  if (Kelmor::MayReachAnotherComputer(*base)) {
    user = Kelmor::UsersOwnToken(0);
    if (!user) return true;
  }
  const Kelmor::Impersonating asTheUser(user.get());
  Kelmor::UniqueFile level(CreateFileW(base->c_str(), FILE_TRAVERSE | FILE_ADD_SUBDIRECTORY | READ_CONTROL,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  // The vendor folder's name, without the separator it is appended with.
  for (const std::wstring_view levelName : {std::wstring_view(kVendorFolder + 1), std::wstring_view(name)}) {
    if (level) level = OpenOrMakeLevel(level.get(), levelName);
  }
  return DirectoryExists(path);
}

bool DirectoryExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return !IsAbsence(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }
  // A junction or symbolic link reports itself; what counts is where it
  // leads, which opening it (without FILE_FLAG_OPEN_REPARSE_POINT) reaches.
  const Kelmor::UniqueFile target(CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!target) return !IsAbsence(GetLastError());
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(target.get(), &information)) return true;
  return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace Kelmor
