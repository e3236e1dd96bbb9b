#pragma once
// What one restore-point request carries, worked out without Windows: the
// service's restore-point type for each kind in the list, and the
// description cut to what the request record's field can hold.
#include <cstdint>
#include <string>
#include <string_view>

namespace restore {

// The selection index of the kind list.
using RestorePointKind = int;

inline constexpr std::uint32_t kBeginSystemChange = 100;
inline constexpr std::uint32_t kApplicationInstall = 0;
inline constexpr std::uint32_t kModifySettings = 12;
inline constexpr std::uint32_t kCheckpoint = 7;

// The record's description field holds 256 UTF-16 units with the final NUL.
inline constexpr std::size_t kMaxDescriptionUnits = 255;

// A kind outside the list (only a hand-edited settings file gives one) is
// sent as an install point, the kind the window starts with.
std::uint32_t restorePointTypeFor(RestorePointKind kind);

// The first 255 units, or 254 where the 255th would split a surrogate pair.
std::u16string_view descriptionForRequest(std::u16string_view description);

}  // namespace restore
