#include "support/win32/DataFolder.h"

#include "support/win32/DataFolderLevels.h"

#include "support/win32/Handles.h"
#include "support/win32/ShellFolders.h"

#include <windows.h>

namespace Kelmor {

std::wstring UserDataFolder;
std::wstring CommonDataFolder;

namespace {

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

}  // namespace

bool PrepareDataFolder(const std::wstring& name, bool allUsers) {
  const auto base = GetSpecialFolder(allUsers ? FolderKind::CommonAppData : FolderKind::AppData);
  if (!base) return false;
  std::wstring path = *base + L'\\' + kVendorFolderName;
  path += L'\\';
  path += name;
  path += L'\\';
  (allUsers ? CommonDataFolder : UserDataFolder) = path;
  // On another computer, with no token of the user's at hand (the shell
  // not up yet), nothing is made there now, and the settings file's own
  // read or save makes the folder's case known: the start goes on.
  if (MakeDataFolderIn(*base, name, nullptr) == DataFolderMade::NotAsTheUser) return true;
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
