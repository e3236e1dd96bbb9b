// The memory a read and a save of the largest settings file the program
// takes (kLargestSettingsFile) cost, in each shape that file can have, in
// each encoding it may be in (ANSI, UTF-8 with and without its mark, UTF-16
// with its mark), and on each path of a save (a plain one, a change in
// place, one after another program changed the file meanwhile): each in a
// child process of its own, whose peak address space (VmPeak: every block
// it reserved, touched or not) counts against the budget of 1 GiB that the
// 32-bit program can always have (its 2 GiB also hold the system's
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

// The most text a shape holds: a file just under the limit in a byte a
// character, or in two (UTF-16).
std::size_t g_textSize = settings::kLargestSettingsFile - 4096;

// Units appended to the head until the text is just under its size; the
// auto-run section at the end.
std::string Filled(std::string head, const std::string& unit) {
  const std::size_t size = g_textSize;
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
  text.append(g_textSize - text.size(), 'v');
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
  text.append(g_textSize - text.size(), 'v');
  return text + "\r\n\r\n";
}

// The shape's text (ASCII) in each encoding a file may have. Unmarked
// UTF-8 is told from ANSI by a character past ASCII: a comment line first,
// which a save drops.
struct Encoding {
  const char* name;
  bool twoBytes;  // a character takes two bytes of the file
  std::string (*encode)(std::string text);
};

const Encoding kEncodings[] = {
    {"ansi", false, [](std::string text) { return text; }},
    {"utf8", false, [](std::string text) { return ";\xC3\xA9\r\n" + text; }},
    {"utf8-mark", false, [](std::string text) { return "\xEF\xBB\xBF" + text; }},
    {"utf16-mark", true,
     [](std::string text) {
       std::string bytes = "\xFF\xFE";
       bytes.reserve(2 + 2 * text.size());
       for (const char c : text) {
         bytes += c;
         bytes += '\0';
       }
       return bytes;
     }},
};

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

// Runs the work in a child; its peak address space in MiB and its status.
struct Peak {
  double mib = -1;
  int status = -1;
};

// The peak of this process's address space, in KiB (VmPeak).
long AddressSpacePeak() {
  std::ifstream status("/proc/self/status");
  std::string word;
  long kib = -1;
  while (status >> word) {
    if (word == "VmPeak:" && status >> kib) return kib;
  }
  return -1;
}

// addressSpace: the most the child may map, in bytes (0: no limit).
Peak PeakOf(int (*work)(const fs::path&), const fs::path& path, rlim_t addressSpace = 0) {
  int pipe[2];
  if (::pipe(pipe) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    const struct rlimit limit {addressSpace, addressSpace};
    if (addressSpace != 0 && ::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(1);
    const int status = work(path);
    const long peak = AddressSpacePeak();
    if (::write(pipe[1], &peak, sizeof peak) != sizeof peak) std::_Exit(1);
    std::_Exit(status);
  }
  ::close(pipe[1]);
  long kib = -1;
  const bool told = child > 0 && ::read(pipe[0], &kib, sizeof kib) == sizeof kib;
  ::close(pipe[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || !told) return {};
  return {static_cast<double>(kib) / 1024.0, WEXITSTATUS(status)};
}

int Read(const fs::path& path) {
  const auto file = settings::SettingsFile::open(path.u16string());
  if (!file) return kRefused;
  return file->readString(u"Auto", u"Description", u"") == u"x" ? 0 : 1;
}

// What a save answers: 0 done, kRefused refused as too large (the file
// stays, and nothing ended the process), 2 anything else.
int SavedOutcome(settings::SettingsFile& file) {
  file.writeString(u"Auto", u"Description", u"y");
  const settings::Outcome<> saved = file.writeBack();
  if (saved) return 0;
  return saved.error().cause() == settings::tooLargeToSave(u"").cause() ? kRefused : 2;
}

int Save(const fs::path& path) {
  auto file = settings::SettingsFile::open(path.u16string());
  if (!file) return kRefused;
  return SavedOutcome(*file);
}

// Another program changes the file between the read and the save: the save
// reads it again and makes its text from that.
int SaveAfterAChange(const fs::path& path) {
  auto file = settings::SettingsFile::open(path.u16string());
  if (!file) return kRefused;
  std::ofstream(path, std::ios::binary | std::ios::app) << "\r\n";
  return SavedOutcome(*file);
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
  const Row rows[] = {Row{"read", Read, false}, Row{"save", Save, false}, Row{"save-in-place", Save, true},
                      Row{"save-after-a-change", SaveAfterAChange, false}};
  bool withinBudget = true;
  const auto report = [&](const std::string& name, const Peak& peak, double fileMiB) {
    const char* outcome = peak.status == 0 ? "done" : peak.status == kRefused ? "refused" : "FAILED";
    if (peak.status != 0 && peak.status != kRefused) withinBudget = false;
    if (peak.mib > kBudgetMiB || peak.mib < 0) withinBudget = false;
    std::printf("largest-%s MiB %.1f %.1f %.2f %s\n", name.c_str(), peak.mib, fileMiB, peak.mib / fileMiB, outcome);
  };
  // The text of the file for a shape in an encoding, written; its size.
  const auto put = [&](const Shape& shape, const Encoding& encoding) {
    g_textSize = (settings::kLargestSettingsFile - 4096) / (encoding.twoBytes ? 2 : 1);
    const std::string bytes = encoding.encode(shape.make());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return static_cast<double>(bytes.size()) / 1048576.0;
  };
  for (const Shape& shape : kShapes) {
    for (const Encoding& encoding : kEncodings) {
      for (const Row& row : rows) {
        // Made again for each row and let go before the child starts, which
        // would otherwise count the text among its own pages.
        const double fileMiB = put(shape, encoding);
        if (row.secondName) fs::create_hard_link(path, folder / "other-name.ini");
        report(std::string(shape.name) + "-" + encoding.name + "-" + row.name, PeakOf(row.work, path), fileMiB);
        fs::remove(folder / "other-name.ini");
      }
    }
  }
  // Where the process has less room than a step needs, the step answers
  // the file as too large instead of ending the process: the largest
  // ordinary file in less address space than its save takes, and the one
  // long marked line changed meanwhile within the budget itself.
  struct Tight {
    const Shape* shape;
    const Encoding* encoding;
    const Row* row;
    rlim_t mib;
  };
  const Tight tight[] = {
      {&kShapes[0], &kEncodings[0], &rows[0], 560},
      {&kShapes[0], &kEncodings[0], &rows[1], 560},
      {&kShapes[3], &kEncodings[2], &rows[3], 1024},
  };
  for (const Tight& row : tight) {
    const double fileMiB = put(*row.shape, *row.encoding);
    report(std::string(row.shape->name) + "-" + row.encoding->name + "-" + row.row->name + "-in-" +
               std::to_string(row.mib) + "-MiB",
           PeakOf(row.row->work, path, row.mib << 20), fileMiB);
  }
  std::printf("largest-verdict %s %.0f MiB\n", withinBudget ? "within" : "OVER", kBudgetMiB);
  fs::remove_all(folder);
  return withinBudget ? 0 : 1;
}
