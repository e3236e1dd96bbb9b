// Settings file load and save at growing sizes: the work must grow in step
// with the file (10 times the text, at most 11 times the time).
#include "settings/SettingsFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A file of about the given size: many sections of entries, the auto-run
// data at the end, Japanese text in ANSI so the code page works too.
std::string MakeFile(std::size_t size) {
  std::string text;
  for (int section = 0; text.size() < size; ++section) {
    text += "[Section" + std::to_string(section) + "]\r\n";
    for (int key = 0; key < 10 && text.size() < size; ++key) {
      text += "Key" + std::to_string(key) + " = value \x83\x56\x83\x58\x83\x65\x83\x80 " +
              std::to_string(section * 10 + key) + "\r\n";
    }
  }
  return text + "[Auto]\r\nType=1\r\nDescription=x\r\n";
}

void LoadAndSave(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tolvane-bench-" + std::to_string(size) + ".ini");
  const std::string original = MakeFile(size);
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
    state.ResumeTiming();
    auto file = settings::SettingsFile::open(path.u16string());
    if (!file) {
      state.SkipWithError("the file cannot be read");
      break;
    }
    file->writeInteger(u"Auto", u"Type", 2);
    file->writeString(u"Auto", u"Description", u"benchmark");
    if (!file->writeBack()) {
      state.SkipWithError("the file cannot be saved");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * original.size()));
  state.SetComplexityN(static_cast<std::int64_t>(size));
  std::filesystem::remove(path);
}

BENCHMARK(LoadAndSave)
    ->Arg(1 << 10)
    ->Arg(100 << 10)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
