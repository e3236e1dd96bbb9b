// The environment the programs under test start in: variables, the
// prefix's registry, the stand-in service, copies of the program.
#include "driver/Shared.h"

#include <cctype>
#include <cstdlib>
#include <cwchar>

namespace e2e {

std::wstring detail::Widen(const std::string& text) { return {text.begin(), text.end()}; }

using detail::Widen;
using detail::WindowsPathOf;

std::wstring EnvironmentPath(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return {};
  // A Windows path already ("C:\\..."): an installed program, say.
  if (std::isalpha(static_cast<unsigned char>(value[0])) && value[1] == ':') return Widen(value);
  return WindowsPathOf(value);
}

PrefixSetting::PrefixSetting(const wchar_t* key, const wchar_t* name, DWORD value)
    : key_(key), name_(name) {
  Replace(REG_DWORD, &value, sizeof value);
}

PrefixSetting::PrefixSetting(const wchar_t* key, const wchar_t* name, const wchar_t* value)
    : key_(key), name_(name) {
  Replace(REG_SZ, value, static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t)));
}

void PrefixSetting::Replace(DWORD type, const void* data, DWORD size) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS) {
    return;
  }
  DWORD oldSize = 0;
  if (RegQueryValueExW(handle, name_.c_str(), nullptr, &oldType_, nullptr, &oldSize) ==
      ERROR_SUCCESS) {
    old_.resize(oldSize);
    RegQueryValueExW(handle, name_.c_str(), nullptr, &oldType_, old_.data(), &oldSize);
    hadOld_ = true;
  }
  RegSetValueExW(handle, name_.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(handle);
}

PrefixSetting::~PrefixSetting() {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS) {
    return;
  }
  if (hadOld_) {
    RegSetValueExW(handle, name_.c_str(), 0, oldType_, old_.data(), static_cast<DWORD>(old_.size()));
  } else {
    RegDeleteValueW(handle, name_.c_str());
  }
  RegCloseKey(handle);
}

namespace {

// A variable of this process's environment, empty when it has none.
std::wstring EnvironmentText(const wchar_t* name) {
  std::wstring text(GetEnvironmentVariableW(name, nullptr, 0), L'\0');
  if (!text.empty()) text.resize(GetEnvironmentVariableW(name, text.data(), static_cast<DWORD>(text.size())));
  return text;
}

}  // namespace

std::wstring TemporaryFolder() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return temp;
}

std::wstring OwnPath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

EnvironmentSetting::EnvironmentSetting(const wchar_t* name, const std::wstring& value)
    : name_(name), old_(EnvironmentText(name)), hadOld_(GetEnvironmentVariableW(name, nullptr, 0) > 0) {
  SetEnvironmentVariableW(name, value.c_str());
}

EnvironmentSetting::~EnvironmentSetting() {
  SetEnvironmentVariableW(name_.c_str(), hadOld_ ? old_.c_str() : nullptr);
}

ProgramCopy::ProgramCopy(const std::wstring& folderName)
    : folder_(TemporaryFolder() + folderName),
      copied_(folder_ && CopyFileW(EnvironmentPath("TOLVANE_EXE").c_str(), Exe().c_str(), FALSE)) {}

bool ProgramCopy::Put(const std::wstring& source, const std::wstring& fileName) const {
  return CopyFileW(source.c_str(), (Folder() + L"\\" + fileName).c_str(), FALSE) != FALSE;
}

void InstallStandInService() {
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  CopyFileW(EnvironmentPath("TOLVANE_STANDIN").c_str(),
            (std::wstring(system) + L"\\srclient.dll").c_str(), FALSE);
}

}  // namespace e2e
