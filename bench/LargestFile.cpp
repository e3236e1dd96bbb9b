// The memory a read and a save of the largest settings file the program
// takes (kLargestSettingsFile) cost, in each shape that file can have: each
// in a child process of its own, whose peak resident size the system
// reports, against the file's size and against the budget of 1 GiB that
// the 32-bit program can always have (its 2 GiB also hold the system's
// libraries and whatever else is loaded into it). Native 64-bit code: the
// texts are the same size, the structures with pointers larger, so these
// figures are above the 32-bit program's. A shape whose document would be
// larger than the bounds of one (kMostLines, kMostSections) is refused as
// too large, and costs about its text.
#include "settings/SettingsFile.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr double kBudgetMiB = 1024;
constexpr int kRefused = 3;
const std::string kAuto = "[Auto]\r\nType=1\r\nDescription=x\r\n\r\n";

// Units appended to the head until the file is just under the limit; the
// auto-run section at the end.
std::string Filled(std::string head, const std::string& unit) {
  const std::size_t size = settings::kLargestSettingsFile - 4096;
  head.reserve(size + kAuto.size());
  while (head.size() + unit.size() < size) head += unit;
  return head + kAuto;
}

// Sections of entries as a user's file might hold them, saved as the
// program saves (so the save makes it no longer).
std::string Ordinary() {
  std::string section;
  for (int key = 0; key < 50; ++key) section += "key" + std::to_string(key) + "=" + std::string(150, 'v') + "\r\n";
  return Filled("", "[Filler]\r\n" + section + "\r\n");
}

// One value of nearly the whole file.
std::string OneLongLine() {
  std::string text = kAuto + "[Long]\r\nk=";
  text.append(settings::kLargestSettingsFile - 4096 - text.size(), 'v');
  return text + "\r\n";
}

// As many sections and lines as a document takes, the rest of the file one
// value: the most a file that is read builds. As the program saves it, so
// that the save makes it no longer.
std::string AtTheBounds() {
  std::string text = kAuto;
  for (std::size_t i = 1; i < settings::kMostSections; ++i) text += "[]\r\n\r\n";
  text.resize(text.size() - 2);
  for (std::size_t i = settings::kMostSections + 3; i < settings::kMostLines; ++i) text += "=\r\n";
  text += "k=";
  text.append(settings::kLargestSettingsFile - 4096 - text.size(), 'v');
  return text + "\r\n\r\n";
}

struct Shape {
  const char* name;
  std::string (*make)();
};

const Shape kShapes[] = {
    {"ordinary", Ordinary},
    {"empty-sections", [] { return Filled("", "[]\n"); }},
    {"empty-entries", [] { return Filled(kAuto + "[Filler]\n", "=\n"); }},
    {"one-long-line", OneLongLine},
    {"short-sections", [] { return Filled("", "[s]\nk=v\n"); }},
    {"at-the-bounds", AtTheBounds},
};

// Runs the work in a child; its peak resident size in MiB and its status.
struct Peak {
  double mib = -1;
  int status = -1;
};

// addressSpace: the most the child may map, in bytes (0: no limit).
Peak PeakOf(int (*work)(const fs::path&), const fs::path& path, rlim_t addressSpace = 0) {
  const pid_t child = ::fork();
  if (child == 0) {
    const struct rlimit limit {addressSpace, addressSpace};
    if (addressSpace != 0 && ::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(1);
    std::_Exit(work(path));
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return {};
  return {static_cast<double>(usage.ru_maxrss) / 1024.0, WEXITSTATUS(status)};
}

int Read(const fs::path& path) {
  const auto file = settings::SettingsFile::open(path.u16string());
  if (!file) return kRefused;
  return file->readString(u"Auto", u"Description", u"") == u"x" ? 0 : 1;
}

int Save(const fs::path& path) {
  auto file = settings::SettingsFile::open(path.u16string());
  if (!file) return kRefused;
  file->writeString(u"Auto", u"Description", u"y");
  const settings::Outcome<> saved = file->writeBack();
  if (saved) return 0;
  // Refused as too large: the file stays, and nothing ended the process.
  return saved.error().cause() == settings::tooLargeToSave(u"").cause() ? kRefused : 2;
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / "tolvane-bench-largest";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path path = folder / "Tolvane.ini";
  struct Row {
    const char* name;
    int (*work)(const fs::path&);
    bool secondName;
  };
  bool withinBudget = true;
  for (const Shape& shape : kShapes) {
    for (const Row& row : {Row{"read", Read, false}, Row{"read-and-save", Save, false},
                           Row{"read-and-save-in-place", Save, true}}) {
      // Made again for each row and let go before the child starts, which
      // would otherwise count the text among its own pages.
      double fileMiB = 0;
      {
        const std::string text = shape.make();
        fileMiB = static_cast<double>(text.size()) / 1048576.0;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
      }
      if (row.secondName) fs::create_hard_link(path, folder / "other-name.ini");
      const Peak peak = PeakOf(row.work, path);
      const char* outcome = peak.status == 0 ? "done" : peak.status == kRefused ? "refused" : "FAILED";
      if (peak.status != 0 && peak.status != kRefused) withinBudget = false;
      if (peak.mib > kBudgetMiB || peak.mib < 0) withinBudget = false;
      std::printf("largest-%s-%s MiB %.1f %.1f %.2f %s\n", shape.name, row.name, peak.mib, fileMiB,
                  peak.mib / fileMiB, outcome);
      fs::remove(folder / "other-name.ini");
    }
  }
  // Where the process has less room than a step needs, the step answers
  // the file as too large instead of ending the process: the largest
  // ordinary file in less address space than its save takes.
  constexpr rlim_t kTight = rlim_t{560} << 20;
  {
    const std::string text = Ordinary();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  for (const Row& row : {Row{"read", Read, false}, Row{"read-and-save", Save, false}}) {
    const Peak peak = PeakOf(row.work, path, kTight);
    const char* outcome = peak.status == 0 ? "done" : peak.status == kRefused ? "refused" : "FAILED";
    if (peak.status != 0 && peak.status != kRefused) withinBudget = false;
    std::printf("largest-ordinary-%s-in-560-MiB MiB %.1f 100.0 %.2f %s\n", row.name, peak.mib, peak.mib / 100.0,
                outcome);
  }
  std::printf("largest-verdict %s %.0f MiB\n", withinBudget ? "within" : "OVER", kBudgetMiB);
  fs::remove_all(folder);
  return withinBudget ? 0 : 1;
}
