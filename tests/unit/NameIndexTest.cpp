// The open table that finds an INI text's names without regard to ASCII
// letter case: what its contract promises, on its own.
#include "settings/text/NameIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Names that all fall on one slot of the table, however large it grows
// (their keyed hashes agree in the low bits of its largest size): found,
// each within the table's bound of probes and a search of the names that
// found no room there, as is every name that is not there.
TEST(NameIndex, NamesThatCollideCostABoundedLookUp) {
  constexpr std::size_t kNames = 1500;
  // The table stays small (the names it has no room for are not counted
  // in its load): 1,024 slots is more than it reaches.
  constexpr std::uint64_t kLowBits = (std::uint64_t{1} << 10) - 1;
  std::deque<std::u16string> names;
  std::u16string candidate = u"kaaa";
  for (std::uint32_t number = 0; names.size() < kNames; ++number) {
    candidate[1] = static_cast<char16_t>(u'a' + number % 26);
    candidate[2] = static_cast<char16_t>(0x3000 + number / 26 % 4096);
    candidate[3] = static_cast<char16_t>(0x4E00 + number / 26 / 4096);
    if ((settings::keyedNameHash(candidate) & kLowBits) == 0) names.push_back(candidate);
  }
  NameIndex index;
  for (std::size_t position = 0; position < names.size(); ++position) index.add(names[position], position);
  // A second spelling of a crowded name keeps the first position.
  std::u16string louder = names.back();
  louder[0] = u'K';
  index.add(louder, 99999);
  std::size_t searchedAtMost = 0;
  for (std::size_t position = 0; position < names.size(); ++position) {
    ASSERT_EQ(positionOf(index, names[position]), position) << position;
    const NameIndex::LookUpWork work = index.workToFind(names[position]);
    ASSERT_LE(work.probes, NameIndex::kMostProbes);
    searchedAtMost = std::max(searchedAtMost, work.listSearched);
  }
  EXPECT_EQ(positionOf(index, louder), names.size() - 1);
  // All but the table's bound went to the ordered list, which a look-up
  // searches in about log2(1,500) = 11 comparisons.
  EXPECT_EQ(searchedAtMost, kNames - NameIndex::kMostProbes);
  EXPECT_EQ(index.find(u"k\u3000"), nullptr);
  EXPECT_LE(index.workToFind(u"missing").probes, NameIndex::kMostProbes);
}

// Ordinary names need a probe or two, and hardly ever the list.
TEST(NameIndex, OrdinaryNamesNeedAFewProbes) {
  std::deque<std::u16string> names;
  NameIndex index;
  for (std::size_t position = 0; position < 100000; ++position) {
    names.push_back(u"Key" + std::u16string(1, static_cast<char16_t>(u'a' + position % 26)) +
                    std::u16string(1, static_cast<char16_t>(0x3000 + position / 26)));
    index.add(names.back(), position);
  }
  std::size_t probes = 0;
  std::size_t listed = 0;
  for (const std::u16string& name : names) {
    const NameIndex::LookUpWork work = index.workToFind(name);
    probes += work.probes;
    listed += work.listSearched > 0 ? 1 : 0;
  }
  EXPECT_LT(probes, 2 * names.size());
  EXPECT_LT(listed, names.size() / 1000);
}

}  // namespace
