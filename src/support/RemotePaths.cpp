#include "support/RemotePaths.h"

namespace Kelmor {
namespace {

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// "X:" then a separator: a drive letter's root.
bool isDriveRoot(std::u16string_view path) {
  return path.size() >= 3 && isLetter(path[0]) && path[1] == u':' && isSeparator(path[2]);
}

}  // namespace

bool mayBeOnAnotherComputer(std::u16string_view path) {
  if (isDriveRoot(path)) return false;
  // "\\?\", "\\.\" and "\??\" before a drive letter's root.
  if (path.size() >= 4 && isSeparator(path[0]) && (path[2] == u'?' || path[2] == u'.') && isSeparator(path[3]) &&
      (isSeparator(path[1]) || path[1] == u'?')) {
    return !isDriveRoot(path.substr(4));
  }
  return true;
}

bool isStreamName(std::u16string_view name) { return name.find(u':') != std::u16string_view::npos; }

}  // namespace Kelmor
