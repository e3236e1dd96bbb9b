// The file layer on Windows: where a path leads, and its folder opened and
// checked for the operation; every step after that is the folder's.
#include "settings/disk/BusyPatience.h"
#include "settings/disk/FileSystem.h"
#include "support/RemotePaths.h"
#include "settings/disk/win32/Errors.h"
#include "settings/disk/win32/Files.h"
#include "settings/disk/win32/Folder.h"
#include "settings/disk/win32/Links.h"

#include "support/win32/StepDeadline.h"
#include "support/win32/NtFiles.h"
#include "support/win32/UserToken.h"
#include "support/win32/WideText.h"

#include <windows.h>

namespace settings {
namespace {

// What each operation opens its folder for.
constexpr DWORD kToRead = FILE_TRAVERSE | FILE_LIST_DIRECTORY;
constexpr DWORD kToSave = kToRead | FILE_ADD_FILE;
// A chain of links longer than this is taken for a loop.
constexpr int kMostLinksFollowed = 40;

// What a file put in another's place takes over from it.
// An encrypted one is made encrypted (EFS) from its first byte.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_ENCRYPTED;

class Win32FileSystem final : public FileSystem {
 public:
  Win32FileSystem(FileSystemSeam* seam, const Kelmor::LinkJudge* judge) : seam_(seam), judge_(judge) {}

  Outcome<std::optional<ReadPlace>> findToRead(const std::u16string& path) override {
    // A name with a colon is a stream of another file.
    if (Kelmor::isStreamName(partsOf(path).name)) return readingError(path, ERROR_INVALID_NAME);
    UserToken user;
    PASS_ON_FAILURE_AS(cannotOpen, path, reachAsTheUserIfRemote(user, path, partsOf(path).folder, path));
    DWORD error = ERROR_SUCCESS;
    Kelmor::UniqueFile file = openToLearnOf(user, path, error);
    if (!file && error == Kelmor::kStoppedAtALink) {
      PASS_ON_FAILURE_AS(cannotOpen, path, reachAsTheUser(user, partsOf(path).folder, path));
      file = openToLearnOf(user, path, error);
    }
    if (!file) {
      if (isMissing(error)) return std::optional<ReadPlace>();
      return readingError(path, error);
    }
    Outcome<std::u16string> where = walkTheLinks(user, file.get(), path);
    PASS_ON_FAILURE_AS(cannotOpen, path, where);
    const PathParts parts = partsOf(*where);
    if (Kelmor::isStreamName(parts.name)) return readingError(path, ERROR_INVALID_NAME);
    Outcome<std::unique_ptr<Win32Folder>> folder = openFolder(user, parts.folder, kToRead, path);
    PASS_ON_FAILURE_AS(cannotOpen, path, folder);
    return std::optional<ReadPlace>(ReadPlace{std::move(*folder), parts.name});
  }

  Outcome<SaveTarget> findSaveTarget(const std::u16string& path) override {
    UserToken user;
    return targetAt(user, path, path, 0);
  }

  void pause(std::chrono::milliseconds time) noexcept override { Sleep(static_cast<DWORD>(time.count())); }

  std::chrono::milliseconds now() noexcept override {
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(GetTickCount64()));
  }

  std::uint32_t varyingNumber() noexcept override {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<std::uint32_t>(now.QuadPart) ^ (GetCurrentProcessId() << 16) ^ (++calls_ * 0x9E3779B9u);
  }

 private:
  // Once a step of the operation may reach another computer, this one and
  // every later one is made as the user's own token; with none to be had,
  // the operation ends here, having reached nothing there. folder: what the
  // error names.
  Outcome<> reachAsTheUser(UserToken& user, const std::u16string& folder, const std::u16string& shownAs) {
    if (user) return {};
    const std::optional<void*> told = seam_ != nullptr ? seam_->userToken() : std::nullopt;
    // The run's one wait for the shell, where it has one left (an
    // unattended start's first step there); off the window's thread.
    UserToken token = told ? anotherHandleTo(*told) : Kelmor::UsersOwnToken(Kelmor::TakeTheWaitForTheShell());
    if (!token) return cannotOpen(shownAs, notReachableAsTheUser(folder));
    user = std::move(token);
    return {};
  }

  // The same where the path's spelling or its drive may lead to another
  // computer: decided before anything is opened by it.
  Outcome<> reachAsTheUserIfRemote(UserToken& user, const std::u16string& path, const std::u16string& folder,
                                   const std::u16string& shownAs) {
    if (user || !Kelmor::MayReachAnotherComputer(Kelmor::ToWide(path))) return {};
    return reachAsTheUser(user, folder, shownAs);
  }

