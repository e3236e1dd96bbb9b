#include "settings/disk/ChangeRecord.h"

#include "settings/disk/TemporaryNames.h"

#include <algorithm>
#include <cstring>

namespace settings {
namespace {

// The layout, every number little-endian: the mark, the layout's version,
// the file's volume and number (two words), the old text's length and
// hash, the new text's length and hash, the hash of all that, then the two
// texts. Version 1.1.5 wrote the first layout, which has no version: the
// mark, the volume and the low word of the number, the text's length and
// hash, the head's hash and the one text.
constexpr char kMark[16] = {'T', 'o', 'l', 'v', 'a', 'n', 'e', ' ', 'c', 'h', 'a', 'n', 'g', 'e', '\r', '\n'};
constexpr std::uint64_t kLayout = 2;
constexpr std::size_t kLayoutAt = sizeof kMark;
constexpr std::size_t kVolumeAt = kLayoutAt + 8;
constexpr std::size_t kNumberAt = kVolumeAt + 8;
constexpr std::size_t kNumberHighAt = kNumberAt + 8;
constexpr std::size_t kOldLengthAt = kNumberHighAt + 8;
constexpr std::size_t kOldHashAt = kOldLengthAt + 8;
constexpr std::size_t kLengthAt = kOldHashAt + 8;
constexpr std::size_t kTextHashAt = kLengthAt + 8;
constexpr std::size_t kHeadHashAt = kTextHashAt + 8;
constexpr std::size_t kTextsAt = kHeadHashAt + 8;

namespace first {
constexpr std::size_t kVolumeAt = sizeof kMark;
constexpr std::size_t kNumberAt = kVolumeAt + 8;
constexpr std::size_t kLengthAt = kNumberAt + 8;
constexpr std::size_t kTextHashAt = kLengthAt + 8;
constexpr std::size_t kHeadHashAt = kTextHashAt + 8;
constexpr std::size_t kTextAt = kHeadHashAt + 8;
}  // namespace first

// FNV-1a, 64 bits: a torn or altered record fails it all but surely.
std::uint64_t hashOf(std::string_view bytes) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

void put(std::string& bytes, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}

std::uint64_t get(std::string_view bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (int index = 7; index >= 0; --index) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(index)]);
  }
  return value;
}

bool headProves(std::string_view bytes, std::size_t headHashAt) {
  return bytes.size() >= headHashAt + 8 && get(bytes, headHashAt) == hashOf(bytes.substr(0, headHashAt));
}

ReadChangeRecord readCurrentLayout(std::string_view bytes) {
  ReadChangeRecord record;
  if (!headProves(bytes, kHeadHashAt) || get(bytes, kLayoutAt) != kLayout) return record;
  const std::uint64_t oldLength = get(bytes, kOldLengthAt);
  const std::uint64_t length = get(bytes, kLengthAt);
  const std::size_t room = bytes.size() - kTextsAt;
  if (oldLength > room || length != room - oldLength) return record;
  // Within the bytes, so within a size_t.
  const auto oldSize = static_cast<std::size_t>(oldLength);
  const std::string_view old = bytes.substr(kTextsAt, oldSize);
  const std::string_view text = bytes.substr(kTextsAt + oldSize);
  if (get(bytes, kOldHashAt) != hashOf(old) || get(bytes, kTextHashAt) != hashOf(text)) return record;
  record.proven = true;
  record.file.volume = get(bytes, kVolumeAt);
  record.file.number = get(bytes, kNumberAt);
  record.file.numberHigh = get(bytes, kNumberHighAt);
  record.old = old;
  record.text = text;
  return record;
}

ReadChangeRecord readFirstLayout(std::string_view bytes) {
  ReadChangeRecord record;
  if (!headProves(bytes, first::kHeadHashAt) || get(bytes, first::kLengthAt) != bytes.size() - first::kTextAt) {
    return record;
  }
  const std::string_view text = bytes.substr(first::kTextAt);
  if (get(bytes, first::kTextHashAt) != hashOf(text)) return record;
  record.proven = true;
  record.file.volume = get(bytes, first::kVolumeAt);
  record.file.number = get(bytes, first::kNumberAt);
  record.text = text;
  return record;
}

// What a record does to the file it is for.
enum class Finish {
  // The file holds the old text or a mixture the change can have left: the
  // record's text goes in.
  Write,
  // The file holds the new text already, or what someone wrote since.
  Leave,
};

// 1.1.5 wrote its record and at once began the change: each write of the
// change came within this time of the record's own last write.
constexpr std::uint64_t kFirstLayoutChangeTicks = 10 * kStampTicksPerSecond;

// A record of the first layout keeps neither the old text nor its length,
// so what the file holds tells nothing: the times do. A file not written
// since the record still holds the old text (the change had not begun); a
// file written within a moment of it holds what the change wrote; a file
// written later holds what someone else wrote since.
Finish firstLayoutFinish(const FileStamp& file, const FileStamp& recordStamp) {
  if (file.lastWrite <= recordStamp.lastWrite) return Finish::Write;
  return file.lastWrite - recordStamp.lastWrite <= kFirstLayoutChangeTicks ? Finish::Write : Finish::Leave;
}

// recordStamp: how the record stood when it was read.
Outcome<Finish> finishFor(const ReadChangeRecord& record, OpenFile& file, const FileStamp& stamp,
                          const FileStamp& recordStamp) {
  if (!record.old) return firstLayoutFinish(stamp, recordStamp);
  // Longer than any mixture of the two texts: written since.
  if (stamp.size > std::max(record.old->size(), record.text.size())) return Finish::Leave;
  const Outcome<std::string> current = file.readAll();
  PASS_ON_FAILURE(current);
  const bool due = *current != record.text && leftByTheChange(*current, *record.old, record.text);
  return due ? Finish::Write : Finish::Leave;
}

}  // namespace

