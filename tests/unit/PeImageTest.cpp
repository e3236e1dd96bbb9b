// The build host's PE tool on crafted images: a whole one is patched, and
// every image cut short or inconsistent is refused without a byte written.
#include "PeImage.h"
#include "TestText.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using pe::Bytes;
using testing_support::TempFolder;

void Put16(Bytes& image, std::size_t at, std::uint32_t value) {
  image[at] = static_cast<unsigned char>(value);
  image[at + 1] = static_cast<unsigned char>(value >> 8);
}
void Put32(Bytes& image, std::size_t at, std::uint32_t value) {
  Put16(image, at, value & 0xFFFF);
  Put16(image, at + 2, value >> 16);
}

// A PE32+ image as the linker leaves ours: headers, one section ".lcfg"
// holding a 112-byte record, an empty load-configuration directory.
constexpr std::size_t kPe = 0x40;
constexpr std::size_t kOptional = kPe + 24;
constexpr std::size_t kOptionalSize = 240;
constexpr std::size_t kDirectories = kOptional + 112;
constexpr std::size_t kLoadConfigEntryAt = kDirectories + 8 * 10;
constexpr std::size_t kSectionTable = kOptional + kOptionalSize;
constexpr std::size_t kRecordAt = 0x200;

void AddSection(Bytes& image, std::size_t index, const char* name, std::uint32_t rva) {
  const std::size_t at = kSectionTable + 40 * index;
  for (std::size_t i = 0; name[i] != '\0'; ++i) image[at + i] = static_cast<unsigned char>(name[i]);
  Put32(image, at + 8, 112);         // virtual size
  Put32(image, at + 12, rva);
  Put32(image, at + 16, 0x200);      // raw size
  Put32(image, at + 20, kRecordAt);  // raw data
  Put32(image, at + 36, 0x40000040);
  Put16(image, kPe + 6, static_cast<std::uint32_t>(index + 1));
}

Bytes WholeImage() {
  Bytes image(0x400, 0);
  Put16(image, 0, 0x5A4D);
  Put32(image, 0x3C, kPe);
  Put32(image, kPe, 0x00004550);
  Put16(image, kPe + 4, 0x8664);
  Put16(image, kPe + 20, kOptionalSize);
  Put16(image, kOptional, 0x20B);
  Put32(image, kOptional + 60, 0x200);  // size of headers
  Put32(image, kOptional + 108, 16);    // directory entries
  AddSection(image, 0, ".lcfg", 0x1000);
  Put32(image, kRecordAt, 112);
  return image;
}

std::string RefusalOf(const Bytes& image) {
  try {
    pe::WithLoadConfig(image, ".lcfg");
    return "patched";
  } catch (const pe::PeRefusal& refusal) {
    return refusal.what();
  }
}

TEST(PeImage, AWholeImageGetsItsDirectoryAndChecksumOnceAndForAll) {
  const Bytes image = WholeImage();
  const Bytes patched = pe::WithLoadConfig(image, ".lcfg");
  const pe::Headers headers = pe::ReadHeaders(patched);
  EXPECT_EQ(headers.directories[10].rva, 0x1000u);
  EXPECT_EQ(headers.directories[10].size, 112u);
  EXPECT_EQ(headers.checksum, pe::Checksum(patched, headers.checksumAt));
  EXPECT_NE(headers.checksum, 0u);
  EXPECT_EQ(pe::WithLoadConfig(patched, ".lcfg"), patched);
  EXPECT_EQ(pe::DirectoryBytes(patched, headers, 10).size(), 112u);
}

struct CraftedCase {
  const char* name;
  void (*craft)(Bytes&);
};

void PrintTo(const CraftedCase& row, std::ostream* out) { *out << row.name; }

const CraftedCase kCrafted[] = {
    {"CutInsideTheMzHeader", [](Bytes& image) { image.resize(0x30); }},
    {"CutInsideThePeHeader", [](Bytes& image) { image.resize(kPe + 10); }},
    {"CutInsideTheOptionalHeader", [](Bytes& image) { image.resize(kOptional + 100); }},
    // Ends right after the load-configuration entry, as a crafted image
    // that once made the tool write past its buffer did.
    {"CutRightAfterTheDirectoryEntry", [](Bytes& image) { image.resize(kLoadConfigEntryAt + 4); }},
    {"CutInsideTheSectionTable", [](Bytes& image) { image.resize(kSectionTable + 20); }},
    {"CutInsideTheRecord", [](Bytes& image) { image.resize(kRecordAt + 2); }},
    {"PeHeaderFarOutside", [](Bytes& image) { Put32(image, 0x3C, 0xFFFFFFF0); }},
    {"DirectoryOutsideTheOptionalHeader", [](Bytes& image) { Put16(image, kPe + 20, 112 + 8 * 5); }},
    {"TooFewDirectoryEntries", [](Bytes& image) { Put32(image, kOptional + 108, 10); }},
    {"SectionTableOutsideTheHeaders", [](Bytes& image) { Put32(image, kOptional + 60, kSectionTable + 20); }},
    {"SectionDataOutsideTheImage", [](Bytes& image) { Put32(image, kSectionTable + 20, 0xFFFFFF00); }},
    {"RecordLargerThanItsSection", [](Bytes& image) { Put32(image, kRecordAt, 0x1000); }},
    {"TwoSectionsOfTheName", [](Bytes& image) { AddSection(image, 1, ".lcfg", 0x2000); }},
    {"NoSectionOfTheName", [](Bytes& image) { image[kSectionTable + 1] = 'x'; }},
    {"DirectoryAlreadyElsewhere", [](Bytes& image) { Put32(image, kLoadConfigEntryAt, 0x3000); }},
};

class Crafted : public ::testing::TestWithParam<CraftedCase> {};

TEST_P(Crafted, IsRefusedWithAMessage) {
  Bytes image = WholeImage();
  GetParam().craft(image);
  const std::string refusal = RefusalOf(image);
  EXPECT_NE(refusal, "patched");
  EXPECT_FALSE(refusal.empty());
}

INSTANTIATE_TEST_SUITE_P(Images, Crafted, ::testing::ValuesIn(kCrafted),
                         [](const auto& param) { return std::string(param.param.name); });

// The file on disk: a refused image stays byte for byte as it was and
// nothing is left beside it; a patched one replaces it whole.
TEST(PeImage, AFileIsReplacedWholeOrNotAtAll) {
  const TempFolder folder("pe-image");
  const std::string path = folder.file("Tolvane.exe").string();
  Bytes cut = WholeImage();
  cut.resize(kLoadConfigEntryAt + 4);
  testing_support::writeBytes(path, std::string(cut.begin(), cut.end()));
  EXPECT_THROW(pe::ReplaceFile(path, pe::WithLoadConfig(pe::ReadFile(path), ".lcfg")), pe::PeRefusal);
  EXPECT_EQ(pe::ReadFile(path), cut);
  const Bytes whole = WholeImage();
  testing_support::writeBytes(path, std::string(whole.begin(), whole.end()));
  pe::ReplaceFile(path, pe::WithLoadConfig(pe::ReadFile(path), ".lcfg"));
  EXPECT_EQ(pe::ReadFile(path), pe::WithLoadConfig(whole, ".lcfg"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

}  // namespace
