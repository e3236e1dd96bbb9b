#include "TestText.h"
#include "settings/text/Room.h"
#include "settings/text/TextEncoding.h"

#include <gtest/gtest.h>

#include <cstdint>

using settings::decodeText;
using settings::encodeText;
using settings::TextEncoding;
using testing_support::u16;

// A block the heap cannot give is an answer here, as it is to the program
// built without a sanitizer, not the sanitizer's end of the run.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

const std::string kSjisSystem = "\x83\x56\x83\x58\x83\x65\x83\x80";  // システム in CP932
const std::string kUtf8System = "\xE3\x82\xB7\xE3\x82\xB9\xE3\x83\x86\xE3\x83\xA0";

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string text;
  TextEncoding encoding;
};

// GoogleTest finds this by argument type and prints the case's name in place of the raw fields.
void PrintTo(const DecodeCase& testCase, std::ostream* out) { *out << testCase.name; }

class Decode : public ::testing::TestWithParam<DecodeCase> {};

// The mark is not part of the text. Plain ASCII is valid in both unmarked forms and must come out
// as Ansi; only bytes beyond ASCII that form valid UTF-8 give Utf8.
TEST_P(Decode, FindsTheEncodingAndTheText) {
  const auto decoded = decodeText(GetParam().bytes);
  EXPECT_EQ(decoded.text, GetParam().text);
  EXPECT_EQ(decoded.encoding, GetParam().encoding);
}

// The order of the marks matters: FF FE is looked for after EF BB BF.
INSTANTIATE_TEST_SUITE_P(
    Marks, Decode,
    ::testing::Values(
        DecodeCase{"Utf8Mark", "\xEF\xBB\xBF" "a" + kUtf8System, u"aシステム", TextEncoding::Utf8Bom},
        DecodeCase{"Utf16LeMark", std::string("\xFF\xFE" "a\0\xB7\x30", 6), u"aシ",
                   TextEncoding::Utf16LeBom},
        DecodeCase{"Utf16BeMark", std::string("\xFE\xFF\0a\x30\xB7", 6), u"aシ",
                   TextEncoding::Utf16BeBom},
        DecodeCase{"Utf16LoneSurrogateKept", std::string("\xFF\xFE\x00\xD8" "b\0", 6),
                   std::u16string{0xD800, u'b'}, TextEncoding::Utf16LeBom},
        DecodeCase{"AnsiJapanese", "a" + kSjisSystem, u"aシステム", TextEncoding::Ansi},
        DecodeCase{"PlainAsciiIsAnsi", "[Auto]\r\n", u"[Auto]\r\n", TextEncoding::Ansi},
        DecodeCase{"UnmarkedValidUtf8", "d=" + kUtf8System, u"d=システム", TextEncoding::Utf8},
        DecodeCase{"EndsAtNul", std::string("ab\0cd", 5), u"ab", TextEncoding::Ansi},
        DecodeCase{"Utf16EndsAtNul", std::string("\xFF\xFE" "a\0\0\0b\0", 8), u"a",
                   TextEncoding::Utf16LeBom},
        DecodeCase{"Empty", "", u"", TextEncoding::Ansi}),
    [](const ::testing::TestParamInfo<DecodeCase>& param) { return param.param.name; });

TEST(Encode, WritesEachFormWithItsMark) {
  EXPECT_EQ(encodeText(u"aシ", TextEncoding::Utf8Bom), "\xEF\xBB\xBF" "a\xE3\x82\xB7");
  EXPECT_EQ(encodeText(u"aシ", TextEncoding::Utf8), "a\xE3\x82\xB7");
  // シ is U+30B7, so it is B7 30 with the low byte first and 30 B7 in the big-endian form below.
  EXPECT_EQ(encodeText(u"aシ", TextEncoding::Utf16LeBom), std::string("\xFF\xFE" "a\0\xB7\x30", 6));
  EXPECT_EQ(encodeText(u"aシ", TextEncoding::Utf16BeBom), std::string("\xFE\xFF\0a\x30\xB7", 6));
  // UTF-16 can carry half a pair as it stands, so it is written unchanged.
  EXPECT_EQ(encodeText(std::u16string{0xDC00}, TextEncoding::Utf16LeBom),
            std::string("\xFF\xFE\x00\xDC", 4));
}

TEST(Encode, AnsiWhenEveryCharacterFits) {
  // Backslash and tilde keep their ASCII bytes, though some Japanese tables map those two bytes to
  // other characters.
  EXPECT_EQ(encodeText(u"システム\\~", TextEncoding::Ansi), kSjisSystem + "\\~");
  EXPECT_EQ(decodeText(encodeText(u"自動復元ポイント", TextEncoding::Ansi)).text, u"自動復元ポイント");
}

