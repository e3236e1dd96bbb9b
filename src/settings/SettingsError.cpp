#include "settings/SettingsError.h"

namespace settings {
namespace {

std::u16string describe(const std::u16string& what, const std::u16string& path,
                        const std::u16string& cause) {
  return u"ファイル \"" + path + u"\" " + what + u" " + cause;
}

}  // namespace

SettingsError::SettingsError(std::u16string message) : message_(std::move(message)) {}

const char* SettingsError::what() const noexcept { return "the settings file cannot be read or written"; }

std::u16string cannotOpenMessage(const std::u16string& path, const std::u16string& cause) {
  return describe(u"を開けません。", path, cause);
}

std::u16string cannotCreateMessage(const std::u16string& path, const std::u16string& cause) {
  return describe(u"を作成できません。", path, cause);
}

std::u16string unnamedCause(unsigned long code) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + code % 10));
    code /= 10;
  } while (code != 0);
  return u"エラー " + digits;
}

std::u16string cannotWriteMessage(const std::u16string& path, const std::u16string& cause) {
  return describe(u"に書き込めません。", path, cause);
}

}  // namespace settings
