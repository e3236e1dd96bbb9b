#include "support/win32/DataFolder.h"

#include "support/win32/DataFolderLevels.h"

#include "support/win32/ShellFolders.h"

namespace Kelmor {

std::wstring UserDataFolder;
std::wstring CommonDataFolder;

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
  return MakeDataFolderIn(*base, name, nullptr) != DataFolderMade::Failed;
}

}  // namespace Kelmor
