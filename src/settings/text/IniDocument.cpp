/*
 * Turns an INI text into sections and lines, answers look-ups, takes changes and writes the text
 * out again. parse() walks the text twice with the same line rules, first to count and then to
 * fill lists reserved at that size. Names, keys and values are views into strings held in texts_,
 * so a text must be stored there before a view of it is kept. Only parse() adds to lines_, which
 * keeps a section's lines side by side; set() overwrites a line in place or appends to the
 * section's own added list.
 */
#include "settings/text/IniDocument.h"

#include "settings/text/Room.h"

#include <algorithm>
#include <utility>

namespace settings {
namespace {

// Tabs, line breaks, NUL and the other control characters count as blanks; the ideographic space
// U+3000 does not.
bool isBlank(char16_t c) { return c <= u' '; }

// The result is still a view into the same text; a text of blanks alone gives an empty one.
std::u16string_view trim(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::u16string_view cutAtLineBreak(std::u16string_view value) {
  // The length is given because the literal holds a NUL, at which it would otherwise end.
  const std::size_t end = value.find_first_of(std::u16string_view(u"\r\n\0", 3));
  return end == std::u16string_view::npos ? value : value.substr(0, end);
}

// Calls onLine for each line, split at CR LF, lone CR and lone LF.
template <typename OnLine>
void forEachLine(std::u16string_view text, OnLine onLine) {
  // "a", CR LF, LF, "b" gives "a", an empty line and "b"; a line break at the very end adds no
  // further line.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    onLine(text.substr(start, end - start));
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') {
      ++end;
    }
    start = end + 1;
  }
}

// Calls onSection(name) for each section head and onLine(line) for each
// line a section keeps, trimmed, in text order; the rest is skipped.
template <typename OnSection, typename OnLine>
void forEachKeptLine(std::u16string_view text, OnSection onSection, OnLine onLine) {
  bool inSection = false;
  forEachLine(text, [&](std::u16string_view raw) {
    const std::u16string_view line = trim(raw);
    if (line.empty() || line.front() == u';') return;
    // "[ a ]" heads section "a" and "[]" one with an empty name; "[a" is an ordinary line.
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
      inSection = true;
      onSection(trim(line.substr(1, line.size() - 2)));
    } else if (inSection) {
      onLine(line);
    }
  });
}

}  // namespace

std::optional<IniDocument> IniDocument::parse(std::u16string text) {
  // Counted first: a text past the bounds costs nothing but the count, and
  // one within them gets its lists at their final size, never copied while
  // they grow.
  std::size_t lineCount = 0;
  std::size_t sectionCount = 0;
  forEachKeptLine(
      text, [&](std::u16string_view) { ++sectionCount; }, [&](std::u16string_view) { ++lineCount; });
  // A head counts as a line too. Checking the bounds first also keeps the products below small
  // enough for a 32-bit size.
  if (sectionCount > kMostSections || lineCount + sectionCount > kMostLines) return std::nullopt;
  if (!haveRoomFor({lineCount * sizeof(Line), sectionCount * sizeof(Section)})) return std::nullopt;
  IniDocument document;
  // Moved into the document before any view is taken: a short string holds its characters within
  // itself, so views of the parameter would not survive the move.
  const std::u16string_view whole = document.texts_.emplace_back(std::move(text));
  document.lines_.reserve(lineCount);
  document.sections_.reserve(sectionCount);
  // Stays valid from head to head because sections_ was reserved at its full size and never
  // reallocates here. It is set before the first line arrives, since lines ahead of a head are
  // skipped.
  Section* current = nullptr;
  forEachKeptLine(
      whole, [&](std::u16string_view name) { current = &document.appendSection(name); },
      [&](std::u16string_view line) {
        // "a = b=c" becomes key "a" and value "b=c".
        const std::size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos) {
          document.lines_.push_back(Line{false, line, {}});
        } else {
          document.lines_.push_back(Line{true, trim(line.substr(0, equals)), trim(line.substr(equals + 1))});
        }
        ++current->count;
      });
  return document;
}

// Copies the text, so the caller's own may go once set() returns.
std::u16string_view IniDocument::keep(std::u16string_view text) {
  return texts_.emplace_back(text);
}

