/*
 * Builds the sentences a user reads when the settings file cannot be opened, created or written.
 * An error is made from a path and a cause: the path loses its long-path prefix, describe joins
 * the two into the message, and the bare cause is stored beside it. That separate cause lets a
 * later step word the error again for another path without nesting one message in another.
 */
#include "settings/disk/SettingsError.h"

namespace settings {
namespace {

// A path as the user knows it: Windows' long-path form "\\?\C:\..." is
// "C:\...", and "\\?\UNC\server\share\..." is "\\server\share\...".
std::u16string shown(const std::u16string& path) {
  constexpr std::u16string_view kUnc = u"\\\\?\\UNC\\";
  constexpr std::u16string_view kLong = u"\\\\?\\";
  // Tested before kLong, which is a prefix of kUnc: the other way round, "\\?\UNC\server\share"
  // would be shown as "UNC\server\share".
  if (path.compare(0, kUnc.size(), kUnc) == 0) return u"\\\\" + path.substr(kUnc.size());
  if (path.compare(0, kLong.size(), kLong) == 0) return path.substr(kLong.size());
  return path;
}

// The text in what follows the closing quote of the path, so it starts with the particle that
// belongs there. All three parameters have one type: swapped arguments still compile.
std::u16string describe(const std::u16string& what, const std::u16string& path,
                        const std::u16string& cause) {
  return u"ファイル \"" + shown(path) + u"\" " + what + u" " + cause;
}

}  // namespace

SettingsError::SettingsError(std::u16string message, std::u16string cause, Refusal refusal)
    : message_(std::move(message)), cause_(std::move(cause)), refusal_(refusal) {}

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
  // Runs at least once, so code 0 gives "0" and not an empty string. Digits come lowest first,
  // each put in front: 32 gives "2", then "32".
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

SettingsError cannotOpen(const std::u16string& path, const SettingsError& error) {
  return cannotOpen(path, error.cause(), error.refusal());
}

SettingsError cannotWrite(const std::u16string& path, const SettingsError& error) {
  return cannotWrite(path, error.cause(), error.refusal());
}

SettingsError cannotWriteInPlace(const std::u16string& path, const SettingsError& error, bool oldTextBack,
                                 const std::u16string& copy) {
  const std::u16string& cause = error.cause();
  const std::u16string outcome =
      oldTextBack ? u"元の内容に戻しました。" : u"元の内容に戻せませんでした。";
  // Where not even the copy could be written, there is nowhere to name.
  const std::u16string kept = copy.empty() ? std::u16string() : u"新しい内容は \"" + shown(copy) + u"\" に残してあります。";
  // The refusal of error is not handed on: the result has Other, so busy() is false even where
  // error was busy.
  return SettingsError(describe(u"に書き込めません。", path, cause) + u" " + outcome + kept, cause);
}

std::u16string notReachableAsTheUser(const std::u16string& folder) {
  return u"フォルダー \"" + shown(folder) + u"\" はほかのコンピューターにあり、ユーザー本人として開けないため、開きません。";
}

SettingsError recordNameTaken(const std::u16string& path, const std::u16string& inTheWay) {
  const std::u16string cause = u"変更の記録に使う名前 \"" + shown(inTheWay) + u"\" に、別のファイルかフォルダーがあります。";
  return SettingsError(describe(u"に書き込めません。", path, cause), cause);
}

}  // namespace settings
