#pragma once
// The restore-point kinds the window offers, one row each: what the list
// shows, the description choosing it puts into the edit box, the Windows 7
// wording where that system names it otherwise, and the restore-point type
// the request carries. The row's position is its index in the list, which
// is also the number the settings file stores.
#include <cstdint>
#include <span>
#include <string_view>

namespace restore {

// The selection index of the kind list.
using RestorePointKind = int;

struct Wording {
  // Most kinds describe themselves with their entry's text.
  constexpr Wording(std::u16string_view both) : entry(both), description(both) {}
  constexpr Wording(std::u16string_view entryText, std::u16string_view descriptionText)
      : entry(entryText), description(descriptionText) {}
  std::u16string_view entry;
  std::u16string_view description;
};

struct KindRow {
  constexpr KindRow(Wording both, std::uint32_t type)
      : wording(both), windows7(both), restorePointType(type) {}
  constexpr KindRow(Wording elsewhere, Wording onWindows7, std::uint32_t type)
      : wording(elsewhere), windows7(onWindows7), restorePointType(type) {}
  Wording wording;
  Wording windows7;
  std::uint32_t restorePointType;
};

std::span<const KindRow> kindTable();

// The row of a kind in the list; none for a kind outside it (only a
// hand-edited settings file gives one).
const KindRow* findKind(RestorePointKind kind);

const Wording& wordingFor(const KindRow& row, bool windows7);

// A kind outside the table is sent as an install point, the kind the
// window starts with.
std::uint32_t restorePointTypeFor(RestorePointKind kind);

}  // namespace restore
