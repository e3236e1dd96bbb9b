#pragma once
// Integers as the settings file holds them: decimal, or hexadecimal behind
// "$", "x", "X", "0x" or "0X", with an optional sign.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace settings {

// Nothing when the text is not wholly a number that fits: a hexadecimal
// number must fit 32 bits without sign (0xFFFFFFFF is -1), a decimal one a
// signed 32-bit integer.
std::optional<std::int32_t> parseIniInteger(std::u16string_view text);

std::u16string formatIniInteger(std::int32_t value);

}  // namespace settings
