#pragma once
// The in-memory form of an INI text: sections in file order, each with its
// lines. Look-ups ignore letter case; where names repeat, the first answers.
// Every operation is linear in the text's size or better: names are indexed.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace settings {

class IniDocument {
 public:
  static IniDocument parse(std::u16string_view text);

  // Null when the section or the key is missing.
  const std::u16string* find(std::u16string_view section, std::u16string_view key) const;

  // Replaces the first entry of that key in the first section of that name,
  // appending the entry or the section where missing. The key takes the
  // writer's spelling; a found section keeps its own. A value is cut at its
  // first CR, LF or NUL, which would otherwise break the file's structure.
  void set(std::u16string_view section, std::u16string_view key, std::u16string_view value);

  // Every line ends with CR LF; each section is followed by an empty line.
  std::u16string serialize() const;

 private:
  struct Line {
    bool isEntry;
    std::u16string key;  // for a line without "=", its whole trimmed text
    std::u16string value;
  };
  struct Section {
    std::u16string name;
    std::vector<Line> lines;
    std::unordered_map<std::u16string, std::size_t> firstEntryByKey;
  };

  Section& appendSection(std::u16string name);
  static void appendLine(Section& section, Line line);
  const Section* findSection(std::u16string_view name) const;

  std::vector<Section> sections_;
  std::unordered_map<std::u16string, std::size_t> firstSectionByName_;
};

}  // namespace settings
