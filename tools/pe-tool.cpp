// The build host's tool for the program's PE images.
//
//   pe-tool enter-load-config <image> <section>
//       Points the image's load-configuration directory at the record the
//       program keeps in its own section, and brings the image's checksum up
//       to date. The GNU linker of this toolchain does not fill that
//       directory itself, so without this step Windows never sees the
//       record. Running it twice changes nothing the second time.
//   pe-tool describe <image>
//       Prints what a review of the binary looks at, one fact a line, for
//       scripts/lib/check-exes.
//
// An image that is not whole and consistent is refused with a message, and
// left as it was.
#include "PeImage.h"

#include <cstdio>
#include <string>

namespace {

int Describe(const std::string& path) {
  const pe::Bytes image = pe::ReadFile(path);
  const pe::Headers headers = pe::ReadHeaders(image);
  std::printf("machine 0x%04x\n", headers.machine);
  std::printf("characteristics 0x%04x\n", headers.characteristics);
  std::printf("dll-characteristics 0x%04x\n", headers.dllCharacteristics);
  std::printf("checksum stored 0x%08x computed 0x%08x\n", headers.checksum,
              pe::Checksum(image, headers.checksumAt));
  for (std::size_t entry : {pe::kRelocationEntry, pe::kLoadConfigEntry}) {
    const pe::Directory directory =
        entry < headers.directories.size() ? headers.directories[entry] : pe::Directory{};
    std::printf("directory %zu rva 0x%08x size %u\n", entry, directory.rva, directory.size);
  }
  for (const pe::Section& section : headers.sections) {
    std::printf("section %s characteristics 0x%08x\n", section.name.c_str(), section.characteristics);
  }
  // DependentLoadFlags: offset 0x36 of the 32-bit record, 0x4E of the 64-bit one.
  const pe::Bytes record = pe::DirectoryBytes(image, headers, pe::kLoadConfigEntry);
  const std::size_t flagsAt = headers.plus ? 0x4E : 0x36;
  const unsigned recordSize = record.size() >= 4 ? record[0] | record[1] << 8 | record[2] << 16 | record[3] << 24 : 0;
  if (record.size() >= flagsAt + 2) {
    std::printf("load-config size %u dependent-load-flags 0x%04x\n", recordSize,
                record[flagsAt] | record[flagsAt + 1] << 8);
  } else {
    std::printf("load-config size %u dependent-load-flags none\n", recordSize);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (!((command == "enter-load-config" && argc == 4) || (command == "describe" && argc == 3))) {
    std::fprintf(stderr, "usage: pe-tool enter-load-config <image> <section>\n"
                         "       pe-tool describe <image>\n");
    return 2;
  }
  try {
    if (command == "describe") return Describe(argv[2]);
    pe::ReplaceFile(argv[2], pe::WithLoadConfig(pe::ReadFile(argv[2]), argv[3]));
    return 0;
  } catch (const pe::PeRefusal& refusal) {
    std::fprintf(stderr, "pe-tool: %s: %s\n", argv[2], refusal.what());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pe-tool: %s: %s\n", argv[2], error.what());
  }
  return 1;
}
