/*
 * Builds, checks and replays the record of a change in place. A ChangeRecord writes it before the
 * change and removes it afterwards unless told to keep it; finishInterruptedChange reads a
 * leftover one, and only a record whose hashes and length all agree may alter the settings file.
 */
#include "settings/ChangeRecord.h"

#include "settings/BusyPatience.h"

#include <cstring>

namespace settings {
namespace {

// Layout, every number little-endian: the mark, the file's volume and
// number, the text's length and hash, the hash of all that, then the text.
constexpr char kMark[16] = {'T', 'o', 'l', 'v', 'a', 'n', 'e', ' ', 'c', 'h', 'a', 'n', 'g', 'e', '\r', '\n'};
// The offsets come to 16, 24, 32, 40 and 48 for the five numbers, and 56 for the text.
constexpr std::size_t kVolumeAt = sizeof kMark;
constexpr std::size_t kNumberAt = kVolumeAt + 8;
constexpr std::size_t kLengthAt = kNumberAt + 8;
constexpr std::size_t kTextHashAt = kLengthAt + 8;
constexpr std::size_t kHeadHashAt = kTextHashAt + 8;
constexpr std::size_t kTextAt = kHeadHashAt + 8;

// FNV-1a, 64 bits: a torn or altered record fails it all but surely.
std::uint64_t hashOf(std::string_view bytes) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char byte : bytes) {
    // The cast keeps bytes above 0x7F from being sign-extended into the upper bits of the hash.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

void put(std::string& bytes, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

// Reads the highest byte first, undoing put. The caller must make sure that eight bytes exist at
// that place.
std::uint64_t get(std::string_view bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (int index = 7; index >= 0; --index) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(index)]);
  }
  return value;
}

}  // namespace

std::u16string changeRecordPathFor(const std::u16string& path) { return path + u".tolvane-change"; }

std::string changeRecordOf(const FileStamp& file, std::string_view text) {
  std::string bytes(kMark, sizeof kMark);
  bytes.reserve(kTextAt + text.size());
  put(bytes, file.volume);
  put(bytes, file.number);
  put(bytes, text.size());
  put(bytes, hashOf(text));
  // The hash is computed before put appends anything, so it covers exactly the first 48 bytes, as
  // the reader expects.
  put(bytes, hashOf(bytes));
  bytes += text;
  return bytes;
}

ReadChangeRecord readChangeRecord(std::string_view bytes) {
  ReadChangeRecord record;
  const std::string_view mark(kMark, sizeof kMark);
  // Made, but cut short before or while its mark was written.
  const bool ours = bytes.size() < mark.size() ? mark.substr(0, bytes.size()) == bytes
                                               : bytes.substr(0, mark.size()) == mark;
  if (!ours) return record;
  // An empty file gets here too, since an empty prefix matches the mark.
  record.state = ReadChangeRecord::State::Unproven;
  // The size test must come first: get and the hash need the whole head.
  if (bytes.size() < kTextAt || get(bytes, kHeadHashAt) != hashOf(bytes.substr(0, kHeadHashAt))) {
    return record;
  }
  const std::uint64_t length = get(bytes, kLengthAt);
  // The subtraction cannot wrap after the size test above. A record of 60 bytes must state a
  // length of 4.
  if (length != bytes.size() - kTextAt) return record;
  const std::string_view text = bytes.substr(kTextAt);
  if (get(bytes, kTextHashAt) != hashOf(text)) return record;
  record.state = ReadChangeRecord::State::Proven;
  record.file.volume = get(bytes, kVolumeAt);
  record.file.number = get(bytes, kNumberAt);
  // A view into the caller's bytes, which must outlive the record.
  record.text = text;
  return record;
}

ChangeRecord::ChangeRecord(FileSystem& files, const std::u16string& path)
    : files_(files), recordPath_(changeRecordPathFor(path)) {}

ChangeRecord::~ChangeRecord() {
  if (written_ && !kept_) files_.removeQuietly(recordPath_);
}

Outcome<> ChangeRecord::write(const FileStamp& file, std::string_view text) {
  Outcome<> written = writeNewFile(files_, recordPath_, changeRecordOf(file, text));
  // Stays false after a failure, so the destructor never removes a file that was there before.
  written_ = static_cast<bool>(written);
  return written;
}

Outcome<> finishInterruptedChange(FileSystem& files, const std::u16string& path) {
  const std::u16string recordPath = changeRecordPathFor(path);
  BusyPatience patience(files);
  const Outcome<std::optional<FileContents>> bytes =
      patience.retried([&] { return files.readIfExists(recordPath); });
  if (!bytes) return bytes.error();
  if (!*bytes) return {};
  const ReadChangeRecord record = readChangeRecord((*bytes)->bytes);
  if (record.state == ReadChangeRecord::State::NotOurs) return {};
  if (record.state == ReadChangeRecord::State::Proven) {
    const Outcome<std::optional<FileStamp>> now = files.stampIfExists(path);
    if (!now) return now.error();
    if (*now && (*now)->sameFile(record.file)) {
      const Outcome<std::unique_ptr<OpenFile>> opened = patience.retried([&] { return files.openInPlace(path); });
      if (!opened) return opened.error();
      OpenFile& file = **opened;
      // The name may have been given to another file since it was looked at.
      const Outcome<FileStamp> stamp = file.stamp();
      if (!stamp) return stamp.error();
      if (stamp->sameFile(record.file)) {
        // The order matters when the old text was longer: with 10 old bytes and 6 new ones, the
        // write covers the first 6 and setLength cuts the other 4. Being cut short here again does
        // no harm, as the record still holds the whole text.
        Outcome<> finished = file.writeAt(0, record.text);
        if (finished) finished = file.setLength(record.text.size());
        if (finished) finished = file.flush();
        if (!finished) return finished;
      }
    }
  }
  // Reached when the change is finished, the record is unproven, or its file is no longer at the
  // path. Each error returns earlier and leaves the record for another try.
  files.removeQuietly(recordPath);
  return {};
}

}  // namespace settings
