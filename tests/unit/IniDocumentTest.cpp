/*
 * Pins down how an INI text is parsed, looked up, changed and written back. The table of parse
 * cases goes through normalized, which parses and serializes in one step, so each row fixes
 * reading and writing together. The lookup and write tests build a document by parse or from
 * empty, change it with set, then compare find or the whole serialized text. The last test holds
 * parse to its limits. No test depends on another's state.
 */
#include "settings/text/IniDocument.h"
#include "TestText.h"

#include <gtest/gtest.h>

using settings::IniDocument;
using testing_support::u16;

namespace {

// Takes the parsed value without checking for a refusal, so it suits only texts inside the
// parser's bounds.
std::string normalized(std::string_view text) {
  return settings::utf16ToUtf8(IniDocument::parse(u16(text)).value().serialize());
}

// The views point at string literals, which outlive the test run; a row built from a temporary
// string would dangle.
struct ParseCase {
  const char* name;
  std::string_view input;
  std::string_view output;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of the
// struct's raw bytes.
void PrintTo(const ParseCase& testCase, std::ostream* out) { *out << testCase.name; }

class ParseAndWrite : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseAndWrite, NormalizesByteForByte) {
  EXPECT_EQ(normalized(GetParam().input), GetParam().output);
}

// Each written section ends with an empty line, so even the CrLf row gains one more line break. In
// MixedEndings, CR LF counts as one break and a lone CR or LF as one too; the empty lines between
// them vanish. Trimming takes control characters as well as spaces from the ends, but the space
// inside "v w" stays. A hex escape swallows any hex digits after it, so take care which letter
// follows one when adding rows. The row names become test names and must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Rules, ParseAndWrite,
    ::testing::Values(
        ParseCase{"CrLf", "[A]\r\nk=v\r\n", "[A]\r\nk=v\r\n\r\n"},
        ParseCase{"LoneLf", "[A]\nk=v\nj=w", "[A]\r\nk=v\r\nj=w\r\n\r\n"},
        ParseCase{"LoneCr", "[A]\rk=v\rj=w\r", "[A]\r\nk=v\r\nj=w\r\n\r\n"},
        ParseCase{"MixedEndings", "[A]\r\n\r\rk=v\n\r\nj=w", "[A]\r\nk=v\r\nj=w\r\n\r\n"},
        ParseCase{"TrimsControlsAndSpaces", " \t[ A ]\x01\r\n\x1f k \t= \x02v w \x0b\r\n",
                  "[A]\r\nk=v w\r\n\r\n"},
        ParseCase{"DropsCommentsAndEmptyLines", "[A]\r\n;k=v\r\n  ; x\r\n\r\n \t \r\nj=w\r\n",
                  "[A]\r\nj=w\r\n\r\n"},
        ParseCase{"DropsLinesBeforeFirstSection", "k=v\r\nloose\r\n[A]\r\nj=w\r\n",
                  "[A]\r\nj=w\r\n\r\n"},
        ParseCase{"KeepsLineWithoutEqualsTrimmed", "[A]\r\n  loose text  \r\n",
                  "[A]\r\nloose text\r\n\r\n"},
        ParseCase{"SplitsAtFirstEquals", "[A]\r\nk = a=b \r\n", "[A]\r\nk=a=b\r\n\r\n"},
        ParseCase{"EmptyValueAndEmptyKey", "[A]\r\nk=\r\n=v\r\n", "[A]\r\nk=\r\n=v\r\n\r\n"},
        ParseCase{"RepeatedSectionsStay", "[A]\r\nk=1\r\n[a]\r\nk=2\r\n",
                  "[A]\r\nk=1\r\n\r\n[a]\r\nk=2\r\n\r\n"},
        ParseCase{"EmptySectionWritten", "[A]\r\n[B]\r\nk=v", "[A]\r\n\r\n[B]\r\nk=v\r\n\r\n"},
        ParseCase{"BracketLineWithEqualsIsSection", "[A]\r\n[x=y]\r\n", "[A]\r\n\r\n[x=y]\r\n\r\n"},
        ParseCase{"HalfBracketIsPlainLine", "[A]\r\n[B\r\n", "[A]\r\n[B\r\n\r\n"},
        ParseCase{"Japanese", "[Auto]\r\nDescription = システム \r\n",
                  "[Auto]\r\nDescription=システム\r\n\r\n"},
        ParseCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<ParseCase>& param) { return param.param.name; });

