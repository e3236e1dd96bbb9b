#include "settings/disk/win32/Folder.h"

#include "settings/disk/win32/Errors.h"
#include "settings/disk/win32/Files.h"
#include "settings/disk/BusyPatience.h"
#include "support/RemotePaths.h"

#include "support/win32/StepDeadline.h"
#include "support/win32/NtFiles.h"
#include "support/win32/UserAccess.h"
#include "support/win32/WideText.h"

namespace settings {
namespace {

// Fields not set here keep OpenHow's defaults; a caller that needs another share mode or
// disposition sets it afterwards.
Kelmor::OpenHow opening(ACCESS_MASK access, ULONG options) {
  Kelmor::OpenHow how;
  how.access = access;
  how.options = options;
  return how;
}

// Files of the program's own: never through a link at their name.
constexpr ULONG kOwnFile = FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT;

// A call that may wait on the system without end, bounded by the longest
// step: a failure once the deadline has passed is its cancelling. The
// seam's hook, made first, stands for such a wait in the tests.
template <class Hook, class Call>
DWORD bounded(Hook hook, Call call) {
  const Kelmor::StepDeadline bound(kLongestStep);
  hook();
  if (bound.late()) return ERROR_OPERATION_ABORTED;
  const DWORD answer = call();
  return answer != ERROR_SUCCESS && bound.late() ? ERROR_OPERATION_ABORTED : answer;
}

}  // namespace

// No token and a failed duplication both come back empty; a remote folder holding an empty token
// refuses everything in userMay().
UserToken anotherHandleTo(HANDLE user) noexcept {
  HANDLE copy = nullptr;
  if (user == nullptr ||
      !DuplicateHandle(GetCurrentProcess(), user, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return {};
  }
  return UserToken(copy);
}

// Impersonation begins in the initializer, so it is in place before the seam hears of the step.
Step::Step(const UserToken& user, FileSystemSeam* seam, const char* what) noexcept : as_(user.get()) {
  if (seam != nullptr) seam->stepMade(what);
}

// The folder owns the handle and the token; the seam is borrowed, may be null, and must outlive
// the folder.
Win32Folder::Win32Folder(Kelmor::UniqueFile handle, std::u16string path, bool remote, UserToken user,
                         FileSystemSeam* seam)
    : handle_(std::move(handle)), path_(std::move(path)), remote_(remote), user_(std::move(user)), seam_(seam) {}

bool Win32Folder::userMay(HANDLE object, DWORD desired) const {
  if (remote_) return static_cast<bool>(user_);
  const void* given = seam_ != nullptr ? seam_->securityOf(object == handle()) : nullptr;
  const bool answer = Kelmor::UserMay(object, desired, const_cast<void*>(given));
  return seam_ != nullptr ? seam_->userMay(answer) : answer;
}

bool Win32Folder::userMayRemove(HANDLE file) const {
  // Either right is enough, as in Windows' own rule for deleting, so the folder is asked when the
  // file itself refuses.
  return userMay(file, DELETE) || userMay(handle(), FILE_DELETE_CHILD);
}

Kelmor::Opened Win32Folder::lookAt(const std::u16string& name) const {
  const Step made = step("look");
  return open(name, opening(FILE_READ_ATTRIBUTES | READ_CONTROL, FILE_OPEN_REPARSE_POINT));
}

void Win32Folder::takeOverSecurity(HANDLE from, HANDLE to) const {
  const Step made = step("copy security");
  Kelmor::TakeOverSecurity(from, to);
}

DWORD Win32Folder::markForRemoval(HANDLE file, bool remove) const {
  const Step made = step("mark for removal");
  return markWithin(file, remove);
}

DWORD Win32Folder::markWithin(HANDLE file, bool remove) const {
  // Marking a file another program holds an opportunistic lock on breaks
  // it, and waits for that program to let go.
  return bounded([&] { if (seam_ != nullptr) seam_->marking(remove); },
                 [&] { return Kelmor::MarkForRemoval(file, remove); });
}

DWORD Win32Folder::rename(HANDLE file, const std::u16string& name, bool replacing) const {
  const Step made = step("rename");
  if (Kelmor::isStreamName(name)) return ERROR_INVALID_NAME;
  // Relative to the folder opened, which nothing put on the way since can
  // change; on another computer by the full path (a rename's root must be
  // none on the network).
  const HANDLE root = remote_ ? nullptr : handle();
  // A rename over a file breaks another program's opportunistic lock on it
  // and waits for that program to let go, which it may never do.
  return bounded([&] { if (seam_ != nullptr) seam_->renaming(name, root == nullptr); }, [&] {
    return Kelmor::RenameInFolder(file, root, Kelmor::ToWide(root == nullptr ? pathOf(name) : name), replacing);
  });
}

Kelmor::Opened Win32Folder::open(const std::u16string& name, const Kelmor::OpenHow& how) const {
  if (seam_ != nullptr) seam_->opening(name, how.options);
  Kelmor::Opened opened = Kelmor::OpenInFolder(handle(), Kelmor::ToWide(name), how);
  if (seam_ == nullptr) return opened;
  const long told = seam_->openAnswered(opened.status);
  if (told != opened.status) {
    opened.status = told;
    // What the seam says it answered is what the layer has, handle and all.
    if (told < 0) opened.file.reset();
    Kelmor::SettleOplockBreak(opened);
  }
  return opened;
}

Outcome<> Win32Folder::outcomeOfOpening(const Kelmor::Opened& opened,
                                        SettingsError (*wording)(const std::u16string&, DWORD),
                                        const std::u16string& name) const {
  if (opened) return {};
  return outcomeOf(opened, wording, pathOf(name));
}

std::u16string Win32Folder::pathOf(const std::u16string& name) const {
  // A drive's root already ends in a separator: "C:\" and "a.ini" give "C:\a.ini", while "C:\b"
  // gives "C:\b\a.ini". The test for empty comes first because back() needs a character.
  return path_ + (!path_.empty() && path_.back() == u'\\' ? u"" : u"\\") + name;
}

bool Win32Folder::isOwnFileHere(HANDLE file, const std::u16string& name) const {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!Kelmor::InformationOf(file, information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    return false;
  }
  const std::wstring final = Kelmor::FinalPathOf(file);
  if (final.empty()) return true;
  const std::wstring expected = Kelmor::ToWide(pathOf(name));
  return CompareStringOrdinal(final.data(), static_cast<int>(final.size()), expected.data(),
                              static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

bool Win32Folder::standsHere(HANDLE file) const {
  // Opened without following a link at the name: a link there is what was
  // opened, and says so. (Wine follows a Unix link whatever the open asks,
  // and names a file by the path it noted for its folder, which a rename
  // of that folder since makes another's: there is nothing to ask it.)
  BY_HANDLE_FILE_INFORMATION information{};
  if (!Kelmor::InformationOf(file, information) ||
      (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    return false;
  }
  // A file on another computer, in a folder on this one, came through
  // something put on the way since the folder was judged.
  return remote_ || !fileOnAnotherComputer(file);
}

bool Win32Folder::fileOnAnotherComputer(HANDLE file) const {
  const bool saidRemote = Kelmor::OnRemoteVolume(file);
  return seam_ != nullptr ? seam_->remote(saidRemote) : saidRemote;
}

Outcome<std::optional<FileContents>> Win32Folder::read(const std::u16string& name) {
  const Step made = step("read");
  // Everything shared: a writer that lets others read is no reason to wait.
  const Kelmor::Opened opened =
      open(name, opening(GENERIC_READ, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT));
  if (!opened && isMissing(opened.errorCode())) return std::optional<FileContents>();
  PASS_ON_FAILURE(outcomeOfOpening(opened, readingError, name));
  if (!standsHere(opened.file.get())) return readingError(pathOf(name), ERROR_ACCESS_DENIED);
  if (!userMay(opened.file.get(), FILE_READ_DATA)) return readingError(pathOf(name), ERROR_ACCESS_DENIED);
  Outcome<FileStamp> stamp = stampOf(opened.file.get(), pathOf(name));
  PASS_ON_FAILURE(stamp);
  Outcome<std::string> bytes = readWhole(opened.file.get(), pathOf(name), kLargestSettingsFile);
  PASS_ON_FAILURE(bytes);
  return std::optional<FileContents>(FileContents{std::move(*bytes), *stamp});
}

Outcome<std::optional<FileStamp>> Win32Folder::stamp(const std::u16string& name) {
  const Step made = step("stamp");
  const Kelmor::Opened opened =
      open(name, opening(FILE_READ_ATTRIBUTES, FILE_OPEN_REPARSE_POINT));
  if (!opened && isMissing(opened.errorCode())) return std::optional<FileStamp>();
  PASS_ON_FAILURE(outcomeOfOpening(opened, writingError, name));
  Outcome<FileStamp> stamp = stampOf(opened.file.get(), pathOf(name));
  PASS_ON_FAILURE(stamp);
  return std::optional<FileStamp>(*stamp);
}

Outcome<std::unique_ptr<OpenFile>> Win32Folder::openInPlace(const std::u16string& name) {
  const Step made = step("open in place");
  // Readers may go on reading; nobody else writes meanwhile.
  Kelmor::OpenHow how = opening(GENERIC_READ | GENERIC_WRITE, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
  how.share = FILE_SHARE_READ;
  Kelmor::Opened opened = open(name, how);
  PASS_ON_FAILURE(outcomeOfOpening(opened, writingError, name));
  if (!standsHere(opened.file.get())) return refusedToTheUser(pathOf(name));
  if (!userMay(opened.file.get(), FILE_WRITE_DATA)) return refusedToTheUser(pathOf(name));
  return std::unique_ptr<OpenFile>(std::make_unique<Win32File<OpenFile>>(std::move(opened.file), pathOf(name)));
}

Outcome<std::unique_ptr<TemporaryFile>> Win32Folder::createTemporary(const std::u16string& name,
                                                                     std::uint32_t attributes) {
  const Step made = step("create");
  Kelmor::UserOwnedSecurity security;
  Kelmor::OpenHow how = opening(GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC | WRITE_OWNER, kOwnFile);
  how.disposition = FILE_CREATE;
  how.share = 0;
  how.attributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
  // Another computer names its own owners.
  how.security = remote_ ? nullptr : security.descriptor();
  Kelmor::Opened opened = open(name, how);
  PASS_ON_FAILURE(outcomeOfOpening(opened, creatingError, name));
  return std::unique_ptr<TemporaryFile>(std::make_unique<Win32Temporary>(std::move(opened.file), pathOf(name), *this));
}

Outcome<std::optional<std::string>> Win32Folder::readOwn(const std::u16string& name, std::uint64_t limit) {
  const Step made = step("read own");
  const Kelmor::Opened opened = open(name, opening(GENERIC_READ, kOwnFile));
  // A folder under the name is not the program's either.
  if (!opened && (isMissing(opened.errorCode()) || opened.isFolder())) return std::optional<std::string>();
  PASS_ON_FAILURE(outcomeOfOpening(opened, readingError, name));
  // Not the program's: left unread.
  std::uint64_t size = 0;
  if (!isOwnFileHere(opened.file.get(), name) || !userMay(opened.file.get(), FILE_READ_DATA) ||
      !Kelmor::SizeOf(opened.file.get(), size) || size > limit) {
    return std::optional<std::string>();
  }
  Outcome<std::string> bytes = readWhole(opened.file.get(), pathOf(name), limit);
  PASS_ON_FAILURE(bytes);
  return std::optional<std::string>(std::move(*bytes));
}

Outcome<> Win32Folder::removeOwn(const std::u16string& name) {
  const Step made = step("remove own");
  const Kelmor::Opened opened = open(name, opening(DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL, kOwnFile));
  if (!opened && isMissing(opened.errorCode())) return {};
  PASS_ON_FAILURE(outcomeOfOpening(opened, writingError, name));
  if (!isOwnFileHere(opened.file.get(), name) || !userMayRemove(opened.file.get())) {
    return refusedToTheUser(pathOf(name));
  }
  return outcomeOf(markWithin(opened.file.get(), true), writingError, pathOf(name));
}

std::vector<std::u16string> Win32Folder::namesBeginningWith(std::u16string_view start) {
  const Step made = step("list");
  std::vector<std::wstring> names;
  std::vector<std::u16string> found;
  // A folder that cannot be listed looks the same as one without a match.
  if (!Kelmor::NamesInFolder(handle(), names)) return found;
  for (const std::wstring& name : names) {
    // The case must match exactly. A name shorter than start never matches, and an empty start
    // matches every name.
    if (Kelmor::ToUtf16(name).compare(0, start.size(), start) == 0) found.push_back(Kelmor::ToUtf16(name));
  }
  return found;
}

}  // namespace settings
