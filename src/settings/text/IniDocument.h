#pragma once
// The in-memory form of an INI text: sections in file order, each with its
// lines. Every operation is linear in the text's size or better: names are
// indexed. Names and values are views into the parsed text, not copies of
// it, so a large file costs few allocations.
//
// The dialect, which is all a save keeps of a file (serialize()):
// - lines end at CR LF, a lone CR or a lone LF; blanks (every code unit up
//   to the space) around a line, a name, a key and a value are trimmed;
// - "[name]" heads a section; "key=value" is an entry, split at the first
//   "="; a line without "=" is kept as it stands, in its section;
// - a line whose first character is ";" is a comment: dropped, as are
//   empty lines and every line before the first section head;
// - names and keys are compared ignoring the case of the ASCII letters only
//   (a to z); where a section or a key repeats, the first one answers;
// - no quotes, escapes, continuation lines or inline comments: a value is
//   everything after the "=", ";" and quotes included;
// - a value written is cut at its first CR, LF or NUL (set()).
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/text/NameIndex.h"

namespace settings {

// What a parse may build beside the text itself. A text of nothing but
// empty sections or empty entries would otherwise cost many times its own
// size in structures; with these bounds the largest file of any shape is
// read and saved within 1 GiB, which the 32-bit program can always have.
// Ordinary files stay far below them: the largest file of the lines a user
// keeps (150 characters a value) has about 650,000 lines.
inline constexpr std::size_t kMostLines = std::size_t{1} << 21;     // section heads counted
inline constexpr std::size_t kMostSections = std::size_t{1} << 18;

class IniDocument {
 public:
  IniDocument() = default;
  // The document's names and values point into text it owns: a copy would
  // point into the original's, so there is none; moving keeps them valid.
  IniDocument(const IniDocument&) = delete;
  IniDocument& operator=(const IniDocument&) = delete;
  IniDocument(IniDocument&&) noexcept = default;
  IniDocument& operator=(IniDocument&&) noexcept = default;

  // Nothing when the text holds more than kMostLines lines (of those a
  // document keeps: not empty ones or comments) or kMostSections sections.
  static std::optional<IniDocument> parse(std::u16string text);

  // Null when the section or the key is missing.
  const std::u16string_view* find(std::u16string_view section, std::u16string_view key) const;

  // Replaces the first entry of that key in the first section of that name,
  // appending the entry or the section where missing. The key takes the
  // writer's spelling; a found section keeps its own. A value is cut at its
  // first CR, LF or NUL, which would otherwise break the file's structure.
  void set(std::u16string_view section, std::u16string_view key, std::u16string_view value);

  // Every line ends with CR LF; each section is followed by an empty line.
  std::u16string serialize() const;
  // The length of that text, in code units.
  std::size_t serializedLength() const;

 private:
  struct Line {
    bool isEntry;
    std::u16string_view key;  // for a line without "=", its whole trimmed text
    std::u16string_view value;
  };
  // A section's lines from the text lie together in the document's one
  // list; entries written later into it follow in a list of its own, which
  // most sections never need.
  struct Section {
    std::u16string_view name;
    std::size_t first = 0;
    std::size_t count = 0;
    std::vector<Line> added;
    // Made at the section's first look-up: most sections of a large file
    // are never looked at. Positions count the text's lines, then the added.
    mutable std::unique_ptr<NameIndex> firstEntryByKey;
  };

  // Keeps a text for the document's lifetime: a deque never moves its
  // elements, so views into them stay valid while it grows or moves.
  std::u16string_view keep(std::u16string_view text);
  Section& appendSection(std::u16string_view name);
  const Section* findSection(std::u16string_view name) const;
  NameIndex& entriesOf(const Section& section) const;
  const Line& lineAt(const Section& section, std::size_t position) const;
  template <typename OnLine>
  void forEachLineOf(const Section& section, OnLine onLine) const;

  std::deque<std::u16string> texts_;
  std::vector<Line> lines_;
  std::vector<Section> sections_;
  NameIndex firstSectionByName_;
};

}  // namespace settings
