#pragma once
// Where the shell keeps the folders the program works in: the user's roaming
// and local application data, the machine's, documents and pictures.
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

// That folder's path, ending in its own name rather than a backslash.
// Nothing when the shell has no path for it: a caller that went on with an
// empty one would make its folders at the top of whatever drive is current.
std::optional<std::wstring> GetSpecialFolder(FolderKind kind);

}  // namespace Kelmor
