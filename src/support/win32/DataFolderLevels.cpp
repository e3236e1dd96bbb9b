#include "support/win32/DataFolderLevels.h"

#include "support/win32/Handles.h"
#include "support/win32/NtFiles.h"
#include "support/win32/StepDeadline.h"
#include "support/win32/UserAccess.h"
#include "support/win32/UserToken.h"

#include <atomic>

namespace Kelmor {
namespace {

// Cancels a step past its deadline, every tenth of a second, while the
// making's steps are made as the user: before any window there is nobody
// else to. Started only then, so that a making on this computer costs no
// thread.
class Watcher {
 public:
  Watcher() = default;
  ~Watcher() {
    if (!thread_) return;
    stop_ = true;
    WaitForSingleObject(thread_.get(), INFINITE);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  void start() {
    if (!thread_) thread_.reset(CreateThread(nullptr, 0, watch, &stop_, 0, nullptr));
  }
  // Whether steps are watched; unwatched ones are not made.
  bool watching() const { return static_cast<bool>(thread_); }

 private:
  static DWORD WINAPI watch(void* stop) noexcept {
    while (!static_cast<std::atomic<bool>*>(stop)->load()) {
      CancelLateSteps();
      Sleep(100);
    }
    return 0;
  }

  std::atomic<bool> stop_{false};
  UniqueThread thread_;
};

// One making of the data folder: the token its steps are made as (none:
// the process's, until a level is found on another computer) and the seam.
class Making {
 public:
  explicit Making(DataFolderSeam* seam) : seam_(seam) {}