TEST(Encode, WhereTheAnsiCodePageIsUtf8ANewFileIsPlainUtf8WithoutMark) {
  struct CodePageCase {
    unsigned codePage;
    const char* text;
    std::string bytes;
  };
  // The code page is passed in, so both kinds of system are covered on one machine. The same emoji
  // goes unmarked under 65001, where ANSI is itself UTF-8, but needs the mark under 932.
  const CodePageCase cases[] = {
      {65001, "システム", "\xE3\x82\xB7\xE3\x82\xB9\xE3\x83\x86\xE3\x83\xA0"},
      {65001, "smile 🙂 한국어", "smile \xF0\x9F\x99\x82 \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},
      {65001, "plain", "plain"},
      {932, "システム", kSjisSystem},
      {932, "smile 🙂", "\xEF\xBB\xBFsmile \xF0\x9F\x99\x82"},
  };
  for (const CodePageCase& row : cases) {
    // Several rows share a code page, so a failure needs the text as well to tell which row it
    // was.
    SCOPED_TRACE(row.codePage);
    SCOPED_TRACE(row.text);
    EXPECT_EQ(encodeText(u16(row.text), TextEncoding::Ansi, row.codePage), row.bytes);
    EXPECT_EQ(decodeText(row.bytes).text, u16(row.text));
  }
}

// The last text differs from ASCII only in é, which CP932 lacks. Writing a similar letter such as
// e would pass unnoticed but lose the accent.
TEST(Encode, Utf8WithMarkWhenTheAnsiCodePageCannotHoldAllText) {
  for (const std::u16string& text : {u16("smile 🙂"), u16("한국어"), u16("café")}) {
    const std::string bytes = encodeText(text, TextEncoding::Ansi);
    EXPECT_EQ(bytes, "\xEF\xBB\xBF" + settings::utf16ToUtf8(text));
    EXPECT_EQ(decodeText(bytes).text, text);
  }
}

TEST(Encode, AnsiBytesThatWouldBeReadAsUtf8AreWrittenAsMarkedUtf8) {
  // 縧ｷ is E3 82 B7 in CP932, which is also シ in UTF-8.
  const std::u16string text = u"d=縧ｷ";
  // Without the mark, decoding would find valid UTF-8 and return "d=シ". The mark costs three bytes
  // and keeps the text.
  const std::string bytes = encodeText(text, TextEncoding::Ansi);
  EXPECT_EQ(bytes, "\xEF\xBB\xBF" + settings::utf16ToUtf8(text));
  EXPECT_EQ(decodeText(bytes).text, text);
}

TEST(Encode, LoneSurrogateHasNoUtf8FormAndBecomesReplacement) {
  // EF BF BD is U+FFFD, so unlike in UTF-16 the original unit cannot be read back.
  EXPECT_EQ(encodeText(std::u16string{u'a', 0xD800}, TextEncoding::Utf8), "a\xEF\xBF\xBD");
}

// A save asks room for the encoding before it encodes: never less than the
// bytes made (marks, characters of two, three and four bytes, a lone
// surrogate, ANSI of two bytes a character and its UTF-8 fallback), and for
// the Unicode forms exactly those.
TEST(Encode, TheRoomAskedHoldsTheBytesMade) {
  const std::u16string texts[] = {u"", u16("plain"), u16("システム"), u16("smile 🙂 café"), std::u16string{u'a', 0xD800},
                                  u16("d=縧ｷ")};
  for (const std::u16string& text : texts) {
    SCOPED_TRACE(settings::utf16ToUtf8(text));
    for (const TextEncoding encoding : {TextEncoding::Ansi, TextEncoding::Utf8, TextEncoding::Utf8Bom,
                                        TextEncoding::Utf16LeBom, TextEncoding::Utf16BeBom}) {
      SCOPED_TRACE(static_cast<int>(encoding));
      const std::size_t made = encodeText(text, encoding).size();
      const std::size_t room = settings::encodingRoom(text, encoding);
      EXPECT_LE(made, room);
      // The unmarked forms' room counts a mark they do not write.
      if (encoding != TextEncoding::Ansi) {
        EXPECT_LE(room - made, 3u);
      }
    }
  }
}

TEST(Utf8, StrictValidity) {
  EXPECT_TRUE(settings::isValidUtf8("plain"));
  EXPECT_TRUE(settings::isValidUtf8("\xF0\x9F\x99\x82"));
  // Each refused sequence has a plausible shape: C0 AF would spell the slash 2F in two bytes, ED
  // A0 80 would be D800, and F4 90 80 80 would be U+110000, one past the end.
  EXPECT_FALSE(settings::isValidUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(settings::isValidUtf8("\xED\xA0\x80"));      // encoded surrogate
  EXPECT_FALSE(settings::isValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
  EXPECT_FALSE(settings::isValidUtf8("\xE3\x82"));          // cut short
  // 83 can only continue a UTF-8 sequence, never start one, which is how decoding tells this text
  // from UTF-8.
  EXPECT_FALSE(settings::isValidUtf8(kSjisSystem));
}

// A request the process cannot meet is answered no before anything is
// made of it (half the address space at once, or three blocks of a third
// of it, which in 32 bits one at a time might fit); what it can meet, yes.
TEST(Room, ARequestNoMemoryMeetsIsRefused) {
  EXPECT_TRUE(settings::haveRoomFor({1024, 65536}));
  EXPECT_FALSE(settings::haveRoomFor({SIZE_MAX / 2}));
  EXPECT_FALSE(settings::haveRoomFor({SIZE_MAX / 3, SIZE_MAX / 3, SIZE_MAX / 3}));
}

}  // namespace
