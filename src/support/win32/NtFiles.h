#pragma once
// Files opened, made, renamed and removed relative to a folder that is open
// already, by one name in it, with the system's native calls (ntdll). A name
// given relative to a folder's handle is looked up in the folder the handle
// holds, whatever that folder's path leads to by then: a junction or link
// put on the way after the folder was opened and checked changes nothing.
#include "support/win32/Handles.h"

#include <windows.h>
#include <winternl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kelmor {

// How a file or folder is opened relative to a folder; the defaults open an
// existing file, shared in every way.
struct OpenHow {
  ACCESS_MASK access = FILE_READ_ATTRIBUTES;
  ULONG disposition = FILE_OPEN;
  ULONG options = FILE_NON_DIRECTORY_FILE;
  ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  ULONG attributes = FILE_ATTRIBUTE_NORMAL;
  // For a file or folder this call makes; null: the system's default.
  PSECURITY_DESCRIPTOR security = nullptr;
};

struct Opened {
  UniqueFile file;
  NTSTATUS status = 0;
  // The system's own answer that this call made the file (FILE_CREATED).
  bool created = false;
  explicit operator bool() const noexcept { return static_cast<bool>(file); }
  // Windows' error code for the status: ERROR_SUCCESS where it opened (not
  // an outcome's error(), which has none on success).
  DWORD errorCode() const noexcept;
  // Nothing of that name is there, or (Wine) only a link that leads nowhere.
  bool nameNotFound() const noexcept;
  // A folder stands under the name, where a file was asked for.
  bool isFolder() const noexcept;
  // A link that leads nowhere, where the system follows a link at the name
  // although asked not to (Wine does; Windows opens the link itself).
  bool leadsNowhere() const noexcept;
};

// Opens name in the open folder. The name is one component: one with a
// separator or a colon (a stream) in it is refused. The handle works as CreateFileW's does
// (synchronous, with a file position). It never waits for another
// program's opportunistic lock to be broken: that is a sharing violation
// (SettleOplockBreak).
Opened OpenInFolder(HANDLE folder, std::wstring_view name, const OpenHow& how) noexcept;

// An open that answered that another program's opportunistic lock is being
// broken (it completed at once instead of waiting for that program, which
// on this computer has no time limit) counts as a file someone has open: a
// sharing violation, its handle closed, tried again while the caller's
// patience lasts. Any other answer stays as it is.
void SettleOplockBreak(Opened& opened) noexcept;

// The status of an open that completed while another program's
// opportunistic lock on the file is being broken (STATUS_OPLOCK_BREAK_IN_PROGRESS).
inline constexpr NTSTATUS kOplockBreakInProgress = static_cast<NTSTATUS>(0x00000108);

// Gives the open file the name in folder, replacing a file of that name
// when asked; where folder is null, name is a full path (long-path form,
// "\\?\..."). Answers Windows' error code, ERROR_SUCCESS when done.
DWORD RenameInFolder(HANDLE file, HANDLE folder, std::wstring_view name, bool replace) noexcept;

// Marks the open file to be removed when its last handle closes, or takes
// the mark away again. The handle must have DELETE access. Windows' error
// code, ERROR_SUCCESS when done.
DWORD MarkForRemoval(HANDLE file, bool remove) noexcept;

// The names in the open folder, "." and ".." left out. False when the
// folder cannot be listed.
bool NamesInFolder(HANDLE folder, std::vector<std::wstring>& names) noexcept;

// Whether the open file or folder is on another computer (a share, a
// redirected folder).
bool OnRemoteVolume(HANDLE object) noexcept;

// What stands at path, opened as CreateFileW opens an existing one (every
// other opener shared; flags: its FILE_FLAG_* and attributes). Empty where
// it cannot be, Windows' error code in error.
UniqueFile OpenByPath(const wchar_t* path, ACCESS_MASK access, DWORD flags, DWORD& error) noexcept;

// Windows' error for an open that stopped at a link (ERROR_STOPPED_ON_SYMLINK).
inline constexpr DWORD kStoppedAtALink = 681;

// Whether what is open is a link that may lead elsewhere (a symbolic link,
// a junction, a mount point: any reparse point, a file system filter's
// own included, counts), given the system's answer; a test can say what
// Wine never does. The program's judge is the system's.
class LinkJudge {
 public:
  virtual ~LinkJudge() = default;
  virtual bool isLink(std::wstring_view name, bool saidBySystem) const {
    static_cast<void>(name);
    return saidBySystem;
  }
};

// Whether the open file or folder is a reparse point, as the system says.
bool IsLink(HANDLE object) noexcept;

// What stands at a path on a drive of this computer ("C:\..." or
// "\\?\C:\..."), opened as OpenByPath does, but reached one name at a time
// from the drive's root, each name opened as itself in the folder opened
// before it: no link on the way, the last name included, is gone through,
// and none put there meanwhile sends the open elsewhere. A link on the way
// (the judge's, null: the system's) ends the open with kStoppedAtALink, as
// does a path of any other form (another computer's, a "/" for a "\"):
// where those lead is for the user's own token to reach. A "." or ".." is
// no name of a folder's: refused.
UniqueFile OpenByPathStoppingAtLinks(const wchar_t* path, ACCESS_MASK access, DWORD flags, DWORD& error,
                                     const LinkJudge* judge = nullptr);

// The open file's or folder's information (GetFileInformationByHandle);
// false, the last error set, where the system will not say.
bool InformationOf(HANDLE object, BY_HANDLE_FILE_INFORMATION& information) noexcept;

// The open file's whole 128-bit number, where the system gives it (Windows
// 8 and later; ReFS has numbers 64 bits do not tell apart).
bool WholeNumberOf(HANDLE file, std::uint64_t (&words)[2]) noexcept;

// The open file's size; false, the last error set, where it cannot be had.
bool SizeOf(HANDLE file, std::uint64_t& size) noexcept;

// The attributes of what stands at path, links followed;
// INVALID_FILE_ATTRIBUTES, the last error set, where it cannot be had.
DWORD AttributesAt(const wchar_t* path) noexcept;

// The reparse data of the open file or folder (a link's target, say);
// false where it has none or the system cannot say.
bool ReparseDataOf(HANDLE object, std::string& data);

// Windows' own answer to where the open file or folder is: links, junctions
// and mount points on the way followed. Wine answers the same for a Unix
// symbolic link. In the long-path form ("\\?\C:\...", "\\?\UNC\..."). Empty,
// the last error set, where the file system cannot say (some redirectors
// cannot).
std::wstring FinalPathOf(HANDLE object);

}  // namespace Kelmor
