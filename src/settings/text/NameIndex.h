#pragma once
// The names of an INI text, each with the position where it first appears,
// found without regard to ASCII letter case and without folded copies. An
// open table of a power of two slots, never more than half full: a name is
// found in about one probe, and the table costs three words a slot (the
// name's view, two; its position, one).
//
// The names come from a file anyone may have written, so no choice of names
// may make a look-up slow: the table's hash is keyed with a secret of the
// process (names cannot be made to collide without knowing it), and no
// name is looked for in more than kMostProbes slots whatever happens; one
// that finds none free there is kept in an ordered list beside the table,
// which finds it in a logarithm of that list's length. So a look-up costs at
// most kMostProbes probes and a binary search, and a text of n names is
// indexed in O(n log n) at worst.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace settings {

class NameIndex {
 public:
  // Past this, a name goes to the ordered list. Linear probing in a table
  // at most half full rarely needs more than a few dozen probes for a
  // million names of an ordinary hash.
  static constexpr std::size_t kMostProbes = 64;

  // Adds the name at position, unless it is there already. The text the
  // name views must outlive the index.
  void add(std::u16string_view name, std::size_t position);
  // Where the name first appears; null when it does not.
  const std::size_t* find(std::u16string_view name) const;

  // The work a look-up of the name makes: the table's slots it looks at,
  // and the length of the ordered list it searches (zero when the table
  // answers).
  struct LookUpWork {
    std::size_t probes = 0;
    std::size_t listSearched = 0;
  };
  LookUpWork workToFind(std::u16string_view name) const;

 private:
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
  struct Slot {
    std::u16string_view name;
    std::size_t position = kEmpty;
  };
  struct FoldedLess {
    bool operator()(std::u16string_view a, std::u16string_view b) const noexcept;
  };

  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
  // The slot that holds the name, or the empty one where it would go;
  // kNoSlot when the kMostProbes slots it may stand in hold other names.
  // probes: how many it looked at.
  std::size_t slotFor(std::u16string_view name, std::size_t& probes) const;
  void place(std::u16string_view name, std::size_t position);

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  // The names that found no free slot within kMostProbes.
  std::map<std::u16string_view, std::size_t, FoldedLess> crowded_;
};

// The keyed hash of a name, letter case folded, that places it in the
// table: the same for the same name within one process, unforeseeable
// outside it.
std::uint64_t keyedNameHash(std::u16string_view name);

}  // namespace settings
