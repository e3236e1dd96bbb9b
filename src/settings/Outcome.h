#pragma once
// What a step of the settings layer answers: what it made, or the error that
// stopped it. The program is built without C++ exceptions (their machinery
// would be a third of its file), so an error travels back as a value, and
// [[nodiscard]] keeps any caller from dropping one unread.
#include "settings/SettingsError.h"

#include <optional>
#include <type_traits>
#include <utility>

namespace settings {

template <class T = void>
class [[nodiscard]] Outcome {
 public:
  template <class U = T>
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Outcome> &&
             !std::is_same_v<std::remove_cvref_t<U>, SettingsError>)
  Outcome(U&& value) : value_(std::forward<U>(value)) {}
  Outcome(SettingsError error) : error_(std::move(error)) {}

  explicit operator bool() const noexcept { return value_.has_value(); }
  // Only where it passed.
  T& operator*() noexcept { return *value_; }
  const T& operator*() const noexcept { return *value_; }
  T* operator->() noexcept { return &*value_; }
  const T* operator->() const noexcept { return &*value_; }
  // Only where it failed.
  const SettingsError& error() const noexcept { return *error_; }

 private:
  std::optional<T> value_;
  std::optional<SettingsError> error_;
};

// A step that makes nothing: it passed, or here is why not.
template <>
class [[nodiscard]] Outcome<void> {
 public:
  Outcome() = default;
  Outcome(SettingsError error) : error_(std::move(error)) {}

  explicit operator bool() const noexcept { return !error_; }
  const SettingsError& error() const noexcept { return *error_; }

 private:
  std::optional<SettingsError> error_;
};

}  // namespace settings
