#include "settings/disk/posix/Errors.h"

#include "settings/disk/BrokenPromise.h"
#include "settings/disk/FileSystem.h"
#include "settings/text/Utf.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace settings {
namespace {

// strerror_r comes in two shapes, both safe on any thread: the GNU one
// returns the text, the POSIX one fills the buffer and returns 0.
[[maybe_unused]] const char* textOf(const char* text, const char*) { return text; }
[[maybe_unused]] const char* textOf(int result, const char* buffer) { return result == 0 ? buffer : "unknown error"; }

}  // namespace

SettingsError::Refusal refusalOf(int error) {
  switch (error) {
    case EBUSY:
    case ETXTBSY:
      return SettingsError::Refusal::Busy;
    case EEXIST:
      return SettingsError::Refusal::NameTaken;
    default:
      return SettingsError::Refusal::Other;
  }
}

bool isMissing(int error) { return error == ENOENT || error == ENOTDIR; }

std::u16string causeOf(int error) {
  char buffer[256] = {};
  return utf8ToUtf16(textOf(strerror_r(error, buffer, sizeof buffer), buffer));
}

SettingsError writingError(const std::u16string& path, int error) {
  return cannotWrite(path, causeOf(error), refusalOf(error));
}

// Reading is refused as busy by nothing here: no POSIX host locks a file
// against readers the way Windows does.
SettingsError readingError(const std::u16string& path, int error) { return cannotOpen(path, causeOf(error)); }

SettingsError creatingError(const std::u16string& path, int error) {
  return cannotCreate(path, causeOf(error), refusalOf(error));
}

std::u16string systemCause(unsigned long code) { return causeOf(static_cast<int>(code)); }

SettingsError tooLargeToSave(const std::u16string& path) { return cannotWrite(path, causeOf(EFBIG)); }
SettingsError tooLargeToRead(const std::u16string& path) { return cannotOpen(path, causeOf(EFBIG)); }

namespace {

[[noreturn]] void endWith(const BrokenPromiseWords& words) noexcept {
  static_cast<void>(std::fwrite(words.text, 1, words.length, stderr));  // nothing more to do where it fails
  std::abort();
}

}  // namespace

#ifdef NDEBUG
[[gnu::noinline]] void brokenPromise(const char* what) noexcept {
  endWith(brokenPromiseWordsAt(what, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))));
}
#else
void brokenPromise(const char* what, const Where& where) noexcept {
  endWith(brokenPromiseWords(what, where.file_name(), where.line(), where.function_name()));
}
#endif

}  // namespace settings
