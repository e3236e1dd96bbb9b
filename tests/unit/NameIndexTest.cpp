// The open table that finds an INI text's names without regard to ASCII
// letter case: what its contract promises, on its own.
#include "settings/text/NameIndex.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

using settings::NameIndex;

std::size_t positionOf(const NameIndex& index, std::u16string_view name) {
  const std::size_t* found = index.find(name);
  return found == nullptr ? static_cast<std::size_t>(-1) : *found;
}

TEST(NameIndex, AnEmptyIndexFindsNothing) {
  const NameIndex index;
  EXPECT_EQ(index.find(u"Auto"), nullptr);
  EXPECT_EQ(index.find(u""), nullptr);
}

// Through many doublings of the table every name stays where it was put,
// and no name that was never added is found.
TEST(NameIndex, EveryNameIsFoundAfterTheTableGrewManyTimes) {
  std::deque<std::u16string> names;  // the texts the index views outlive it
  NameIndex index;
  for (std::size_t position = 0; position < 5000; ++position) {
    names.push_back(u"Key" + std::u16string(1, static_cast<char16_t>(u'a' + position % 26)) +
                    std::u16string(position / 26 + 1, u'x'));
    index.add(names.back(), position);
  }
  for (std::size_t position = 0; position < names.size(); ++position) {
    ASSERT_EQ(positionOf(index, names[position]), position) << position;
  }
  EXPECT_EQ(index.find(u"Keyb"), nullptr);
  EXPECT_EQ(index.find(u"Missing"), nullptr);
}

TEST(NameIndex, TheFirstPositionOfANameWins) {
  NameIndex index;
  index.add(u"Auto", 3);
  index.add(u"AUTO", 7);
  index.add(u"auto", 9);
  EXPECT_EQ(positionOf(index, u"Auto"), 3u);
  EXPECT_EQ(positionOf(index, u"aUtO"), 3u);
}

// Only ASCII letters are folded, as the contract says: other letters match
// only as they are written.
TEST(NameIndex, OnlyAsciiLettersAreFolded) {
  NameIndex index;
  index.add(u"Description", 1);
  index.add(u"\u00C9t\u00E9", 2);    // Été
  index.add(u"\u30AD\u30FC", 3);     // キー
  index.add(u"[x]", 4);
  EXPECT_EQ(positionOf(index, u"DESCRIPTION"), 1u);
  EXPECT_EQ(positionOf(index, u"description"), 1u);
  EXPECT_EQ(positionOf(index, u"\u00C9t\u00E9"), 2u);
  EXPECT_EQ(index.find(u"\u00E9t\u00E9"), nullptr);  // été: é is no ASCII letter
  EXPECT_EQ(index.find(u"\u00C9T\u00C9"), nullptr);
  EXPECT_EQ(positionOf(index, u"\u30AD\u30FC"), 3u);
  EXPECT_EQ(positionOf(index, u"[X]"), 4u);
  // Characters around the ASCII letters are not folded into them.
  EXPECT_EQ(index.find(u"{x}"), nullptr);
  EXPECT_EQ(index.find(u"Descriptio"), nullptr);
}

}  // namespace
