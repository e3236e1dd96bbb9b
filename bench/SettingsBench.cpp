// Settings file load and save at growing sizes: the work must grow in step
// with the file (10 times the text, at most 11 times the time). And the
// first look-up in a section of many keys, ordinary ones and keys crafted
// to collide in the name index: the crafted ones may cost at most 3 times
// the ordinary ones' time per byte.
#include "settings/SettingsFile.h"
#include "settings/text/IniDocument.h"
#include "settings/text/NameIndex.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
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

// A section of that many keys, then the auto-run data's: ordinary keys, or
// keys crafted by one who knows the process's secret key (stronger than
// anyone who writes a file can be), all falling on one slot of any table
// the index grows to.
std::u16string SectionOfKeys(std::size_t keys, bool crafted) {
  constexpr std::uint64_t kLowBits = (std::uint64_t{1} << 10) - 1;
  std::u16string text = u"[Auto]\r\n";
  std::u16string key = u"kaaaa";
  for (std::uint64_t number = 0, made = 0; made < keys; ++number) {
    for (std::size_t at = 1; at < key.size(); ++at) {
      key[at] = static_cast<char16_t>(u'a' + (number >> (5 * (at - 1))) % 26);
    }
    if (crafted && (settings::keyedNameHash(key) & kLowBits) != 0) continue;
    text += key + u"=1\r\n";
    ++made;
  }
  return text + u"Type=1\r\nDescription=x\r\n";
}

void FirstLookUp(benchmark::State& state) {
  const bool crafted = state.range(0) != 0;
  const std::u16string text = SectionOfKeys(100000, crafted);
  for (auto _ : state) {
    std::optional<settings::IniDocument> document = settings::IniDocument::parse(text);
    if (!document || document->find(u"Auto", u"Type") == nullptr) {
      state.SkipWithError("the key is not found");
      break;
    }
  }
  // Bytes of the file as UTF-16 would hold it.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * sizeof(char16_t)));
  state.SetLabel(crafted ? "crafted" : "ordinary");
}

BENCHMARK(FirstLookUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