  // Opened by its path only to learn where it leads; no other opener is in
  // the way. error: the system's, where it cannot be opened; as the process
  // kStoppedAtALink where a link is on the way, which only the user's own
  // token goes through.
  Kelmor::UniqueFile openToLearnOf(const UserToken& user, const std::u16string& path, DWORD& error) {
    const Step made(user, seam_, "learn where it leads");
    // A server that never answers (a WebDAV one of the user's, say) holds
    // an open by path without end.
    const Kelmor::StepDeadline bound(kLongestStep);
    return openByPath(user, path, FILE_READ_ATTRIBUTES, FILE_ATTRIBUTE_NORMAL, error);
  }

  // As the user, the path as the system follows it; as the process, one
  // name at a time from the drive's root, stopping at a link on the way.
  Kelmor::UniqueFile openByPath(const UserToken& user, const std::u16string& path, DWORD access, DWORD flags,
                                DWORD& error) const {
    if (user) return Kelmor::OpenByPath(Kelmor::WideText(path), access, flags, error);
    return Kelmor::OpenByPathStoppingAtLinks(Kelmor::WideText(path), access, flags, error, judge_);
  }

  // Whether the user may make a file in the folder, asked of its security
  // as a step of the folder's.
  static bool userMayAddAFile(const Win32Folder& folder) {
    const Step judged = folder.step("judge the folder");
    return folder.userMay(folder.handle(), FILE_ADD_FILE);
  }

  // Where the open file at path leads, as a step made as the operation's
  // token: the system's final path of it, or where it cannot say, a look at
  // every name on the way for a link.
  Outcome<std::u16string> walkTheLinks(const UserToken& user, HANDLE file, const std::u16string& path) {
    const Step made(user, seam_, "walk the links");
    return whereItLeads(file, path);
  }

  // The folder at path, opened for access and checked to be a folder; one
  // on another computer only as the user (opened again so, where the system
  // said so only once it was open). Every error names shownAs.
  Outcome<std::unique_ptr<Win32Folder>> openFolder(UserToken& user, const std::u16string& path, DWORD access,
                                                   const std::u16string& shownAs) {
    PASS_ON_FAILURE_AS(cannotWrite, shownAs, reachAsTheUserIfRemote(user, path, path, shownAs));
    for (;;) {
      const bool asTheUser = static_cast<bool>(user);
      Kelmor::UniqueFile handle;
      BY_HANDLE_FILE_INFORMATION information{};
      std::wstring final;
      bool saidRemote = false;
      {
        // The open and every question asked of the handle (its kind, its
        // final path, its volume), one step.
        const Step made(user, seam_, "open the folder");
        const Kelmor::StepDeadline bound(kLongestStep);
        DWORD error = ERROR_SUCCESS;
        handle = openByPath(user, path, access | READ_CONTROL | SYNCHRONIZE, FILE_FLAG_BACKUP_SEMANTICS, error);
        if (handle) {
          PASS_ON_WINDOWS_FAILURE(writingError, shownAs, Kelmor::InformationOf(handle.get(), information));
          final = Kelmor::FinalPathOf(handle.get());
          saidRemote = Kelmor::OnRemoteVolume(handle.get());
        } else if (error != Kelmor::kStoppedAtALink || asTheUser) {
          return writingError(shownAs, error);
        }
      }
      // A link on the way is gone through as the user alone, like a folder
      // that says it is on another computer.
      if (!handle) {
        PASS_ON_FAILURE_AS(cannotWrite, shownAs, reachAsTheUser(user, path, shownAs));
        continue;
      }
      if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return writingError(shownAs, ERROR_DIRECTORY);
      const bool remote = seam_ != nullptr ? seam_->remote(saidRemote) : saidRemote;
      if (remote && !asTheUser) {
        PASS_ON_FAILURE_AS(cannotWrite, shownAs, reachAsTheUser(user, path, shownAs));
        continue;
      }
      if (seam_ != nullptr) seam_->folderOpened(path);
      // Where the user's token could not be handed on, nothing is reached.
      UserToken folderUser = anotherHandleTo(user.get());
      if (user && !folderUser) return writingError(shownAs, ERROR_ACCESS_DENIED);
      return std::make_unique<Win32Folder>(std::move(handle), final.empty() ? path : Kelmor::ToUtf16(final), remote,
                                           std::move(folderUser), seam_);
    }
  }

