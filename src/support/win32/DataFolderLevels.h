#pragma once
// The levels of the program's data folder, "Kelmor Project\<name>" in a
// special folder, each opened or made in the one above through its handle,
// where the user could make it, and on another computer only as the user.
#include "support/win32/NtFiles.h"

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace Kelmor {

// The vendor's folder, the first level under the special folder.
inline constexpr wchar_t kVendorFolderName[] = L"Kelmor Project";

// How long a step made as the user (on another computer, or through a
// link) may wait on the system before it is cancelled and its level counts
// as one that cannot be had: a server that never answers (a WebDAV one of
// the user's, say) would otherwise hold the start, before any window,
// without end.
inline constexpr std::chrono::milliseconds kLongestLevelStep{10000};

// What a test may see of the making of the data folder, or make it
// believe, at the moments where that matters (a name on the way to the
// base, or a level, that is a link, the judge's isLink included); the
// program has none.
class DataFolderSeam : public LinkJudge {
 public:
  // Whether the level open now (its name; the base folder's: empty) is on
  // another computer, given what the system says of its handle.
  virtual bool remote(std::wstring_view level, bool saidBySystem) {
    static_cast<void>(level);
    return saidBySystem;
  }
  // The token a step on another computer is made as, in place of the
  // user's shell's (a value; null: none); a copy of it is kept. Nothing:
  // the shell's.
  virtual std::optional<HANDLE> userToken() { return std::nullopt; }
  // A step is being made, after the thread took on the token it is made as
  // (within its bound, where it is made as the user).
  virtual void stepMade(const char* step) { static_cast<void>(step); }
  // The bound on a step made as the user.
  virtual std::chrono::milliseconds longestStep() { return kLongestLevelStep; }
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
// base, is gone through only as the user. A step made as the user that
// outlasts its bound is cancelled, and nothing more is made: Failed.
DataFolderMade MakeDataFolderIn(const std::wstring& base, std::wstring_view name, DataFolderSeam* seam);

}  // namespace Kelmor
