#include "settings/disk/win32/Links.h"

#include "settings/disk/win32/Errors.h"

#include "support/win32/NtFiles.h"
#include "support/win32/WideText.h"

#include <winioctl.h>

#include <cstring>
#include <vector>

namespace settings {
namespace {

// Whether any name on the way to path, the last one included, is a link,
// junction or other reparse point; also true where that cannot be learnt.
// It only decides whether the path itself may stand for its final path.
bool mayPassAReparsePoint(const std::u16string& path) {
  // Past "C:\" or "\\server\share\", which are no links of the user's.
  std::size_t start = 3;
  if (path.compare(0, 2, u"\\\\") == 0) {
    start = path.find(u'\\', path.find(u'\\', 2) + 1);
    if (start == std::u16string::npos) return true;
  }
  for (std::size_t end = path.find(u'\\', start);; end = path.find(u'\\', end + 1)) {
    const std::u16string part = path.substr(0, end);
    const DWORD attributes = Kelmor::AttributesAt(Kelmor::WideText(part));
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    if (end == std::u16string::npos) return false;
  }
}

std::uint16_t wordAt(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::uint32_t longAt(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(wordAt(bytes, at)) | (static_cast<std::uint32_t>(wordAt(bytes, at + 2)) << 16);
}

// "a\.\b\..\c" is "a\c"; nothing goes above the root (the first parts kept).
std::u16string withoutDots(const std::u16string& path, std::size_t rootLength) {
  std::vector<std::u16string> parts;
  std::size_t at = rootLength;
  while (at <= path.size()) {
    std::size_t end = path.find(u'\\', at);
    if (end == std::u16string::npos) end = path.size();
    const std::u16string part = path.substr(at, end - at);
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::u16string joined = path.substr(0, rootLength);
  for (const std::u16string& part : parts) {
    if (!joined.empty() && joined.back() != u'\\') joined += u'\\';
    joined += part;
  }
  return joined;
}

// The length of a long-path root: "\\?\C:\" or "\\?\UNC\server\share\".
std::size_t rootLengthOf(const std::u16string& path) {
  constexpr std::u16string_view kUnc = u"\\\\?\\UNC\\";
  if (path.compare(0, kUnc.size(), kUnc) == 0) {
    const std::size_t share = path.find(u'\\', kUnc.size());
    if (share == std::u16string::npos) return path.size();
    const std::size_t end = path.find(u'\\', share + 1);
    return end == std::u16string::npos ? path.size() : end + 1;
  }
  // A drive's root in the long-path form: "\\?\C:\".
  return std::min<std::size_t>(path.size(), 7);
}

}  // namespace

PathParts partsOf(const std::u16string& path) {
  const std::size_t separator = path.find_last_of(u"\\/");
  if (separator == std::u16string::npos) return {std::u16string(), path};
  std::u16string folder = path.substr(0, separator);
  // "C:" and "\\?\C:" are a drive's current folder: its root is meant.
  if (!folder.empty() && folder.back() == u':') folder += u'\\';
  return {folder, path.substr(separator + 1)};
}

Outcome<std::u16string> whereItLeads(HANDLE file, const std::u16string& path) {
  const std::wstring final = Kelmor::FinalPathOf(file);
  if (!final.empty()) return Kelmor::ToUtf16(final);
  const DWORD error = GetLastError();
  if (!mayPassAReparsePoint(path)) return path;
  return writingError(path, error == ERROR_SUCCESS ? ERROR_NOT_SUPPORTED : error);
}

std::optional<std::u16string> symbolicLinkTargetIn(std::string_view data, const std::u16string& linkFolder) {
  // REPARSE_DATA_BUFFER for a symbolic link: tag, data length, reserved,
  // the substitute name's offset and length and the print name's (in bytes,
  // from the path buffer), flags, then the path buffer.
  constexpr std::size_t kPathBufferAt = 20;
  if (data.size() < kPathBufferAt || longAt(data, 0) != IO_REPARSE_TAG_SYMLINK) return std::nullopt;
  const std::size_t offset = wordAt(data, 8);
  const std::size_t length = wordAt(data, 10);
  const bool relative = (longAt(data, 16) & SYMLINK_FLAG_RELATIVE) != 0;
  if (length == 0 || length % 2 != 0 || kPathBufferAt + offset + length > data.size()) return std::nullopt;
  std::u16string name(length / 2, u'\0');
  std::memcpy(name.data(), data.data() + kPathBufferAt + offset, length);
  if (relative) {
    if (name.front() == u'\\') return std::nullopt;
    const std::u16string joined = linkFolder + (linkFolder.back() == u'\\' ? u"" : u"\\") + name;
    return withoutDots(joined, rootLengthOf(joined));
  }
  // The system's native form: "\??\C:\..." and "\??\UNC\...".
  constexpr std::u16string_view kNative = u"\\??\\";
  if (name.compare(0, kNative.size(), kNative) != 0) return std::nullopt;
  name[1] = u'\\';
  return withoutDots(name, rootLengthOf(name));
}

std::optional<std::u16string> symbolicLinkTarget(HANDLE file, const std::u16string& linkFolder) {
  std::string data;
  if (!Kelmor::ReparseDataOf(file, data)) return std::nullopt;
  return symbolicLinkTargetIn(data, linkFolder);
}

}  // namespace settings
