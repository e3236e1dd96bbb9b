#include "restore/RestoreRequest.h"

namespace restore {

std::u16string_view descriptionForRequest(std::u16string_view description) {
  if (description.size() <= kMaxDescriptionUnits) return description;
  std::size_t length = kMaxDescriptionUnits;
  const char16_t last = description[length - 1];
  if (last >= 0xD800 && last <= 0xDBFF) --length;
  return description.substr(0, length);
}

}  // namespace restore
