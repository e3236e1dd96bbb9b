// README tells the user the window's texts and the kinds as the program
// has them: a text or a kind changed at its home (ui/win32/Texts.h, the
// kind table) and not in README.md fails here, naming README.md.
#include "restore/KindTable.h"
#include "settings/text/Utf.h"
#include "ui/win32/Texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string readme() {
  std::ifstream in(TOLVANE_SOURCE_DIR "/README.md", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A window text (wide characters, each one a code point here) as UTF-8.
std::string utf8(const wchar_t* text) {
  std::u16string units;
  for (; *text != L'\0'; ++text) {
    const auto point = static_cast<char32_t>(*text);
    if (point < 0x10000) {
      units += static_cast<char16_t>(point);
    } else {
      units += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    }
  }
  return settings::utf16ToUtf8(units);
}

std::string quoted(const std::string& text) { return "「" + text + "」"; }

TEST(Readme, QuotesTheWindowsTextsAsTheProgramHasThem) {
  const std::string text = readme();
  ASSERT_FALSE(text.empty()) << "README.md not found";
  for (const wchar_t* shown : {ui::kExecuteCaption, ui::kCreatedText, ui::kFailedText, ui::kSaveCaption}) {
    EXPECT_NE(text.find(quoted(utf8(shown))), std::string::npos) << "README.md does not quote " << utf8(shown);
  }
}

TEST(Readme, ListsEveryKindAndItsNumberInTheFile) {
  const std::string text = readme();
  const std::size_t numbers = text.find("`Type` は ");
  ASSERT_NE(numbers, std::string::npos) << "README.md says no longer what Type's numbers are";
  const std::string numbered = text.substr(numbers, text.find('\n', numbers) - numbers);
  int index = 0;
  for (const restore::KindRow& row : restore::kindTable()) {
    for (const restore::Wording* wording : {&row.wording, &row.windows7}) {
      const std::string entry = settings::utf16ToUtf8(wording->entry);
      EXPECT_NE(text.find(quoted(entry)), std::string::npos) << "README.md does not name the kind " << entry;
    }
    EXPECT_NE(numbered.find(std::to_string(index) + " = "), std::string::npos)
        << "README.md's list of Type numbers leaves out " << index;
    ++index;
  }
  EXPECT_EQ(numbered.find(std::to_string(index) + " = "), std::string::npos)
      << "README.md numbers a kind the table does not have: " << index;
}

}  // namespace
