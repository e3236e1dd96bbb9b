#pragma once
// What one restore-point request carries, worked out without Windows: the
// service's event and restore-point types, and the description cut to what
// the request record's field can hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace restore {

inline constexpr std::uint32_t kBeginSystemChange = 100;
inline constexpr std::uint32_t kApplicationInstall = 0;
inline constexpr std::uint32_t kModifySettings = 12;
inline constexpr std::uint32_t kCheckpoint = 7;

// The record's description field holds 256 UTF-16 units with the final NUL.
inline constexpr std::size_t kMaxDescriptionUnits = 255;

// The first 255 units, or 254 where the 255th would split a surrogate pair.
std::u16string_view descriptionForRequest(std::u16string_view description);

}  // namespace restore
