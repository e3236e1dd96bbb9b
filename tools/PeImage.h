#pragma once
// Reading and patching a PE image's headers on the build host, trusting
// nothing of the image: every structure is checked whole, in 64-bit
// arithmetic, against the file and against the structures that hold it
// before a byte of it is read, and anything unexpected is refused with a
// message (PeRefusal) rather than guessed at.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pe {

using Bytes = std::vector<unsigned char>;

class PeRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Section {
  std::string name;
  std::uint32_t virtualSize = 0;
  std::uint32_t rva = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t rawAt = 0;
  std::uint32_t characteristics = 0;
};

struct Directory {
  std::uint32_t rva = 0;
  std::uint32_t size = 0;
};

struct Headers {
  std::uint16_t machine = 0;
  std::uint16_t characteristics = 0;
  bool plus = false;  // PE32+ (64-bit)
  std::uint16_t dllCharacteristics = 0;
  std::uint64_t checksumAt = 0;
  std::uint32_t checksum = 0;
  std::vector<Directory> directories;
  std::vector<Section> sections;
};

constexpr std::size_t kRelocationEntry = 5;   // IMAGE_DIRECTORY_ENTRY_BASERELOC
constexpr std::size_t kLoadConfigEntry = 10;  // IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG

// Throws PeRefusal for anything that is not a whole, consistent PE image.
Headers ReadHeaders(const Bytes& image);

// The PE checksum: 16-bit words added with end-around carry, the checksum
// field itself left out, plus the file's length.
std::uint32_t Checksum(const Bytes& image, std::uint64_t checksumAt);

// The bytes of the record a directory entry points at, found through the
// section that holds it whole in the file; throws PeRefusal.
Bytes DirectoryBytes(const Bytes& image, const Headers& headers, std::size_t entry);

// The image with its load-configuration directory pointing at the record
// kept in the one section of that name, whose first field is its size, and
// its checksum brought up to date. Patching a patched image changes nothing.
// Throws PeRefusal; the image given is never changed.
Bytes WithLoadConfig(const Bytes& image, std::string_view sectionName);

// Reads a whole file, or throws PeRefusal.
Bytes ReadFile(const std::string& path);

// Writes the bytes to a new file beside path and renames it over path, so
// path holds the old bytes or the new, never a part. Throws PeRefusal.
void ReplaceFile(const std::string& path, const Bytes& bytes);

}  // namespace pe
