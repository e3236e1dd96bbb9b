// The record a change in place leaves beside the settings file: only a
// whole record of ours, for the file that stands there, changes it, and
// only over the old text or a mixture the change can have left; anything
// else under the record's name is another program's.
#include "settings/disk/ChangeRecord.h"
#include "settings/disk/FileSystem.h"
#include "TestFiles.h"
#include "TestOutcome.h"
#include "TestText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::passed;
using testing_support::readBytes;
using testing_support::TempFolder;
using testing_support::writeBytes;

const std::string& kOld = testing_support::kOldSettingsText;
const std::string kNew = "[Auto]\r\nType=2\r\nDescription=" + std::string(300, 'n') + "\r\n\r\n";

// The test's own copy of the layout version 1.1.5 wrote: the mark, the
// volume and number, the text's length and hash, the head's hash, the text.
std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001B3ull;
  return hash;
}
void put(std::string& bytes, std::uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
}
std::string firstLayoutRecord(const settings::FileStamp& file, const std::string& text) {
  std::string bytes = "Tolvane change\r\n";
  put(bytes, file.volume);
  put(bytes, file.number);
  put(bytes, text.size());
  put(bytes, fnv1a(text));
  put(bytes, fnv1a(bytes));
  return bytes + text;
}

settings::FileStamp stampOf(const fs::path& file) {
  settings::FileSystem& files = settings::platformFileSystem();
  const auto place = files.findToRead(file.u16string());
  EXPECT_TRUE(passed(place) && *place);
  const auto stamp = (*place)->folder->stamp((*place)->name);
  EXPECT_TRUE(passed(stamp) && *stamp);
  return **stamp;
}

// A record names its file by volume and number, the number's high half
// included (ReFS numbers that the low half does not tell apart): a file
// that differs in any one of them is another file, whose text the record
// never changes.
TEST(FileStamp, AFileIsTheSameOnlyWhereItsVolumeAndWholeNumberAgree) {
  const settings::FileStamp file{7, 42, 3, 100, 5};
  struct Row {
    const char* what;
    settings::FileStamp other;
    bool same;
  };
  const Row rows[] = {
      {"the same file, written since", {7, 42, 3, 250, 9}, true},
      {"another volume", {8, 42, 3, 100, 5}, false},
      {"another number", {7, 43, 3, 100, 5}, false},
      {"another high half", {7, 42, 4, 100, 5}, false},
  };
  for (const Row& row : rows) EXPECT_EQ(file.sameFile(row.other), row.same) << row.what;
}

TEST(ChangeRecord, OnlyAWholeRecordOfOursForThisFileAndItsOldTextChangesIt) {
  const TempFolder folder("records");
  const fs::path file = folder.file("Tolvane.ini");
  const fs::path recordFile = folder.file("Tolvane.ini.tolvane-change");
  writeBytes(file, kOld);
  const settings::FileStamp stamp = stampOf(file);
  settings::FileStamp another = stamp;
  another.number += 1;
  const std::string whole = settings::changeRecordOf(stamp, kOld, kNew);
  // A mixture the change can leave: lengthened, and half the new text over the old.
  const std::string mixture = kNew.substr(0, kOld.size() / 2) + kOld.substr(kOld.size() / 2) + kNew.substr(kOld.size());
  const std::string later = "[Auto]\r\nType=7\r\nDescription=old\r\n\r\n";
  struct Row {
    std::string name;
    std::string record;
    std::string fileHolds;
    std::string fileAfter;
    bool removed;
  };
  std::vector<Row> rows = {
      {"whole", whole, kOld, kNew, true},
      {"whole, over a mixture the change left", whole, mixture, kNew, true},
      {"whole, the change already made", whole, kNew, kNew, true},
      {"whole, but someone wrote since", whole, later, later, true},
      {"whole, of the layout before versions", firstLayoutRecord(stamp, kNew), kOld, kNew, true},
      {"for another file", settings::changeRecordOf(another, kOld, kNew), kOld, kOld, true},
      {"empty", "", kOld, kOld, false},
      {"not ours", "Tolvane change?" + whole.substr(15), kOld, kOld, false},
      {"a text of the user's", kNew, kOld, kOld, false},
  };
  // Cut short or altered, it is no record of ours (ours take their name
  // only once whole): left as it is.
  for (const std::size_t cut : {std::size_t{5}, std::size_t{16}, std::size_t{40}, std::size_t{96}, whole.size() - 1}) {
    rows.push_back({"cut at " + std::to_string(cut), whole.substr(0, cut), kOld, kOld, false});
  }
  for (const std::size_t place : {std::size_t{20}, std::size_t{40}, std::size_t{90}, std::size_t{110}, whole.size() - 1}) {
    std::string altered = whole;
    altered[place] = static_cast<char>(altered[place] ^ 1);
    rows.push_back({"a byte altered at " + std::to_string(place), altered, kOld, kOld, false});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeBytes(file, row.fileHolds);
    writeBytes(recordFile, row.record);
    EXPECT_TRUE(passed(settings::finishInterruptedChange(settings::platformFileSystem(), file.u16string())));
    EXPECT_EQ(readBytes(file), row.fileAfter);
    EXPECT_EQ(fs::exists(recordFile), !row.removed);
    if (!row.removed) {
      EXPECT_EQ(readBytes(recordFile), row.record);
    }
    fs::remove(recordFile);
  }
}

