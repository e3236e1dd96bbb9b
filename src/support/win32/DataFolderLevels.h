#pragma once
// The levels of the program's data folder, "Kelmor Project\<name>" in a
// special folder, each opened or made in the one above through its handle,
// where the user could make it, and on another computer only as the user.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace Kelmor {

// The vendor's folder, the first level under the special folder.
inline constexpr wchar_t kVendorFolderName[] = L"Kelmor Project";

// What a test may see of the making of the data folder, or make it
// believe, at the moments where that matters; the program has none.
class DataFolderSeam {
 public:
  virtual ~DataFolderSeam() = default;
  // Whether the level open now (its name; the base folder's: empty) is on
  // another computer, given what the system says of its handle.
  virtual bool remote(std::wstring_view level, bool saidBySystem) {
    static_cast<void>(level);
    return saidBySystem;
  }
  // Whether the name just opened as itself (a level's, or one on the way
  // to the base folder) is a link that leads elsewhere, given what the
  // system says of it.
  virtual bool link(std::wstring_view name, bool saidBySystem) {
    static_cast<void>(name);
    return saidBySystem;
  }
  // The token a step on another computer is made as, in place of the
  // user's shell's (a value; null: none); a copy of it is kept. Nothing:
  // the shell's.
  virtual std::optional<HANDLE> userToken() { return std::nullopt; }
  // A step is being made, after the thread took on the token it is made as.
  virtual void stepMade(const char* step) { static_cast<void>(step); }
};

// How a making of the data folder ended.
enum class DataFolderMade {
  Done,           // the last level is open
  NotAsTheUser,   // a level is on another computer, and no token of the user's was had
  Failed,         // a level could not be opened or made
};

// Makes "<base>\Kelmor Project\<name>" for PrepareDataFolder (DataFolder.h),
// told by the seam (for tests; null: the system alone). Each level is asked, once
// it is open, whether it is on another computer: from then on every step is
// made as the user's own token, the level opened again so, and where none
// can be had nothing more is made. A link, at a level or on the way to the
// base, is gone through only as the user.
DataFolderMade MakeDataFolderIn(const std::wstring& base, std::wstring_view name, DataFolderSeam* seam);

}  // namespace Kelmor
