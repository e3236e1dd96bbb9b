// The memory a read and a save of the largest settings file the program
// takes (kLargestSettingsFile) cost: each in a child process of its own,
// whose peak resident size the system reports, against the file's size. The
// 32-bit program has 2 GiB of address space; this says how much of it the
// largest file takes (native 64-bit code: the texts are the same size,
// the few structures with pointers somewhat larger).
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

// Sections of entries as a user's file might hold them, saved as the
// program saves (so the save makes it no longer), just under the limit.
std::string LargestFile() {
  const std::size_t size = settings::kLargestSettingsFile - 4096;
  std::string text;
  text.reserve(size);
  for (int section = 0; text.size() < size - 512; ++section) {
    text += "[Filler" + std::to_string(section) + "]\r\n";
    for (int key = 0; key < 50 && text.size() < size - 512; ++key) {
      text += "key" + std::to_string(key) + "=" + std::string(150, 'v') + "\r\n";
    }
    text += "\r\n";
  }
  return text + "[Auto]\r\nType=1\r\nDescription=x\r\n\r\n";
}

// Runs the work in a child; its peak resident size in MiB, or -1.
double PeakMiBOf(void (*work)(const fs::path&), const fs::path& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    work(path);
    std::_Exit(0);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Read(const fs::path& path) {
  const auto file = settings::SettingsFile::open(path.u16string());
  if (!file || file->readString(u"Auto", u"Description", u"") != u"x") std::_Exit(1);
}

void Save(const fs::path& path) {
  auto file = settings::SettingsFile::open(path.u16string());
  if (!file) std::_Exit(1);
  file->writeString(u"Auto", u"Description", u"y");
  if (!file->writeBack()) std::_Exit(2);
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / "tolvane-bench-largest";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path path = folder / "Tolvane.ini";
  const std::string text = LargestFile();
  const double fileMiB = static_cast<double>(text.size()) / 1048576.0;
  struct Row {
    const char* name;
    void (*work)(const fs::path&);
    bool secondName;
  };
  for (const Row& row : {Row{"read", Read, false}, Row{"read-and-save", Save, false},
                         Row{"read-and-save-in-place", Save, true}}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    if (row.secondName) fs::create_hard_link(path, folder / "other-name.ini");
    const double peak = PeakMiBOf(row.work, path);
    std::printf("largest-file-%s MiB %.1f %.1f %.2f\n", row.name, peak, fileMiB, peak / fileMiB);
    fs::remove(folder / "other-name.ini");
  }
  fs::remove_all(folder);
  return 0;
}
