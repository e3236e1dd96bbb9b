#include "support/win32/ShellFolders.h"

#include <windows.h>
#include <shlobj.h>

namespace Kelmor {
namespace {

// The shell's CSIDL for each FolderKind. A switch with no default: an entry
// added to the enum without its CSIDL here fails the build (-Wswitch).
constexpr int ShellFolderOf(FolderKind kind) {
  switch (kind) {
    case FolderKind::Personal: return CSIDL_PERSONAL;
    case FolderKind::AppData: return CSIDL_APPDATA;
    case FolderKind::LocalAppData: return CSIDL_LOCAL_APPDATA;
    case FolderKind::CommonAppData: return CSIDL_COMMON_APPDATA;
    case FolderKind::MyPictures: return CSIDL_MYPICTURES;
    case FolderKind::CommonDocuments: return CSIDL_COMMON_DOCUMENTS;
  }
  return -1;  // no such kind: SHGetFolderPathW refuses it
}

}  // namespace

std::optional<std::wstring> GetSpecialFolder(FolderKind kind) {
  wchar_t buffer[MAX_PATH] = {};
  const HRESULT result = SHGetFolderPathW(nullptr, ShellFolderOf(kind),
                                          nullptr, SHGFP_TYPE_CURRENT, buffer);
  buffer[MAX_PATH - 1] = L'\0';
  if (result != S_OK || buffer[0] == L'\0') return std::nullopt;
  return std::wstring(buffer);
}

}  // namespace Kelmor
