/*
 * Turns INI text into sections of lines and back. Parsing and set both add through appendSection
 * and appendLine, which keep the hash indexes in step with the vectors; look-ups go through those
 * indexes with case-folded names. Comments, blank lines and anything before the first section are
 * dropped in parsing, so serialize does not bring them back.
 */
#include "IniDocument.h"

namespace settings {
namespace {

// Takes in all control characters, NUL and tab among them, but no blanks beyond U+0020.
bool isBlank(char16_t c) { return c <= u' '; }

std::u16string_view trim(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Simple letter case is enough for the names this program writes.
std::u16string foldCase(std::u16string_view text) {
  std::u16string folded(text);
  for (char16_t& c : folded) {
    // Only a to z are folded, so names that differ in the case of an accented letter stay
    // different.
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return folded;
}

std::u16string_view cutAtLineBreak(std::u16string_view value) {
  // The length is given because the set itself contains a NUL, at which a plain literal would end.
  const std::size_t end = value.find_first_of(std::u16string_view(u"\r\n\0", 3));
  return end == std::u16string_view::npos ? value : value.substr(0, end);
}

// Calls onLine for each line, split at CR LF, lone CR and lone LF.
template <typename OnLine>
void forEachLine(std::u16string_view text, OnLine onLine) {
  // "a\r\n\rb" gives "a", an empty line and "b"; a break at the very end of the text adds no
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

}  // namespace

IniDocument IniDocument::parse(std::u16string_view text) {
  IniDocument document;
  Section* current = nullptr;
  forEachLine(text, [&](std::u16string_view raw) {
    const std::u16string_view line = trim(raw);
    if (line.empty() || line.front() == u';') return;
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
      // Adding a section may move the others in memory, so current is always taken anew from the
      // result.
      current = &document.appendSection(std::u16string(trim(line.substr(1, line.size() - 2))));
      return;
    }
    if (current == nullptr) return;
    // The first equals sign divides the line: "a = b=c" has the key "a" and the value "b=c".
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) {
      // Kept for serialize to write back, but never indexed, so find cannot return it.
      appendLine(*current, Line{false, std::u16string(line), {}});
    } else {
      appendLine(*current, Line{true, std::u16string(trim(line.substr(0, equals))),
                                std::u16string(trim(line.substr(equals + 1)))});
    }
  });
  return document;
}

IniDocument::Section& IniDocument::appendSection(std::u16string name) {
  // The index is the size before the section is added. try_emplace leaves an existing name alone,
  // which makes the first of several answer.
  firstSectionByName_.try_emplace(foldCase(name), sections_.size());
  return sections_.emplace_back(Section{std::move(name), {}, {}});
}

void IniDocument::appendLine(Section& section, Line line) {
  if (line.isEntry) section.firstEntryByKey.try_emplace(foldCase(line.key), section.lines.size());
  section.lines.push_back(std::move(line));
}

const IniDocument::Section* IniDocument::findSection(std::u16string_view name) const {
  const auto found = firstSectionByName_.find(foldCase(name));
  return found == firstSectionByName_.end() ? nullptr : &sections_[found->second];
}

const std::u16string* IniDocument::find(std::u16string_view section,
                                        std::u16string_view key) const {
  const Section* found = findSection(section);
  if (found == nullptr) return nullptr;
  const auto entry = found->firstEntryByKey.find(foldCase(key));
  // Points into the document, so a later set may change the value or leave the pointer dangling.
  return entry == found->firstEntryByKey.end() ? nullptr : &found->lines[entry->second].value;
}

void IniDocument::set(std::u16string_view section, std::u16string_view key,
                      std::u16string_view value) {
  const auto found = firstSectionByName_.find(foldCase(section));
  Section& target = found == firstSectionByName_.end() ? appendSection(std::u16string(section))
                                                       : sections_[found->second];
  Line line{true, std::u16string(key), std::u16string(cutAtLineBreak(value))};
  const auto entry = target.firstEntryByKey.find(foldCase(key));
  if (entry == target.firstEntryByKey.end()) {
    appendLine(target, std::move(line));
  } else {
    // The new key folds to the same name and the position stays, so the index needs no update.
    target.lines[entry->second] = std::move(line);
  }
}

std::u16string IniDocument::serialize() const {
  // One allocation for the whole text: a large file is never copied while it grows.
  std::size_t length = 0;
  for (const Section& section : sections_) {
    // Six units for the brackets and two CR LF pairs, three per line for the equals sign and CR
    // LF. Section "A" with x=1 needs 7 + 5 = 12; a line without an equals sign reserves one unit
    // too many.
    length += section.name.size() + 6;
    for (const Line& line : section.lines) length += line.key.size() + line.value.size() + 3;
  }
  std::u16string text;
  text.reserve(length);
  for (const Section& section : sections_) {
    text += u'[';
    text += section.name;
    text += u"]\r\n";
    for (const Line& line : section.lines) {
      text += line.key;
      if (line.isEntry) {
        text += u'=';
        text += line.value;
      }
      text += u"\r\n";
    }
    text += u"\r\n";
  }
  return text;
}

}  // namespace settings
