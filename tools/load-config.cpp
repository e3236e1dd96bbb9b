// Points a PE image's load-configuration directory at the record the
// program keeps in its own section, and brings the image's checksum up to
// date. The GNU linker of this toolchain does not fill that directory
// itself, so without this step Windows never sees the record.
//
//   load-config <image> <section>
//
// The record's own first field is its size, which becomes the directory's
// size. Running it twice changes nothing the second time.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kLoadConfigEntry = 10;  // IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG

std::uint32_t Read32(const std::vector<unsigned char>& image, std::size_t at) {
  if (at + 4 > image.size()) throw std::string("the image ends inside its headers");
  return static_cast<std::uint32_t>(image[at]) | static_cast<std::uint32_t>(image[at + 1]) << 8 |
         static_cast<std::uint32_t>(image[at + 2]) << 16 |
         static_cast<std::uint32_t>(image[at + 3]) << 24;
}

std::uint16_t Read16(const std::vector<unsigned char>& image, std::size_t at) {
  if (at + 2 > image.size()) throw std::string("the image ends inside its headers");
  return static_cast<std::uint16_t>(image[at] | image[at + 1] << 8);
}

void Write32(std::vector<unsigned char>& image, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// The PE checksum: 16-bit words added with end-around carry, the checksum
// field itself left out, plus the file's length.
std::uint32_t Checksum(const std::vector<unsigned char>& image, std::size_t checksumAt) {
  std::uint64_t sum = 0;
  for (std::size_t at = 0; at < image.size(); at += 2) {
    if (at >= checksumAt && at < checksumAt + 4) continue;
    std::uint32_t word = image[at];
    if (at + 1 < image.size()) word |= static_cast<std::uint32_t>(image[at + 1]) << 8;
    sum += word;
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + image.size());
}

void Patch(std::vector<unsigned char>& image, const std::string& sectionName) {
  if (Read16(image, 0) != 0x5A4D) throw std::string("no MZ header");
  const std::size_t pe = Read32(image, 0x3C);
  if (Read32(image, pe) != 0x00004550) throw std::string("no PE signature");
  const std::size_t coff = pe + 4;
  const unsigned sections = Read16(image, coff + 2);
  const std::size_t optional = coff + 20;
  const std::size_t optionalSize = Read16(image, coff + 16);
  const std::uint16_t magic = Read16(image, optional);
  if (magic != 0x10B && magic != 0x20B) throw std::string("neither PE32 nor PE32+");
  const bool plus = magic == 0x20B;
  const std::size_t checksumAt = optional + 64;
  const std::size_t directoryCountAt = optional + (plus ? 108 : 92);
  const std::size_t directories = directoryCountAt + 4;
  if (Read32(image, directoryCountAt) <= kLoadConfigEntry) {
    throw std::string("the image has no load-configuration entry");
  }

  std::size_t table = optional + optionalSize;
  std::uint32_t recordRva = 0;
  std::uint32_t recordSize = 0;
  for (unsigned i = 0; i < sections; ++i, table += 40) {
    if (table + 40 > image.size()) throw std::string("the section table is cut off");
    const std::string name(reinterpret_cast<const char*>(&image[table]),
                           std::find(&image[table], &image[table + 8], 0) - &image[table]);
    if (name != sectionName) continue;
    const std::uint32_t virtualSize = Read32(image, table + 8);
    recordRva = Read32(image, table + 12);
    const std::uint32_t rawSize = Read32(image, table + 16);
    const std::uint32_t rawAt = Read32(image, table + 20);
    recordSize = Read32(image, rawAt);
    if (recordSize < 8 || recordSize > virtualSize || recordSize > rawSize) {
      throw std::string("the record's size does not fit its section");
    }
  }
  if (recordRva == 0) throw std::string("no section " + sectionName);

  const std::size_t entry = directories + 8 * kLoadConfigEntry;
  const std::uint32_t oldRva = Read32(image, entry);
  if (oldRva != 0 && oldRva != recordRva) {
    throw std::string("the directory already points elsewhere");
  }
  Write32(image, entry, recordRva);
  Write32(image, entry + 4, recordSize);
  Write32(image, checksumAt, Checksum(image, checksumAt));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: load-config <image> <section>\n");
    return 2;
  }
  std::vector<unsigned char> image;
  {
    std::ifstream in(argv[1], std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) image.clear();
  }
  try {
    if (image.empty()) throw std::string("cannot read it");
    Patch(image, argv[2]);
  } catch (const std::string& problem) {
    std::fprintf(stderr, "load-config: %s: %s\n", argv[1], problem.c_str());
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "load-config: %s: cannot write it\n", argv[1]);
    return 1;
  }
  return 0;
}
