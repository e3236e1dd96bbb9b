#pragma once
// A folder opened and checked once for one read or save on Windows: every
// step after that goes through its handle, by a name of one component.
#include "settings/disk/FileSystem.h"

#include "support/win32/Handles.h"
#include "support/win32/NtFiles.h"
#include "support/win32/UserToken.h"

#include <windows.h>

#include <memory>
#include <string>

namespace settings {

// The user's own token that every step of one read or save is made as,
// once a step may reach another computer; none: the process's own. Each
// folder of the operation holds a handle of its own to it.
using UserToken = Kelmor::UniqueToken;

// Another handle to the same token (none for none).
UserToken anotherHandleTo(HANDLE user) noexcept;

// One step on the disk, made as the operation's token (and told to the
// seam): the thread impersonates it from here to the end of the scope.
class Step {
 public:
  Step(const UserToken& user, FileSystemSeam* seam, const char* what) noexcept;

 private:
  Kelmor::Impersonating as_;
};

class Win32Folder final : public Folder {
 public:
  // path: where the folder was opened, as the system names it (its final
  // path), for messages and for a rename on another computer. user: the
  // token every step here is made as (never null when remote).
  Win32Folder(Kelmor::UniqueFile handle, std::u16string path, bool remote, UserToken user, FileSystemSeam* seam);

  HANDLE handle() const { return handle_.get(); }
  bool remote() const { return remote_; }

  // Whether the user may do desired to the object open in this folder, or
  // to the folder itself. On another computer every step is made as the
  // user's own token, so that computer judges the user (a check here of
  // its descriptor would judge another object, by accounts of its own):
  // allowed there only as long as the folder holds that token.
  bool userMay(HANDLE object, DWORD desired) const;
  // Whether the user may take away the file open in this folder: DELETE on
  // it, or FILE_DELETE_CHILD on the folder.
  bool userMayRemove(HANDLE file) const;

  // What stands under name itself, a link there not followed, opened only
  // to be judged (its identity, attributes and security).
  Kelmor::Opened lookAt(const std::u16string& name) const;

  // Gives the file that takes another's name (open here) the security of
  // that one (from, open here too): its explicit entries and its owner,
  // as a step of this folder's.
  void takeOverSecurity(HANDLE from, HANDLE to) const;

  // Marks the file open here to be removed when its last handle closes, or
  // takes the mark away, as a step of this folder's. Windows' error code.
  DWORD markForRemoval(HANDLE file, bool remove) const;

  // A step in this folder, made as its token: every call that reaches the
  // file system here is made inside one. Steps do not nest.
  Step step(const char* what) const noexcept { return Step(user_, seam_, what); }

  // Gives the open file the name in this folder (relative to the handle;
  // on another computer, whose protocol takes no folder handle for a
  // rename, by the folder's full path). Windows' error code.
  DWORD rename(HANDLE file, const std::u16string& name, bool replacing) const;

  std::u16string pathOf(const std::u16string& name) const override;
  Outcome<std::optional<FileContents>> read(const std::u16string& name) override;
  Outcome<std::optional<FileStamp>> stamp(const std::u16string& name) override;
  Outcome<std::unique_ptr<OpenFile>> openInPlace(const std::u16string& name) override;
  Outcome<std::unique_ptr<TemporaryFile>> createTemporary(const std::u16string& name,
                                                          std::uint32_t attributes) override;
  Outcome<std::optional<std::string>> readOwn(const std::u16string& name, std::uint64_t limit) override;
  Outcome<> removeOwn(const std::u16string& name) override;
  std::vector<std::u16string> namesBeginningWith(std::u16string_view start) override;

 private:
  // An open of name here as an outcome (outcomeOf), worded by wording for
  // the name's path, which is made only where it failed.
  Outcome<> outcomeOfOpening(const Kelmor::Opened& opened, SettingsError (*wording)(const std::u16string&, DWORD),
                             const std::u16string& name) const;
  // Whether the file opened under name (not following a link there) is a
  // plain file of this folder: no reparse point, and, where the system
  // opens a link's target anyway (Wine does), the file the name holds.
  bool isOwnFileHere(HANDLE file, const std::u16string& name) const;
  // The settings file opened here (a link at its name not followed) is a
  // plain file, no link put under the name since its links were followed,
  // and not on another computer unless the folder is.
  bool standsHere(HANDLE file) const;
  // Whether the system (as the seam tells it) says the open file is on
  // another computer.
  bool fileOnAnotherComputer(HANDLE file) const;
  // The mark for removal set or taken away within the patience, in the step
  // being made.
  DWORD markWithin(HANDLE file, bool remove) const;

  // Opens name in this folder, as the step being made: the system's
  // answer as the seam tells it.
  Kelmor::Opened open(const std::u16string& name, const Kelmor::OpenHow& how) const;


  Kelmor::UniqueFile handle_;
  std::u16string path_;
  bool remote_;
  UserToken user_;
  FileSystemSeam* seam_;
};

}  // namespace settings
