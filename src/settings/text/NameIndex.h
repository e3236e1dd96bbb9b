#pragma once
// The names of an INI text, each with the position where it first appears,
// found without regard to ASCII letter case and without folded copies. An
// open table of a power of two slots, never more than half full: a name is
// found in about one probe, and the table costs three words a slot (the
// name's view, two; its position, one).
#include <cstddef>
#include <string_view>
#include <vector>

namespace settings {

class NameIndex {
 public:
  // Adds the name at position, unless it is there already. The text the
  // name views must outlive the index.
  void add(std::u16string_view name, std::size_t position);
  // Where the name first appears; null when it does not.
  const std::size_t* find(std::u16string_view name) const;

 private:
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
  struct Slot {
    std::u16string_view name;
    std::size_t position = kEmpty;
  };

  // The slot that holds the name, or the empty one where it would go.
  std::size_t slotFor(std::u16string_view name) const;

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace settings
