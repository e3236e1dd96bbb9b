#include "settings/disk/win32/Errors.h"

#include "settings/disk/BrokenPromise.h"
#include "settings/disk/FileSystem.h"

#include "support/win32/EndAtOnce.h"
#include "support/win32/Handles.h"
#include "support/win32/WideText.h"

namespace settings {

std::u16string causeOf(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const Kelmor::UniqueLocalMemory<wchar_t*> owned(buffer);
  std::u16string text;
  if (length > 0 && owned) text = Kelmor::ToUtf16(std::wstring_view(owned.get(), length));
  while (!text.empty() && text.back() <= u' ') text.pop_back();
  return text.empty() ? unnamedCause(error) : text;
}

std::u16string systemCause(unsigned long code) { return causeOf(code); }

SettingsError::Refusal refusalOf(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
    case ERROR_USER_MAPPED_FILE:
    // A step that waited the whole patience, cancelled.
    case ERROR_OPERATION_ABORTED:
      return SettingsError::Refusal::Busy;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return SettingsError::Refusal::NameTaken;
    default:
      return SettingsError::Refusal::Other;
  }
}

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

SettingsError writingError(const std::u16string& path, DWORD error) {
  return cannotWrite(path, causeOf(error), refusalOf(error));
}

SettingsError readingError(const std::u16string& path, DWORD error) {
  const bool busy =
      error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_OPERATION_ABORTED;
  return cannotOpen(path, causeOf(error), busy ? SettingsError::Refusal::Busy : SettingsError::Refusal::Other);
}

SettingsError creatingError(const std::u16string& path, DWORD error) {
  return cannotCreate(path, causeOf(error), refusalOf(error));
}

Outcome<> outcomeOf(DWORD answer, SettingsError (*wording)(const std::u16string&, DWORD), const std::u16string& path) {
  if (answer == ERROR_SUCCESS) return {};
  return wording(path, answer);
}

Outcome<> outcomeOf(const Kelmor::Opened& opened, SettingsError (*wording)(const std::u16string&, DWORD),
                    const std::u16string& path) {
  return outcomeOf(opened.errorCode(), wording, path);
}

SettingsError refusedToTheUser(const std::u16string& path) { return cannotWrite(path, causeOf(ERROR_ACCESS_DENIED)); }

SettingsError tooLargeToSave(const std::u16string& path) { return cannotWrite(path, causeOf(ERROR_FILE_TOO_LARGE)); }
SettingsError tooLargeToRead(const std::u16string& path) { return cannotOpen(path, causeOf(ERROR_FILE_TOO_LARGE)); }

namespace {

// As the runtime's own failures end the program: at once, and no box. The
// words go to the standard error where there is one (a test's, a console's)
// and to a debugger.
[[noreturn]] void endWith(const BrokenPromiseWords& words) noexcept {
  const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (standardError != nullptr && standardError != INVALID_HANDLE_VALUE) {
    // Where the words cannot be written there is no one else to tell.
    static_cast<void>(WriteFile(standardError, words.text, static_cast<DWORD>(words.length), &written, nullptr));
  }
  OutputDebugStringA(words.text);
  Kelmor::EndAtOnce(Kelmor::kLibraryFaultStatus);
}

}  // namespace

#ifdef NDEBUG
extern "C" IMAGE_DOS_HEADER __ImageBase;

[[gnu::noinline]] void brokenPromise(const char* what) noexcept {
  const auto from = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  endWith(brokenPromiseWordsAt(what, from - reinterpret_cast<std::uintptr_t>(&__ImageBase)));
}
#else
void brokenPromise(const char* what, const Where& where) noexcept {
  endWith(brokenPromiseWords(what, where.file_name(), where.line(), where.function_name()));
}
#endif

}  // namespace settings
