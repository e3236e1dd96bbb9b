#pragma once
// Where a path leads on Windows: the final path of a file that is there,
// and the target of a symbolic link that leads to nothing yet.
#include "settings/disk/FileSystem.h"
#include "support/win32/NtFiles.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// A path's folder and its last name: "C:\a\b.ini" is "C:\a" and "b.ini"; a
// drive's root keeps its separator ("C:\").
struct PathParts {
  std::u16string folder;
  std::u16string name;
};
PathParts partsOf(const std::u16string& path);

// Where the save writes, for the file open as file: its final path, or the
// path it was opened by where the system has none and no link is on the
// way. In the long-path form ("\\?\"), which every call here takes and no
// message shows.
Outcome<std::u16string> whereItLeads(HANDLE file, const std::u16string& path);

// Where the symbolic link whose reparse data these are leads: a full path
// in the long-path form; a relative target from the link's folder (a full
// path). Nothing for any other kind of reparse point, or data that do not
// hold together.
std::optional<std::u16string> symbolicLinkTargetIn(std::string_view reparseData, const std::u16string& linkFolder);

// The same for the link open as file (opened with FILE_OPEN_REPARSE_POINT):
// nothing also where the system cannot give the link's data.
std::optional<std::u16string> symbolicLinkTarget(HANDLE file, const std::u16string& linkFolder);

// The platform's file system, told by the seam and, on a walk by path as
// the process, by the judge of a link (for tests: a link Wine never shows).
std::unique_ptr<FileSystem> platformFileSystemWith(FileSystemSeam& seam, const Kelmor::LinkJudge& judge);

}  // namespace settings
