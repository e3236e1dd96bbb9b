/*
 * Builds the settings errors, whose messages are Japanese sentences for the user. The makers join
 * path and cause through describe and also store the cause bare, so that a caller can wrap it
 * again under another path without nesting messages.
 */
#include "settings/SettingsError.h"

namespace settings {
namespace {

// what continues the sentence after the quoted path, so it begins with a particle, as を does in
// を開けません。
std::u16string describe(const std::u16string& what, const std::u16string& path,
                        const std::u16string& cause) {
  return u"ファイル \"" + path + u"\" " + what + u" " + cause;
}

}  // namespace

SettingsError::SettingsError(std::u16string message, std::u16string cause, Refusal refusal)
    : message_(std::move(message)), cause_(std::move(cause)), refusal_(refusal) {}

const char* SettingsError::what() const noexcept { return "the settings file cannot be read or written"; }

SettingsError cannotOpen(const std::u16string& path, const std::u16string& cause,
                         SettingsError::Refusal refusal) {
  return SettingsError(describe(u"を開けません。", path, cause), cause, refusal);
}

SettingsError cannotCreate(const std::u16string& path, const std::u16string& cause,
                           SettingsError::Refusal refusal) {
  return SettingsError(describe(u"を作成できません。", path, cause), cause, refusal);
}

std::u16string unnamedCause(unsigned long code) {
  std::u16string digits;
  // The body runs once even for code 0, which gives "0"; 32 gives "2", then "32".
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + code % 10));
    code /= 10;
  } while (code != 0);
  return u"エラー " + digits;
}

SettingsError cannotWrite(const std::u16string& path, const std::u16string& cause,
                          SettingsError::Refusal refusal) {
  return SettingsError(describe(u"に書き込めません。", path, cause), cause, refusal);
}

// The outcome and the path of the copy go into the message only; the stored cause stays bare.
SettingsError cannotWriteInPlace(const std::u16string& path, const std::u16string& cause,
                                 bool oldTextBack, const std::u16string& copy) {
  const std::u16string outcome =
      oldTextBack ? u"元の内容に戻しました。" : u"元の内容に戻せませんでした。";
  return SettingsError(describe(u"に書き込めません。", path, cause) + u" " + outcome +
                           u"新しい内容は \"" + copy + u"\" に残してあります。",
                       cause);
}

}  // namespace settings