  // The save's target where path leads; every error names shownAs, the
  // path the save was asked for.
  Outcome<SaveTarget> targetAt(UserToken& user, const std::u16string& path, const std::u16string& shownAs,
                               int linksFollowed) {
    // The path asked for, or where a link leads: a name with a colon is a
    // stream of another file, which the folder's check does not cover.
    if (Kelmor::isStreamName(partsOf(path).name)) return writingError(shownAs, ERROR_INVALID_NAME);
    PASS_ON_FAILURE_AS(cannotWrite, shownAs, reachAsTheUserIfRemote(user, path, partsOf(path).folder, shownAs));
    DWORD error = ERROR_SUCCESS;
    Kelmor::UniqueFile file = openToLearnOf(user, path, error);
    if (!file && error == Kelmor::kStoppedAtALink) {
      PASS_ON_FAILURE_AS(cannotWrite, shownAs, reachAsTheUser(user, partsOf(path).folder, shownAs));
      file = openToLearnOf(user, path, error);
    }
    if (file) {
      Outcome<std::u16string> where = walkTheLinks(user, file.get(), path);
      // Where the system cannot say, the save is not supported there.
      if (!where.has_value()) return writingError(shownAs, ERROR_NOT_SUPPORTED);
      return existingTarget(user, partsOf(*where), shownAs);
    }
    // Only "no such file" means there is none yet; any other refusal
    // (access denied, a loop of links, a missing folder) ends the save.
    if (error != ERROR_FILE_NOT_FOUND) return writingError(shownAs, error);
    if (linksFollowed == kMostLinksFollowed) return writingError(shownAs, ERROR_CANT_RESOLVE_FILENAME);
    return missingTarget(user, path, shownAs, linksFollowed);
  }