TEST(IniDocumentLookup, IgnoresLetterCaseAndTakesTheFirstOfRepeats) {
  const IniDocument document = IniDocument::parse(
      u"[auto]\r\nTYPE=1\r\ntype=2\r\n[AUTO]\r\ntype=3\r\ndescription=x\r\n").value();
  // Stops the test here if nothing is found, before the next line dereferences the pointer.
  ASSERT_NE(document.find(u"Auto", u"Type"), nullptr);
  EXPECT_EQ(*document.find(u"Auto", u"Type"), u"1");
  // The first section answers even for keys that only a later one holds.
  EXPECT_EQ(document.find(u"Auto", u"Description"), nullptr);
  // A missing section gives the same null as a missing key.
  EXPECT_EQ(document.find(u"Other", u"Type"), nullptr);
}

// Enough names that the index grows many times over; the repeats come after
// the first spellings, in the other case, and must not answer.
TEST(IniDocumentLookup, EveryNameOfALargeFileIsFoundAndTheFirstAnswers) {
  std::u16string text;
  for (int section = 0; section < 300; ++section) {
    text += u16("[S" + std::to_string(section) + "]\n");
    for (int key = 0; key < 40; ++key) {
      text += u16("K" + std::to_string(key) + "=" + std::to_string(section) + "." + std::to_string(key) + "\n");
    }
    // Repeats K0 in the other case with another value; the check of key 0 below fails if the later
    // line answers.
    text += u16("k0=repeat\n");
  }
  // Reopens every seventh section with a key its first occurrence lacks, so that K99 must stay
  // unfound below.
  for (int section = 0; section < 300; section += 7) text += u16("[s" + std::to_string(section) + "]\nK99=later\n");
  IniDocument document = IniDocument::parse(text).value();
  for (int section = 0; section < 300; ++section) {
    // Steps of three reach both ends, key 0 with its repeat and key 39, the last.
    for (int key = 0; key < 40; key += 3) {
      const std::u16string_view* value =
          document.find(u16("s" + std::to_string(section)), u16("k" + std::to_string(key)));
      ASSERT_NE(value, nullptr) << section << "." << key;
      EXPECT_EQ(*value, u16(std::to_string(section) + "." + std::to_string(key)));
    }
    EXPECT_EQ(document.find(u16("S" + std::to_string(section)), u"K99"), nullptr);
  }
  // Keys added to a section are found beside the ones it was read with.
  for (int key = 40; key < 100; ++key) document.set(u"S5", u16("K" + std::to_string(key)), u"added");
  // K99 was absent from this section until the loop above set it; k39 shows that the keys read
  // earlier survive the growth.
  EXPECT_EQ(*document.find(u"s5", u"k99"), u"added");
  EXPECT_EQ(*document.find(u"s5", u"k39"), u"5.39");
  EXPECT_EQ(document.find(u"s5", u"k100"), nullptr);
}

TEST(IniDocumentLookup, LineWithoutEqualsIsNoEntry) {
  // Such a line is kept when the document is written, as the KeepsLineWithoutEqualsTrimmed row
  // shows, but lookup passes over it.
  const IniDocument document = IniDocument::parse(u"[A]\r\nType\r\n").value();
  EXPECT_EQ(document.find(u"A", u"Type"), nullptr);
}

TEST(IniDocumentWrite, ReplacesInPlaceWithTheWritersKeyAndKeepsTheSectionName) {
  IniDocument document = IniDocument::parse(
      u"[auto]\r\nDESCRIPTION=old\r\nother=1\r\ntype=9\r\ntype=8\r\n[auto]\r\ntype=7\r\n").value();
  // Changes only type=9, the first match in the first matching section; type=8 and the later
  // section's type=7 stay. The line keeps its place but takes the spelling "Type".
  document.set(u"Auto", u"Type", u"2");
  document.set(u"Auto", u"Description", u"new");
  EXPECT_EQ(document.serialize(),
            u"[auto]\r\nDescription=new\r\nother=1\r\nType=2\r\ntype=8\r\n\r\n"
            u"[auto]\r\ntype=7\r\n\r\n");
}