IniDocument::Section& IniDocument::appendSection(std::u16string_view name) {
  // The size before the append is the new section's position. The name must already lie in texts_,
  // as the section keeps the view.
  firstSectionByName_.add(name, sections_.size());
  Section& section = sections_.emplace_back();
  section.name = name;
  // In parse() the section's lines follow from here; a section made by set() keeps a count of 0
  // and has its lines in added.
  section.first = lines_.size();
  return section;
}

// With first 10 and count 3, position 2 is lines_[12] and position 4 is added[1]. The position
// must exist; it is not checked.
const IniDocument::Line& IniDocument::lineAt(const Section& section, std::size_t position) const {
  return position < section.count ? lines_[section.first + position]
                                  : section.added[position - section.count];
}

template <typename OnLine>
void IniDocument::forEachLineOf(const Section& section, OnLine onLine) const {
  for (std::size_t i = 0; i < section.count; ++i) onLine(lines_[section.first + i]);
  for (const Line& line : section.added) onLine(line);
}

// Builds the index at first use, even from a const look-up, so threads sharing a document must
// take turns.
NameIndex& IniDocument::entriesOf(const Section& section) const {
  if (!section.firstEntryByKey) {
    section.firstEntryByKey = std::make_unique<NameIndex>();
    std::size_t position = 0;
    forEachLineOf(section, [&](const Line& line) {
      if (line.isEntry) section.firstEntryByKey->add(line.key, position);
      // Lines without "=" are counted too, so that positions agree with lineAt().
      ++position;
    });
  }
  return *section.firstEntryByKey;
}

const IniDocument::Section* IniDocument::findSection(std::u16string_view name) const {
  const std::size_t* found = firstSectionByName_.find(name);
  return found == nullptr ? nullptr : &sections_[*found];
}

const std::u16string_view* IniDocument::find(std::u16string_view section,
                                             std::u16string_view key) const {
  const Section* found = findSection(section);
  if (found == nullptr) return nullptr;
  const std::size_t* entry = entriesOf(*found).find(key);
  // An entry "a=" gives a pointer to an empty value, not null. The pointer is good until the next
  // set(), which may overwrite or move the line.
  return entry == nullptr ? nullptr : &lineAt(*found, *entry).value;
}

void IniDocument::set(std::u16string_view section, std::u16string_view key,
                      std::u16string_view value) {
  const std::size_t* found = firstSectionByName_.find(section);
  Section& target = found == nullptr ? appendSection(keep(section)) : sections_[*found];
  const Line line{true, keep(key), keep(cutAtLineBreak(value))};
  // Fetched before the new line is appended: an index built afterwards would already count that
  // line, and it would be added twice.
  NameIndex& entries = entriesOf(target);
  const std::size_t* entry = entries.find(key);
  if (entry == nullptr) {
    // The kept key is indexed, not the caller's, whose text may go away. With count 3 and one line
    // added before, the new position is 4, which is added[1].
    entries.add(line.key, target.count + target.added.size());
    target.added.push_back(line);
  } else if (*entry < target.count) {
    // The index keeps pointing at the first spelling's text, which stays.
    lines_[target.first + *entry] = line;
  } else {
    target.added[*entry - target.count] = line;
  }
}

std::size_t IniDocument::serializedLength() const {
  std::size_t length = 0;
  for (const Section& section : sections_) {
    // Six units besides the name: two brackets, the head's CR LF and the CR LF of the empty line
    // after the section; "[ab]" costs 8.
    length += section.name.size() + 6;
    forEachLineOf(section, [&](const Line& line) {
      length += line.key.size() + line.value.size() + 3;
    });
  }
  return length;
}

std::u16string IniDocument::serialize() const {
  // One allocation for the whole text: a large file is never copied while it grows.
  std::u16string text;
  text.reserve(serializedLength());
  for (const Section& section : sections_) {
    text += u'[';
    text += section.name;
    text += u"]\r\n";
    forEachLineOf(section, [&](const Line& line) {
      text += line.key;
      // The flag decides, not an empty value: "a=" is written back with its "=", and a bare "a"
      // without one.
      if (line.isEntry) {
        text += u'=';
        text += line.value;
      }
      text += u"\r\n";
    });
    text += u"\r\n";
  }
  return text;
}

}  // namespace settings
