#include "settings/text/NameIndex.h"

#include <cstdint>

namespace settings {
namespace {

// Simple letter case is enough for the names this program writes.
char16_t foldCase(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

std::size_t foldedHash(std::u16string_view name) {
  std::uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (const char16_t c : name) hash = (hash ^ foldCase(c)) * 1099511628211u;
  return static_cast<std::size_t>(hash ^ (hash >> 32));
}

bool foldedEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  }
  return true;
}

constexpr std::size_t kFirstSlots = 8;

}  // namespace

std::size_t NameIndex::slotFor(std::u16string_view name) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = foldedHash(name) & mask;
  while (slots_[slot].position != kEmpty && !foldedEqual(slots_[slot].name, name)) slot = (slot + 1) & mask;
  return slot;
}

void NameIndex::add(std::u16string_view name, std::size_t position) {
  if ((used_ + 1) * 2 > slots_.size()) {
    std::vector<Slot> old(slots_.empty() ? kFirstSlots : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& moved : old) {
      if (moved.position != kEmpty) slots_[slotFor(moved.name)] = moved;
    }
  }
  Slot& slot = slots_[slotFor(name)];
  if (slot.position != kEmpty) return;
  slot = Slot{name, position};
  ++used_;
}

const std::size_t* NameIndex::find(std::u16string_view name) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[slotFor(name)];
  return slot.position == kEmpty ? nullptr : &slot.position;
}

}  // namespace settings
