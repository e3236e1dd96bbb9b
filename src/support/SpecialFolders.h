#pragma once
// The shell's special folders, by kind.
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

// The shell folder's path without a trailing separator; nothing when the
// system cannot name it, so no caller builds folders on an empty base (which
// would be the root of the current drive).
std::optional<std::wstring> GetSpecialFolder(FolderKind kind);

}  // namespace Kelmor
