// The file layer on POSIX hosts: where a path leads, and its folder opened
// for the operation; every step after that is the folder's.
#include "settings/disk/FileSystem.h"
#include "settings/disk/posix/Errors.h"
#include "settings/disk/posix/Files.h"
#include "settings/disk/posix/Folder.h"
#include "settings/text/Utf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace settings {
namespace {

// What a file put in another's place takes over from it: the permissions.
constexpr mode_t kKeptModeBits = 07777;
constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr int kMostLinksFollowed = 40;

std::string folderOf(const std::string& path) {
  const std::size_t separator = path.rfind('/');
  if (separator == std::string::npos) return ".";
  return separator == 0 ? "/" : path.substr(0, separator);
}

std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

Outcome<std::string> resolved(const std::string& name, const std::u16string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(name.c_str(), nullptr), &std::free);
  if (!real) return writingError(path, errno);
  return std::string(real.get());
}

class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(FileSystemSeam* seam) : seam_(seam) {}

  Outcome<std::optional<ReadPlace>> findToRead(const std::u16string& path) override {
    const std::string name = utf16ToUtf8(path);
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return std::optional<ReadPlace>();
      return readingError(path, errno);
    }
    Outcome<std::string> real = resolved(name, path);
    PASS_ON_FAILURE_AS(cannotOpen, path, real);
    Outcome<std::unique_ptr<PosixFolder>> folder = openFolder(folderOf(*real), path);
    PASS_ON_FAILURE_AS(cannotOpen, path, folder);
    return std::optional<ReadPlace>(ReadPlace{std::move(*folder), utf8ToUtf16(nameOf(*real))});
  }

  Outcome<SaveTarget> findSaveTarget(const std::u16string& path) override {
    const std::string name = utf16ToUtf8(path);
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) {
      // Only "no such file" means there is none yet; any other refusal
      // (access denied, a loop of links) ends the save.
      if (errno != ENOENT) return writingError(path, errno);
      return missingTarget(path);
    }
    Outcome<std::string> real = resolved(name, path);
    PASS_ON_FAILURE(real);
    Outcome<std::unique_ptr<PosixFolder>> folder = openFolder(folderOf(*real), path);
    PASS_ON_FAILURE(folder);
    SaveTarget target;
    target.name = utf8ToUtf16(nameOf(*real));
    // Judged as it stands in the folder opened, under its name there.
    if (::fstatat((*folder)->fd(), nameOf(*real).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return writingError(path, errno);
    }
    if (!S_ISREG(info.st_mode)) return writingError(path, S_ISDIR(info.st_mode) ? EISDIR : EACCES);
    // Root may write to a file without write permission; the program
    // leaves it as it is.
    if ((info.st_mode & kAnyWriteBit) == 0) return writingError(path, EACCES);
    target.hasOtherNames = info.st_nlink > 1;
    target.keptAttributes = info.st_mode & kKeptModeBits;
    target.stamp = stampOf(info);
    target.folder = std::move(*folder);
    return target;
  }

  void pause(std::chrono::milliseconds time) noexcept override {
    const std::timespec wait{static_cast<std::time_t>(time.count() / 1000),
                             static_cast<long>(time.count() % 1000) * 1000000L};
    ::nanosleep(&wait, nullptr);
  }

  std::chrono::milliseconds now() noexcept override {
    std::timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(time.tv_sec) * 1000 +
                                     time.tv_nsec / 1000000);
  }

  std::uint32_t varyingNumber() noexcept override {
    std::timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_nsec) ^ (static_cast<std::uint32_t>(::getpid()) << 16) ^
           (++calls_ * 0x9E3779B9u);
  }

 private:
  Outcome<std::unique_ptr<PosixFolder>> openFolder(const std::string& folder, const std::u16string& path) {
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return writingError(path, errno);
    if (seam_ != nullptr) seam_->folderOpened(utf8ToUtf16(folder));
    return std::make_unique<PosixFolder>(std::move(fd), utf8ToUtf16(folder), seam_);
  }

  // Where the links at path lead, followed by hand since the last one leads
  // nowhere; nothing is made, so nothing can be claimed as made.
  Outcome<SaveTarget> missingTarget(const std::u16string& path) {
    std::string current = utf16ToUtf8(path);
    for (int followed = 0;; ++followed) {
      struct stat info {};
      if (::lstat(current.c_str(), &info) != 0) {
        if (errno != ENOENT) return writingError(path, errno);
        break;
      }
      if (!S_ISLNK(info.st_mode) || followed == kMostLinksFollowed) return writingError(path, ELOOP);
      std::string leadsTo(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096), '\0');
      const ssize_t length = ::readlink(current.c_str(), leadsTo.data(), leadsTo.size());
      if (length <= 0) return writingError(path, errno);
      leadsTo.resize(static_cast<std::size_t>(length));
      current = leadsTo.front() == '/' ? leadsTo : folderOf(current) + "/" + leadsTo;
    }
    // Its folder must be there; the file is made in it by the save.
    Outcome<std::string> folder = resolved(folderOf(current), path);
    PASS_ON_FAILURE(folder);
    Outcome<std::unique_ptr<PosixFolder>> opened = openFolder(*folder, path);
    PASS_ON_FAILURE(opened);
    SaveTarget target;
    target.missing = true;
    target.name = utf8ToUtf16(nameOf(current));
    target.folder = std::move(*opened);
    return target;
  }

  FileSystemSeam* seam_;
  std::uint32_t calls_ = 0;
};

// One for the process, made before anything runs, so it needs no guarded
// first use.
PosixFileSystem g_files(nullptr);

}  // namespace

FileSystem& platformFileSystem() { return g_files; }

std::unique_ptr<FileSystem> platformFileSystemWith(FileSystemSeam& seam) {
  return std::make_unique<PosixFileSystem>(&seam);
}

}  // namespace settings