TEST(IniDocumentWrite, AppendsMissingKeyToItsSectionAndMissingSectionAtTheEnd) {
  IniDocument document = IniDocument::parse(u"[Auto]\r\nType=1\r\n[Z]\r\nz=1\r\n").value();
  // The new key goes after Type=1, inside its own section and not at the end of the text.
  document.set(u"Auto", u"Description", u"d");
  document.set(u"New", u"k", u"v");
  EXPECT_EQ(document.serialize(),
            u"[Auto]\r\nType=1\r\nDescription=d\r\n\r\n[Z]\r\nz=1\r\n\r\n[New]\r\nk=v\r\n\r\n");
}

TEST(IniDocumentWrite, KeepsTheValueAsGivenButCutsItAtALineBreakOrNul) {
  // The NUL row gives its length, 3 + 1 + 3 = 7, because a plain literal would end at the NUL and
  // never test the cut. The last row begins with a break, so nothing is stored; written whole, it
  // would add a section of its own.
  const std::u16string values[][2] = {
      {u"  padded  ", u"  padded  "},
      {u"one\rtwo", u"one"},
      {u"one\ntwo", u"one"},
      {std::u16string(u"one\0two", 7), u"one"},
      {u"\r\n[Evil]\r\nType=5", u""},
  };
  for (const auto& [given, stored] : values) {
    IniDocument document;
    document.set(u"Auto", u"Description", given);
    EXPECT_EQ(document.serialize(), u"[Auto]\r\nDescription=" + stored + u"\r\n\r\n");
  }
}

TEST(IniDocumentWrite, ANewKeyAfterARepeatedKeyStillFindsTheFirst) {
  IniDocument document;
  document.set(u"A", u"k", u"1");
  // Matches the entry just added despite the other case, so one line remains, now spelled K.
  document.set(u"a", u"K", u"2");
  EXPECT_EQ(document.serialize(), u"[A]\r\nK=2\r\n\r\n");
  EXPECT_EQ(*document.find(u"A", u"k"), u"2");
}

// head, then unit count times.
std::string repeated(std::string_view head, std::string_view unit, std::size_t count) {
  std::string text(head);
  text.reserve(head.size() + unit.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += unit;
  return text;
}

// A document is bounded in what it builds: each shape at its bound is read,
// one more line or section is not; empty lines and comments cost nothing.
TEST(IniDocumentBounds, EachShapeIsReadAtItsBoundAndRefusedPastIt) {
  // The text builders are plain function pointers, so the lambdas below can capture nothing.
  struct Shape {
    const char* name;
    std::string (*text)(std::size_t units);  // units: what the bound counts
    std::size_t bound;
  };
  // With a bound of 10 lines, n - 1 gives the head and 9 entries, exactly 10. The second shape has
  // two lines to a section, so it reaches its section bound only while the line bound allows twice
  // as many lines.
  const Shape shapes[] = {
      {"empty sections", [](std::size_t n) { return repeated("", "[]\n", n); }, settings::kMostSections},
      {"sections of one entry", [](std::size_t n) { return repeated("", "[s]\r\nk=v\r\n", n); },
       settings::kMostSections},
      // One section head, then entries: the head counts as a line.
      {"empty entries", [](std::size_t n) { return repeated("[A]\n", "=\n", n - 1); }, settings::kMostLines},
      {"lines without =", [](std::size_t n) { return repeated("[A]\r\n", "x\r\n", n - 1); },
       settings::kMostLines},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    EXPECT_TRUE(IniDocument::parse(u16(shape.text(shape.bound))).has_value());
    EXPECT_FALSE(IniDocument::parse(u16(shape.text(shape.bound + 1))).has_value());
  }
  // What is skipped is not counted.
  const std::string skipped = "[A]\n" + std::string(settings::kMostLines, '\n') + repeated("", ";c\n", 1000);
  EXPECT_TRUE(IniDocument::parse(u16(skipped)).has_value());
}

}  // namespace