  // From now on every step is made as the user's own token; false where
  // none can be had. Never waited for: a start finds the shell up, or the
  // settings file's own read or save makes the folder's case known.
  bool asTheUser() {
    if (user_) return true;
    wantedTheUser_ = true;
    const std::optional<HANDLE> told = seam_ != nullptr ? seam_->userToken() : std::nullopt;
    if (!told) {
      user_ = UsersOwnToken(0);
    } else if (*told != nullptr) {
      HANDLE copy = nullptr;
      if (DuplicateHandle(GetCurrentProcess(), *told, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        user_.reset(copy);
      }
    }
    if (user_) watcher_.start();
    // A step there that could not be bounded is not made.
    if (!watcher_.watching()) user_.reset();
    return static_cast<bool>(user_);
  }
  bool asUser() const { return static_cast<bool>(user_); }
  // A step made as the user outlasted its bound: nothing more is made.
  bool late() const { return late_; }
  // A step needed the user's token, and none was had.
  bool wantedTheUser() const { return wantedTheUser_ && !user_; }

  // The folder at base, opened as the token of the moment (the process's
  // one name at a time, going through no link on the way), and again as
  // the user's where a link is on the way or it says it is on another
  // computer; nothing where no token of the user's can be had then.
  UniqueFile openBase(const std::wstring& base) {
    for (;;) {
      const bool wasUser = asUser();
      UniqueFile folder;
      bool elsewhere = false;
      {
        const Step made(*this, "open the base");
        DWORD error = ERROR_SUCCESS;  // a base that cannot be opened: nothing is made
        folder = wasUser ? OpenByPath(base.c_str(), kLevelAccess, FILE_FLAG_BACKUP_SEMANTICS, error)
                         : OpenByPathStoppingAtLinks(base.c_str(), kLevelAccess, FILE_FLAG_BACKUP_SEMANTICS, error,
                                                     seam_);
        elsewhere = folder ? onAnotherComputer({}, folder.get()) : error == kStoppedAtALink;
      }
      if (!elsewhere || wasUser) return folder;
      if (!asTheUser()) return {};
    }
  }

  // One level in the folder open as parent, opened where it stands (a link
  // there is the user's, and what it leads to counts, followed only as the
  // user), else made there, where the user could make it; never made
  // through a link that leads nowhere. Each level is reached from the
  // handle of the one above, so nothing put on the way after that one was
  // opened sends it elsewhere.
  UniqueFile openOrMake(HANDLE parent, std::wstring_view name) {
    for (;;) {
      const bool wasUser = asUser();
      OpenHow how;
      how.access = kLevelAccess;
      how.options = FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT;
      Opened level;
      bool link = false;
      bool remote = false;
      {
        const Step made(*this, "open a level");
        level = OpenInFolder(parent, name, how);
        link = level && isLink(name, level.file.get());
        if (!link) remote = level && onAnotherComputer(name, level.file.get());
      }
      if (late_) return {};
      if (link) {
        // Where a link leads, it is reached as the user alone.
        if (!asTheUser()) return {};
        const Step made(*this, "follow a level's link");
        how.options = FILE_DIRECTORY_FILE;
        return std::move(OpenInFolder(parent, name, how).file);
      }
      if (remote && !wasUser) {
        if (!asTheUser()) return {};
        continue;
      }
      if (level || !level.nameNotFound()) return std::move(level.file);
      return make(parent, name, how);
    }
  }

 private:
  static constexpr DWORD kLevelAccess = FILE_TRAVERSE | FILE_ADD_SUBDIRECTORY | READ_CONTROL | FILE_READ_ATTRIBUTES;

  // A step, made as the making's token, told to the seam; as the user,
  // within its bound, and noted where it outlasted it.
  class Step {
   public:
    Step(Making& making, const char* what) noexcept : making_(making), as_(making.user_.get()) {
      if (making.user_) {
        bound_.emplace(making.seam_ != nullptr ? making.seam_->longestStep() : kLongestLevelStep);
      }
      if (making.seam_ != nullptr) making.seam_->stepMade(what);
    }
    ~Step() {
      if (bound_ && bound_->late()) making_.late_ = true;
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    Making& making_;
    std::optional<StepDeadline> bound_;
    Impersonating as_;
  };

  bool onAnotherComputer(std::wstring_view level, HANDLE handle) const {
    const bool said = OnRemoteVolume(handle);
    return seam_ != nullptr ? seam_->remote(level, said) : said;
  }

  bool isLink(std::wstring_view name, HANDLE handle) const {
    const bool said = IsLink(handle);
    return seam_ != nullptr ? seam_->isLink(name, said) : said;
  }

  // The level made in parent, where the user could make it: judged here on
  // this computer, by the other computer itself (the user's token reaching
  // it) there, which also names the owner.
  UniqueFile make(HANDLE parent, std::wstring_view name, OpenHow how) {
    const Step made(*this, "make a level");
    if (!asUser() && !UserMay(parent, FILE_ADD_SUBDIRECTORY)) return {};
    UserOwnedSecurity security;
    how.options = FILE_DIRECTORY_FILE;
    how.disposition = FILE_CREATE;
    how.security = asUser() ? nullptr : security.descriptor();
    Opened level = OpenInFolder(parent, name, how);
    if (level) return std::move(level.file);
    // Made by another start at the same moment: that one counts.
    how.disposition = FILE_OPEN;
    how.security = nullptr;
    return std::move(OpenInFolder(parent, name, how).file);
  }

  DataFolderSeam* seam_;
  Watcher watcher_;
  UniqueToken user_;
  bool wantedTheUser_ = false;
  bool late_ = false;
};

}  // namespace

DataFolderMade MakeDataFolderIn(const std::wstring& base, std::wstring_view name, DataFolderSeam* seam) {
  Making making(seam);
  // By its spelling or its drive: as the user from the first step, or not
  // at all.
  if (MayReachAnotherComputer(base) && !making.asTheUser()) return DataFolderMade::NotAsTheUser;
  UniqueFile level = making.openBase(base);
  // After a step that outlasted its bound, nothing more.
  for (const std::wstring_view levelName : {std::wstring_view(kVendorFolderName), name}) {
    if (level && !making.late()) level = making.openOrMake(level.get(), levelName);
  }
  if (making.late()) return DataFolderMade::Failed;
  if (level) return DataFolderMade::Done;
  return making.wantedTheUser() ? DataFolderMade::NotAsTheUser : DataFolderMade::Failed;
}


}  // namespace Kelmor