std::u16string changeRecordNameFor(const std::u16string& name) { return name + u".tolvane-change"; }

std::string changeRecordHeadOf(const FileStamp& file, std::string_view old, std::string_view text) {
  std::string bytes(kMark, sizeof kMark);
  put(bytes, kLayout);
  put(bytes, file.volume);
  put(bytes, file.number);
  put(bytes, file.numberHigh);
  put(bytes, old.size());
  put(bytes, hashOf(old));
  put(bytes, text.size());
  put(bytes, hashOf(text));
  put(bytes, hashOf(bytes));
  return bytes;
}

std::string changeRecordOf(const FileStamp& file, std::string_view old, std::string_view text) {
  std::string bytes = changeRecordHeadOf(file, old, text);
  bytes.reserve(bytes.size() + old.size() + text.size());
  bytes += old;
  bytes += text;
  return bytes;
}

ReadChangeRecord readChangeRecord(std::string_view bytes) {
  if (bytes.size() < sizeof kMark || bytes.substr(0, sizeof kMark) != std::string_view(kMark, sizeof kMark)) {
    return {};
  }
  ReadChangeRecord record = readCurrentLayout(bytes);
  return record.proven ? record : readFirstLayout(bytes);
}

bool leftByTheChange(std::string_view current, std::string_view old, std::string_view text) {
  if (current == text) return true;
  const std::size_t oldLength = old.size();
  const std::size_t longest = std::max(oldLength, text.size());
  const std::size_t length = current.size();
  if (length < oldLength || length > longest) return false;
  // Lengthened first: past the old text's end, the new text's bytes.
  if (length > oldLength && current.substr(oldLength) != text.substr(oldLength, length - oldLength)) return false;
  // Then written over the old text from its start: a part of the new text,
  // then the rest of the old one.
  const std::size_t over = std::min(oldLength, text.size());
  std::size_t written = 0;
  while (written < over && current[written] == text[written]) ++written;
  std::size_t oldFrom = oldLength;
  while (oldFrom > 0 && current[oldFrom - 1] == old[oldFrom - 1]) --oldFrom;
  if (oldFrom > written) return false;
  // Nothing is written over the old text before the lengthening is done.
  return oldFrom == 0 || length == longest;
}

ChangeRecord::ChangeRecord(FileSystem& files, Folder& folder, const std::u16string& name, BusyPatience& patience)
    : files_(files), folder_(folder), recordName_(changeRecordNameFor(name)), patience_(patience) {}

ChangeRecord::~ChangeRecord() {
  // A record that cannot be removed now finishes nothing twice: by then the
  // file holds the new text, which the next start leaves as it finds it.
  if (written_ && !kept_) patience_.retried([&] { return folder_.removeOwn(recordName_); }).ignore();  // harmless then
}

Outcome<> ChangeRecord::write(const FileStamp& file, std::string_view old, std::string_view text) {
  // In parts: the two texts are not copied into one more.
  Outcome<> written = writeNewFile(files_, folder_, recordName_, {changeRecordHeadOf(file, old, text), old, text});
  written_ = written.has_value();
  return written;
}

Outcome<> finishInterruptedChange(Folder& folder, const std::u16string& name, BusyPatience& patience) {
  const std::u16string recordName = changeRecordNameFor(name);
  const Outcome<std::optional<std::string>> bytes =
      patience.retried([&] { return folder.readOwn(recordName, kLargestChangeRecord); });
  PASS_ON_FAILURE(bytes);
  if (!bytes->has_value()) return {};
  const ReadChangeRecord record = readChangeRecord(**bytes);
  if (!record.proven) return {};
  const Outcome<std::optional<FileStamp>> recordStamp = folder.stamp(recordName);
  PASS_ON_FAILURE(recordStamp);
  const Outcome<std::optional<FileStamp>> there = folder.stamp(name);
  PASS_ON_FAILURE(there);
  if (there->has_value() && (*there)->sameFile(record.file)) {
    const Outcome<std::unique_ptr<OpenFile>> opened = patience.retried([&] { return folder.openInPlace(name); });
    PASS_ON_FAILURE(opened);
    OpenFile& file = **opened;
    // The name may have been given to another file since it was looked at.
    const Outcome<FileStamp> stamp = file.stamp();
    PASS_ON_FAILURE(stamp);
    const Outcome<Finish> finish = stamp->sameFile(record.file) && recordStamp->has_value()
                                       ? finishFor(record, file, *stamp, **recordStamp)
                                       : Finish::Leave;
    PASS_ON_FAILURE(finish);
    if (*finish == Finish::Write) {
      PASS_ON_FAILURE(file.writeAt(0, record.text));
      PASS_ON_FAILURE(file.setLength(record.text.size()));
      PASS_ON_FAILURE(file.flush());
    }
  }
  // A record left now is read again at the next start, which leaves a file
  // already changed as it is.
  patience.retried([&] { return folder.removeOwn(recordName); }).ignore();
  return {};
}

Outcome<> finishInterruptedChange(FileSystem& files, const std::u16string& path) {
  const Outcome<std::optional<ReadPlace>> place = files.findToRead(path);
  PASS_ON_FAILURE(place);
  if (!place->has_value()) return {};
  BusyPatience patience(files);
  return finishInterruptedChange(*(*place)->folder, (*place)->name, patience);
}

}  // namespace settings