// A record of the layout before versions keeps no old text: the times tell
// what the file holds. Not written since the record, the old text; written
// within a moment of it, what that change wrote (a mixture, or its text);
// written later, someone's edit, which stays. The record goes in each case.
TEST(ChangeRecord, ARecordOfTheFirstLayoutFinishesOnlyWhatItsOwnChangeWrote) {
  const TempFolder folder("first-layout");
  const fs::path file = folder.file("Tolvane.ini");
  const fs::path recordFile = folder.file("Tolvane.ini.tolvane-change");
  writeBytes(file, kOld);
  const std::string record = firstLayoutRecord(stampOf(file), kNew);
  // What 1.1.5's change leaves once it has lengthened the file.
  const std::string lengthened = kOld + kNew.substr(kOld.size());
  const std::string later = "[Auto]\r\nType=1\r\nDescription=stale\r\n\r\n";
  struct Row {
    const char* name;
    std::string fileHolds;
    int secondsAfterTheRecord;
    std::string fileAfter;
  };
  const Row rows[] = {
      {"the old text, not written since", kOld, -3600, kNew},
      {"lengthened at once after", lengthened, 1, kNew},
      {"the change made at once after", kNew, 1, kNew},
      {"an edit a minute later", later, 60, later},
      {"an edit a day later, as long as the new text", kNew.substr(0, kNew.size() - 1) + "x", 86400,
       kNew.substr(0, kNew.size() - 1) + "x"},
  };
  const auto recordTime = fs::file_time_type::clock::now() - std::chrono::hours(48);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeBytes(file, row.fileHolds);
    writeBytes(recordFile, record);
    fs::last_write_time(recordFile, recordTime);
    fs::last_write_time(file, recordTime + std::chrono::seconds(row.secondsAfterTheRecord));
    EXPECT_TRUE(passed(settings::finishInterruptedChange(settings::platformFileSystem(), file.u16string())));
    EXPECT_EQ(readBytes(file), row.fileAfter);
    EXPECT_FALSE(fs::exists(recordFile));
  }
}

// Every state the change's order of writing passes through, byte by byte,
// is one the record finishes; a text someone else wrote is none.
TEST(ChangeRecord, TheRecordTellsTheChangesOwnMixturesFromSomeoneElsesText) {
  const std::pair<std::string, std::string> changes[] = {
      {kOld, kNew},                                                // longer
      {kNew, kOld},                                                // shorter
      {"[Auto]\r\nType=0\r\n", "[Auto]\r\nType=5\r\n"},            // as long
      {"", "[Auto]\r\n"},                                          // from nothing
  };
  for (const auto& [old, text] : changes) {
    SCOPED_TRACE(old + " -> " + text);
    std::string file = old;
    EXPECT_TRUE(settings::leftByTheChange(file, old, text));
    // The new text's part past the old one, first.
    for (std::size_t at = old.size(); at < text.size(); ++at) {
      file += text[at];
      EXPECT_TRUE(settings::leftByTheChange(file, old, text)) << "lengthened to " << file.size();
    }
    // Then the new text over the old from the start, then the length.
    for (std::size_t at = 0; at < std::min(old.size(), text.size()); ++at) {
      file[at] = text[at];
      EXPECT_TRUE(settings::leftByTheChange(file, old, text)) << "written over up to " << at;
    }
    file.resize(text.size());
    EXPECT_TRUE(settings::leftByTheChange(file, old, text));
  }
  const std::string old = "[Auto]\r\nType=0\r\nDescription=x\r\n\r\n";
  const std::string text = "[Auto]\r\nType=5\r\nDescription=x\r\n\r\n";
  for (const std::string& someoneElses :
       {std::string("[Auto]\r\nType=7\r\nDescription=x\r\n\r\n"), std::string("[Auto]\r\nType=0\r\n"),
        old + "[Sync]\r\n", std::string("[Auto]\r\nType=5\r\nDescription=y\r\n\r\n"), std::string()}) {
    EXPECT_FALSE(settings::leftByTheChange(someoneElses, old, text)) << someoneElses;
  }
  // Written over the old text before the lengthening was done: no order of ours.
  std::string early = kOld;
  const std::size_t differs = std::mismatch(kOld.begin(), kOld.end(), kNew.begin()).first - kOld.begin();
  early[differs] = kNew[differs];
  EXPECT_TRUE(settings::leftByTheChange(early + kNew.substr(kOld.size()), kOld, kNew));
  EXPECT_FALSE(settings::leftByTheChange(early + kNew.substr(kOld.size(), 10), kOld, kNew));
}

// A link under the record's name is never followed: neither the file it
// leads to, whatever it holds, nor the link is touched.
TEST(ChangeRecord, ALinkUnderTheRecordsNameIsLeftAloneAndSoIsWhereItLeads) {
  const TempFolder folder("record-link");
  const TempFolder decoys("record-link-decoys");
  const fs::path file = folder.file("Tolvane.ini");
  writeBytes(file, kOld);
  const std::string proven = settings::changeRecordOf(stampOf(file), kOld, kNew);
  for (const std::string& held : {std::string(), std::string("a text of someone's"), proven}) {
    SCOPED_TRACE(held.size());
    writeBytes(decoys.file("decoy"), held);
    const fs::path link = folder.file("Tolvane.ini.tolvane-change");
    if (!testing_support::makeSymbolicLink(decoys.file("decoy"), link)) GTEST_SKIP() << "no link can be made here";
    EXPECT_TRUE(passed(settings::finishInterruptedChange(settings::platformFileSystem(), file.u16string())));
    EXPECT_EQ(readBytes(file), kOld);
    EXPECT_EQ(readBytes(decoys.file("decoy")), held);
    EXPECT_TRUE(testing_support::isSymbolicLinkTo(link, decoys.file("decoy")));
    testing_support::removeSymbolicLink(link);
  }
}

}  // namespace
