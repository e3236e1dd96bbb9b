#include "settings/text/NameIndex.h"

#include "settings/text/NameHashKey.h"

#include <cstdint>

namespace settings {
namespace {

// Simple letter case is enough for the names this program writes.
char16_t foldCase(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool foldedEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  }
  return true;
}

// SipHash-1-3 of the folded code units, four to a word, keyed with the
// process's secret: a keyed function whose collisions nobody can find
// without the key.
class KeyedHash {
 public:
  explicit KeyedHash(const NameHashKey& key)
      : v0_(key.first ^ 0x736F6D6570736575u),
        v1_(key.second ^ 0x646F72616E646F6Du),
        v2_(key.first ^ 0x6C7967656E657261u),
        v3_(key.second ^ 0x7465646279746573u) {}

  std::uint64_t of(std::u16string_view name) {
    std::uint64_t word = 0;
    std::size_t units = 0;
    for (const char16_t c : name) {
      word |= std::uint64_t{foldCase(c)} << (16 * (units % 4));
      if (++units % 4 == 0) {
        take(word);
        word = 0;
      }
    }
    // The last word carries the length, so that no name is another's prefix.
    take(word | (std::uint64_t{units & 0xFF} << 56));
    v2_ ^= 0xFF;
    for (int round = 0; round < 3; ++round) mix();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  static std::uint64_t turned(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

  void mix() {
    v0_ += v1_;
    v1_ = turned(v1_, 13) ^ v0_;
    v0_ = turned(v0_, 32);
    v2_ += v3_;
    v3_ = turned(v3_, 16) ^ v2_;
    v0_ += v3_;
    v3_ = turned(v3_, 21) ^ v0_;
    v2_ += v1_;
    v1_ = turned(v1_, 17) ^ v2_;
    v2_ = turned(v2_, 32);
  }

  void take(std::uint64_t word) {
    v3_ ^= word;
    mix();
    v0_ ^= word;
  }

  std::uint64_t v0_, v1_, v2_, v3_;
};

constexpr std::size_t kFirstSlots = 8;

}  // namespace

std::uint64_t keyedNameHash(std::u16string_view name) { return KeyedHash(nameHashKey()).of(name); }

bool NameIndex::FoldedLess::operator()(std::u16string_view a, std::u16string_view b) const noexcept {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const char16_t left = foldCase(a[i]);
    const char16_t right = foldCase(b[i]);
    if (left != right) return left < right;
  }
  return a.size() < b.size();
}

std::size_t NameIndex::slotFor(std::u16string_view name, std::size_t& probes) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = static_cast<std::size_t>(keyedNameHash(name)) & mask;
  for (probes = 1;; ++probes, slot = (slot + 1) & mask) {
    const Slot& there = slots_[slot];
    if (there.position == kEmpty || foldedEqual(there.name, name)) return slot;
    if (probes == kMostProbes) return kNoSlot;
  }
}

void NameIndex::place(std::u16string_view name, std::size_t position) {
  std::size_t probes = 0;
  const std::size_t slot = slotFor(name, probes);
  if (slot == kNoSlot) {
    crowded_.emplace(name, position);
    return;
  }
  slots_[slot] = Slot{name, position};
  ++used_;
}

void NameIndex::add(std::u16string_view name, std::size_t position) {
  if (find(name) != nullptr) return;
  if ((used_ + 1) * 2 > slots_.size()) {
    std::vector<Slot> old(slots_.empty() ? kFirstSlots : slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    decltype(crowded_) crowded;
    crowded.swap(crowded_);
    for (const Slot& moved : old) {
      if (moved.position != kEmpty) place(moved.name, moved.position);
    }
    for (const auto& [moved, at] : crowded) place(moved, at);
  }
  place(name, position);
}

const std::size_t* NameIndex::find(std::u16string_view name) const {
  if (slots_.empty()) return nullptr;
  std::size_t probes = 0;
  const std::size_t slot = slotFor(name, probes);
  if (slot != kNoSlot) return slots_[slot].position == kEmpty ? nullptr : &slots_[slot].position;
  // Every slot it may stand in is taken: it is in the list, or nowhere.
  const auto crowded = crowded_.find(name);
  return crowded == crowded_.end() ? nullptr : &crowded->second;
}

NameIndex::LookUpWork NameIndex::workToFind(std::u16string_view name) const {
  LookUpWork work;
  if (slots_.empty()) return work;
  if (slotFor(name, work.probes) == kNoSlot) work.listSearched = crowded_.size();
  return work;
}

}  // namespace settings
