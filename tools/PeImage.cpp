/*
 * Parses a PE image held in memory, computes its checksum, and repoints its load-configuration
 * directory at a record found by section name. ReadLayout does all the parsing; ReadHeaders hands
 * out its result, and WithLoadConfig also uses the place of the directory table to know where to
 * write. Reads and writes of header fields go through Read and Write32, which check their range
 * again, and failed checks end in PeRefusal. No state is kept between calls, so Headers passed
 * back in must come from the same image.
 */
#include "PeImage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pe {
namespace {

constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint64_t kCoffHeaderSize = 20;

// Whether [at, at + size) lies inside a span of length `within`, without
// overflow: every value here is at most 32 bits wide, the sums 64.
bool Inside(std::uint64_t at, std::uint64_t size, std::uint64_t within) {
  // The order matters: within - at is unsigned and would wrap if at were larger. With within 64, a
  // size of 4 fits at 60 but not at 61, where only 3 bytes are left.
  return at <= within && size <= within - at;
}

void Require(bool condition, const char* problem) {
  if (!condition) throw PeRefusal(problem);
}

std::uint32_t Read(const Bytes& image, std::uint64_t at, int width) {
  Require(Inside(at, static_cast<std::uint64_t>(width), image.size()), "the image ends inside its headers");
  std::uint32_t value = 0;
  // PE fields are little-endian, so the highest byte is taken first and shifted up: the bytes 4D
  // 5A give 0x5A4D.
  for (int i = width - 1; i >= 0; --i) value = value << 8 | image[static_cast<std::size_t>(at) + i];
  return value;
}

std::uint32_t Read32(const Bytes& image, std::uint64_t at) { return Read(image, at, 4); }
std::uint16_t Read16(const Bytes& image, std::uint64_t at) {
  return static_cast<std::uint16_t>(Read(image, at, 2));
}

void Write32(Bytes& image, std::uint64_t at, std::uint32_t value) {
  Require(Inside(at, 4, image.size()), "a field to write lies outside the image");
  for (int i = 0; i < 4; ++i) image[static_cast<std::size_t>(at) + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Adds to the public Headers the file offset of the first directory entry, which only the patching
// needs.
struct Layout {
  Headers headers;
  std::uint64_t directoriesAt = 0;
};

// Each Require admits the reads that follow it, so the checks must stay ahead of the fields they
// cover.
Layout ReadLayout(const Bytes& image) {
  // 64 bytes are just enough for the four-byte offset of the PE header at 0x3C.
  Require(image.size() >= 64, "the image is shorter than an MZ header");
  Require(Read16(image, 0) == 0x5A4D, "no MZ header");
  const std::uint64_t pe = Read32(image, 0x3C);
  Require(Inside(pe, 4 + kCoffHeaderSize, image.size()), "the PE header lies outside the image");
  Require(Read32(image, pe) == 0x00004550, "no PE signature");
  Layout layout;
  Headers& headers = layout.headers;
  const std::uint64_t coff = pe + 4;
  headers.machine = Read16(image, coff);
  const std::uint32_t sections = Read16(image, coff + 2);
  const std::uint64_t optionalSize = Read16(image, coff + 16);
  headers.characteristics = Read16(image, coff + 18);
  const std::uint64_t optional = coff + kCoffHeaderSize;
  Require(Inside(optional, optionalSize, image.size()), "the optional header lies outside the image");
  Require(optionalSize >= 2, "no optional header");
  const std::uint16_t magic = Read16(image, optional);
  Require(magic == 0x10B || magic == 0x20B, "neither PE32 nor PE32+");
  headers.plus = magic == 0x20B;
  // Offset of the directory count within the optional header. PE32+ widens four stack and heap
  // sizes from 4 to 8 bytes, hence 92 + 16 = 108; the fields read at 60, 64 and 70 lie alike in
  // both forms.
  const std::uint64_t countAt = headers.plus ? 108 : 92;
  Require(optionalSize >= countAt + 4, "the optional header ends before its data directory");
  const std::uint32_t sizeOfHeaders = Read32(image, optional + 60);
  headers.checksumAt = optional + 64;
  headers.checksum = Read32(image, headers.checksumAt);
  headers.dllCharacteristics = Read16(image, optional + 70);
  const std::uint64_t count = Read32(image, optional + countAt);
  layout.directoriesAt = optional + countAt + 4;
  // Checked before the loop, so a false count cannot make it grow the vector. In PE32+, 16 entries
  // need 112 + 128 = 240 bytes of optional header.
  Require(Inside(countAt + 4, count * 8, optionalSize), "the data directory lies outside the optional header");
  for (std::uint64_t i = 0; i < count; ++i) {
    headers.directories.push_back(
        {Read32(image, layout.directoriesAt + 8 * i), Read32(image, layout.directoriesAt + 8 * i + 4)});
  }
  // The section table starts where the stated optional header size ends, whatever the directory
  // count.
  const std::uint64_t table = optional + optionalSize;
  const std::uint64_t tableSize = sections * kSectionHeaderSize;
  Require(Inside(table, tableSize, image.size()), "the section table lies outside the image");
  Require(Inside(table, tableSize, sizeOfHeaders), "the section table lies outside the headers");
  for (std::uint64_t at = table; at < table + tableSize; at += kSectionHeaderSize) {
    Section section;
    const auto* name = &image[static_cast<std::size_t>(at)];
    // A name of eight characters fills its field with no terminator, so the search stops after
    // eight bytes.
    section.name.assign(reinterpret_cast<const char*>(name), std::find(name, name + 8, 0) - name);
    section.virtualSize = Read32(image, at + 8);
    section.rva = Read32(image, at + 12);
    section.rawSize = Read32(image, at + 16);
    section.rawAt = Read32(image, at + 20);
    section.characteristics = Read32(image, at + 36);
    Require(Inside(section.rawAt, section.rawSize, image.size()), "a section's data lies outside the image");
    headers.sections.push_back(std::move(section));
  }
  return layout;
}

// Where an RVA range lies in the file: inside one section's raw data, whole.
std::uint64_t FileOffsetOf(const Headers& headers, std::uint32_t rva, std::uint32_t size) {
  for (const Section& section : headers.sections) {
    // The first comparison keeps the subtraction from wrapping. The larger size decides which
    // section owns the address, the smaller whether its bytes are really there: with virtualSize
    // 0x100 and rawSize 0x200, offset 0x180 belongs to the section but is refused.
    if (rva < section.rva || rva - section.rva >= std::max(section.virtualSize, section.rawSize)) continue;
    const std::uint64_t within = rva - section.rva;
    Require(Inside(within, size, std::min(section.virtualSize, section.rawSize)),
            "a directory's record does not lie whole in its section's data");
    return section.rawAt + within;
  }
  throw PeRefusal("a directory points into no section");
}

}  // namespace

Headers ReadHeaders(const Bytes& image) { return ReadLayout(image).headers; }

std::uint32_t Checksum(const Bytes& image, std::uint64_t checksumAt) {
  std::uint64_t sum = 0;
  for (std::size_t at = 0; at < image.size(); at += 2) {
    // Skipping the field makes the result independent of the checksum already stored, so it can be
    // computed before the new one is written.
    if (at >= checksumAt && at < checksumAt + 4) continue;
    std::uint32_t word = image[at];
    // In a file of odd length the last byte counts as a word whose high byte is zero.
    if (at + 1 < image.size()) word |= static_cast<std::uint32_t>(image[at + 1]) << 8;
    sum += word;
    // Folding the carry each time keeps the sum within 16 bits: 0xFFFF + 2 = 0x10001 becomes 2.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + image.size());
}

Bytes DirectoryBytes(const Bytes& image, const Headers& headers, std::size_t entry) {
  Require(entry < headers.directories.size(), "the image has no such directory entry");
  const Directory directory = headers.directories[entry];
  Require(directory.rva != 0 && directory.size != 0, "the directory entry is empty");
  const std::uint64_t at = FileOffsetOf(headers, directory.rva, directory.size);
  return Bytes(image.begin() + static_cast<std::ptrdiff_t>(at),
               image.begin() + static_cast<std::ptrdiff_t>(at + directory.size));
}

Bytes WithLoadConfig(const Bytes& image, std::string_view sectionName) {
  const Layout layout = ReadLayout(image);
  const Headers& headers = layout.headers;
  Require(headers.directories.size() > kLoadConfigEntry, "the image has no load-configuration entry");
  const Section* record = nullptr;
  // Runs through all sections even after a match, so that a duplicate name is noticed. The pointer
  // kept stays valid because layout outlives it.
  for (const Section& section : headers.sections) {
    if (section.name != sectionName) continue;
    Require(record == nullptr, "more than one section of that name");
    record = &section;
  }
  Require(record != nullptr, "no section of that name");
  // Makes sure the size field read next belongs to this section and not to whatever follows it in
  // the file.
  Require(record->rawSize >= 4, "the section holds no record");
  const std::uint32_t recordSize = Read32(image, record->rawAt);
  Require(recordSize >= 8 && recordSize <= record->virtualSize && recordSize <= record->rawSize,
          "the record's size does not fit its section");
  const Directory old = headers.directories[kLoadConfigEntry];
  // An entry already holding exactly these values is accepted, which lets a patched image pass
  // through again.
  Require(old.rva == 0 || (old.rva == record->rva && old.size == recordSize),
          "the directory already points elsewhere");
  Bytes patched = image;
  const std::uint64_t entry = layout.directoriesAt + 8 * kLoadConfigEntry;
  Write32(patched, entry, record->rva);
  Write32(patched, entry + 4, recordSize);
  // Must come after both directory writes, since those words are part of the sum.
  Write32(patched, headers.checksumAt, Checksum(patched, headers.checksumAt));
  return patched;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PeRefusal("cannot open it: " + std::string(std::strerror(errno)));
  Bytes bytes;
  // The last read usually falls short and fails, yet its bytes count: 70000 bytes arrive as 65536
  // and then 4464, kept because gcount is above zero.
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes.insert(bytes.end(), buffer, buffer + in.gcount());
  // Reaching the end sets only the eof and fail bits; the bad bit means a real read error.
  if (in.bad()) throw PeRefusal("cannot read it");
  return bytes;
}

void ReplaceFile(const std::string& path, const Bytes& bytes) {
  const std::string temporary = path + ".patching";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the test below also sees a write that fails only
    // then.
    out.close();
    if (!out) {
      std::remove(temporary.c_str());
      throw PeRefusal("cannot write " + temporary);
    }
  }
  // The image keeps its permissions (an exe stays executable).
  std::error_code ignored;
  // Done before the rename, so the new file already has its permissions when it appears under
  // path.
  std::filesystem::permissions(temporary, std::filesystem::status(path, ignored).permissions(), ignored);
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    // The message is taken before the cleanup, because remove may change errno.
    const std::string cause = std::strerror(errno);
    std::remove(temporary.c_str());
    throw PeRefusal("cannot put the patched image in place: " + cause);
  }
}

}  // namespace pe