  // A file stands there: it is judged as it stands in its folder, opened
  // and checked, under its name there.
  Outcome<SaveTarget> existingTarget(UserToken& user, const PathParts& parts, const std::u16string& shownAs) {
    if (Kelmor::isStreamName(parts.name)) return writingError(shownAs, ERROR_INVALID_NAME);
    Outcome<std::unique_ptr<Win32Folder>> folder = openFolder(user, parts.folder, kToSave, shownAs);
    PASS_ON_FAILURE(folder);
    Win32Folder& checked = **folder;
    if (!userMayAddAFile(checked)) return refusedToTheUser(shownAs);
    const Kelmor::Opened file = checked.lookAt(parts.name);
    PASS_ON_FAILURE(outcomeOf(file, writingError, shownAs));
    const Step judged = checked.step("judge the file");
    BY_HANDLE_FILE_INFORMATION information{};
    PASS_ON_WINDOWS_FAILURE(writingError, shownAs, Kelmor::InformationOf(file.file.get(), information));
    // A read-only file stays as it is. Windows would refuse to replace it
    // anyway, but not to change it in place, and Wine as root refuses
    // neither: the program checks for itself. A link now under the name that
    // a moment ago led to this file is someone's race: no save.
    if (information.dwFileAttributes &
        (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
      return writingError(shownAs, ERROR_ACCESS_DENIED);
    }
    if (!checked.userMay(file.file.get(), FILE_WRITE_DATA)) return refusedToTheUser(shownAs);
    SaveTarget target;
    target.hasOtherNames = information.nNumberOfLinks > 1;
    // A file put in its place is made in its folder, and it goes.
    if (!target.hasOtherNames && !checked.userMayRemove(file.file.get())) return refusedToTheUser(shownAs);
    Outcome<FileStamp> stamp = stampOf(file.file.get(), shownAs);
    PASS_ON_FAILURE(stamp);
    target.keptAttributes = information.dwFileAttributes & kKeptAttributes;
    target.stamp = *stamp;
    target.name = parts.name;
    target.folder = std::move(*folder);
    return target;
  }

  // Nothing stands at path. Either the name is free in its folder, where
  // the save then makes the file, or a link there leads nowhere yet: the
  // file is made where it leads, and the link stays. Either way the folder
  // the file will be made in is opened and checked before anything is made.
  Outcome<SaveTarget> missingTarget(UserToken& user, const std::u16string& path, const std::u16string& shownAs,
                                    int linksFollowed) {
    const PathParts parts = partsOf(path);
    Outcome<std::unique_ptr<Win32Folder>> folder = openFolder(user, parts.folder, kToSave, shownAs);
    PASS_ON_FAILURE(folder);
    Win32Folder& checked = **folder;
    const Kelmor::Opened there = checked.lookAt(parts.name);
    if (there) {
      bool link = false;
      std::optional<std::u16string> leadsTo;
      {
        const Step read = checked.step("read the link");
        BY_HANDLE_FILE_INFORMATION information{};
        PASS_ON_WINDOWS_FAILURE(writingError, shownAs, Kelmor::InformationOf(there.file.get(), information));
        link = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (link) leadsTo = symbolicLinkTarget(there.file.get(), checked.pathOf(u""));
      }
      // Made meanwhile: a file like any other.
      if (!link) return targetAt(user, path, shownAs, ++linksFollowed);
      if (!leadsTo) return writingError(shownAs, ERROR_NOT_SUPPORTED);
      return targetAt(user, *leadsTo, shownAs, ++linksFollowed);
    }
    if (there.leadsNowhere()) return madeThroughTheLink(user, checked, parts.name, path, shownAs, linksFollowed);
    if (!there.nameNotFound()) PASS_ON_FAILURE(outcomeOf(there, writingError, shownAs));
    if (!userMayAddAFile(checked)) return refusedToTheUser(shownAs);
    SaveTarget target;
    target.missing = true;
    target.name = parts.name;
    target.folder = std::move(*folder);
    return target;
  }

  // Where the system follows a link at a name although asked to open the
  // link itself (Wine does: it shows no link's target either), the only way
  // to learn where it leads is to make the file through it. The probe is
  // removed again when it is closed, before anything else is judged (where
  // it leads, a name with a colon, the folder it landed in), so that a
  // refusal leaves nothing there. The name led nowhere a moment ago, so an
  // empty file the making opened is the probe, whatever the system answers
  // (Wine says it opened a file it made through the link); one that holds
  // something was put there meanwhile, and is the target.
  Outcome<SaveTarget> madeThroughTheLink(UserToken& user, Win32Folder& folder, const std::u16string& name,
                                         const std::u16string& path, const std::u16string& shownAs,
                                         int linksFollowed) {
    // The probe is made in the folder the link is in, which must take a
    // file from the user: checked before anything is made there.
    if (!userMayAddAFile(folder)) return refusedToTheUser(shownAs);
    Kelmor::OpenHow how;
    how.access = FILE_READ_ATTRIBUTES | DELETE;
    how.disposition = FILE_OPEN_IF;
    Kelmor::Opened made;
    bool probe = false;
    {
      const Step step(user, seam_, "make through the link");
      made = Kelmor::OpenInFolder(folder.handle(), Kelmor::ToWide(name), how);
      std::uint64_t size = 0;
      probe = made && (made.created || (Kelmor::SizeOf(made.file.get(), size) && size == 0));
      // Unmarked, the probe would stay empty where the save makes its file.
      if (probe) probe = Kelmor::MarkForRemoval(made.file.get(), true) == ERROR_SUCCESS || made.created;
    }
    PASS_ON_FAILURE(outcomeOf(made, writingError, shownAs));
    if (!probe) return targetAt(user, path, shownAs, ++linksFollowed);
    Outcome<std::u16string> where = walkTheLinks(user, made.file.get(), path);
    made.file.reset();
    if (!where.has_value()) return writingError(shownAs, ERROR_NOT_SUPPORTED);
    const PathParts parts = partsOf(*where);
    if (Kelmor::isStreamName(parts.name)) return writingError(shownAs, ERROR_INVALID_NAME);
    Outcome<std::unique_ptr<Win32Folder>> target = openFolder(user, parts.folder, kToSave, shownAs);
    PASS_ON_FAILURE(target);
    if (!userMayAddAFile(**target)) return refusedToTheUser(shownAs);
    SaveTarget missing;
    missing.missing = true;
    missing.name = parts.name;
    missing.folder = std::move(*target);
    return missing;
  }

  FileSystemSeam* seam_;
  // Of a link on a walk by path, in place of the system (null: the system).
  const Kelmor::LinkJudge* judge_;
  std::uint32_t calls_ = 0;
};

// One for the process, made before anything runs, so it needs no guarded
// first use.
Win32FileSystem g_files(nullptr, nullptr);

}  // namespace

FileSystem& platformFileSystem() { return g_files; }

std::unique_ptr<FileSystem> platformFileSystemWith(FileSystemSeam& seam) {
  return std::make_unique<Win32FileSystem>(&seam, nullptr);
}

std::unique_ptr<FileSystem> platformFileSystemWith(FileSystemSeam& seam, const Kelmor::LinkJudge& judge) {
  return std::make_unique<Win32FileSystem>(&seam, &judge);
}

}  // namespace settings
