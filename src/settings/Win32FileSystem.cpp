// The file layer on Windows.
#include "settings/FileSystem.h"
#include "settings/SettingsError.h"

#include "support/Handles.h"

#include <windows.h>

namespace settings {
namespace {

const wchar_t* wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The system's own words for an error code, without the trailing line break.
std::u16string causeOf(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const support::UniqueLocalMemory<wchar_t*> owned(buffer);
  std::u16string text;
  if (length > 0 && owned) text.assign(reinterpret_cast<const char16_t*>(owned.get()), length);
  while (!text.empty() && text.back() <= u' ') text.pop_back();
  return text.empty() ? unnamedCause(error) : text;
}

class Win32WritableFile final : public WritableFile {
 public:
  Win32WritableFile(support::UniqueFile file, std::u16string path)
      : file_(std::move(file)), path_(std::move(path)) {}

  void write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
      DWORD written = 0;
      if (!WriteFile(file_.get(), bytes.data(), chunk, &written, nullptr)) fail();
      bytes.remove_prefix(written);
    }
  }

  void flushAndClose() override {
    if (!FlushFileBuffers(file_.get())) fail();
    if (!CloseHandle(file_.release())) fail();
  }

 private:
  [[noreturn]] void fail() const { throw cannotWrite(path_, causeOf(GetLastError())); }

  support::UniqueFile file_;
  std::u16string path_;
};

// Windows' own answer to where a file is: links, junctions and mount points
// on the way followed. Wine answers the same for a Unix symbolic link.
std::u16string finalPathOf(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length);
  }
  return std::u16string(path.begin(), path.end());
}

std::unique_ptr<WritableFile> openForWriting(const std::u16string& path, DWORD disposition) {
  support::UniqueFile file(CreateFileW(wide(path), GENERIC_WRITE, 0, nullptr, disposition,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw cannotCreate(path, causeOf(GetLastError()));
  return std::make_unique<Win32WritableFile>(std::move(file), path);
}

class Win32FileSystem final : public FileSystem {
 public:
  SaveTarget saveTarget(const std::u16string& path) override {
    const support::UniqueFile file(CreateFileW(wide(path), FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                               nullptr));
    if (!file) return {path, false};
    BY_HANDLE_FILE_INFORMATION information{};
    const bool hasOtherNames =
        GetFileInformationByHandle(file.get(), &information) && information.nNumberOfLinks > 1;
    std::u16string target = finalPathOf(file.get());
    return {target.empty() ? path : std::move(target), hasOtherNames};
  }

  std::optional<std::string> readIfExists(const std::u16string& path) override {
    support::UniqueFile file(CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
      throw cannotOpen(path, causeOf(error));
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
        throw cannotOpen(path, causeOf(GetLastError()));
      }
      if (got == 0) break;
      bytes.append(buffer, got);
    }
    return bytes;
  }

  std::unique_ptr<WritableFile> create(const std::u16string& path) override {
    return openForWriting(path, CREATE_ALWAYS);
  }

  std::unique_ptr<WritableFile> rewrite(const std::u16string& path) override {
    return openForWriting(path, TRUNCATE_EXISTING);
  }

  void replace(const std::u16string& source, const std::u16string& target) override {
    if (!MoveFileExW(wide(source), wide(target),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      throw cannotWrite(target, causeOf(GetLastError()));
    }
  }

  void removeQuietly(const std::u16string& path) noexcept override { DeleteFileW(wide(path)); }
};

// One for the process, made before anything runs, so it needs no guarded
// first use.
Win32FileSystem g_files;

}  // namespace

FileSystem& platformFileSystem() { return g_files; }

}  // namespace settings
