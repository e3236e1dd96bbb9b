#pragma once
// What a step of the settings layer answers: the value it made, or the error
// that stopped it, with the names of the standard's std::expected (C++23;
// the program is C++20): has_value(), value(), error(), value_or(), the
// test as a bool, * and ->. The program is built without C++ exceptions
// (their machinery would be a third of its file), so an error travels back
// as a value, and the caller passes it on in one way:
//
//   if (!outcome) return outcome.error();
//
// What the type keeps, and how:
// - a call whose outcome is dropped outright does not compile
//   ([[nodiscard]]); one whose failure is to be ignored says so: .ignore();
// - an outcome that ends without anyone having asked whether it passed (one
//   assigned and never read) ends the process with a message, in a build
//   with assertions (the native tests run so), as LLVM's Error does;
// - asking for the wrong side (value() of a failure, error() of a success)
//   is a broken promise: the process ends at once, in every build, as the
//   runtime's own failures end it;
// - there is no Outcome<bool>: it would test as "passed", not as its value.
#include "settings/disk/SettingsError.h"

#include <optional>
#include <type_traits>
#include <utility>

namespace settings {

// Ends the process at once: a caller asked an outcome for what it does not
// hold, or (with assertions) let one go unread. The platform's file layer
// says how.
[[noreturn]] void brokenPromise(const char* what) noexcept;

namespace detail {

// Whether anyone asked; kept only in a build with assertions.
class Looked {
 public:
#ifdef NDEBUG
  void mark() const noexcept {}
  void passTo(Looked&) noexcept {}
  void demand() const noexcept {}
#else
  void mark() const noexcept { looked_ = true; }
  void passTo(Looked& other) noexcept {
    other.looked_ = looked_;
    looked_ = true;
  }
  void demand() const noexcept {
    if (!looked_) brokenPromise("an outcome was never looked at");
  }

 private:
  mutable bool looked_ = false;
#endif
};

}  // namespace detail

template <class T = void>
class [[nodiscard]] Outcome {
  static_assert(!std::is_same_v<T, bool>, "an Outcome<bool> tests as passed, not as its value: answer an enum");

 public:
  template <class U = T>
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Outcome> &&
             !std::is_same_v<std::remove_cvref_t<U>, SettingsError>)
  Outcome(U&& value) : value_(std::forward<U>(value)) {}
  Outcome(SettingsError error) : error_(std::move(error)) {}
  Outcome(Outcome&& other) noexcept : value_(std::move(other.value_)), error_(std::move(other.error_)) {
    other.looked_.passTo(looked_);
  }
  Outcome& operator=(Outcome&& other) noexcept {
    looked_.demand();
    value_ = std::move(other.value_);
    error_ = std::move(other.error_);
    other.looked_.passTo(looked_);
    return *this;
  }
  Outcome(const Outcome&) = delete;
  Outcome& operator=(const Outcome&) = delete;
  ~Outcome() { looked_.demand(); }

  bool has_value() const noexcept {
    looked_.mark();
    return value_.has_value();
  }
  explicit operator bool() const noexcept { return has_value(); }

  T& value() & { return held(); }
  const T& value() const& { return held(); }
  T&& value() && { return std::move(held()); }
  T& operator*() & { return held(); }
  const T& operator*() const& { return held(); }
  T&& operator*() && { return std::move(held()); }
  T* operator->() { return &held(); }
  const T* operator->() const { return &held(); }

  template <class U>
  T value_or(U&& fallback) const& {
    looked_.mark();
    return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
  }
  template <class U>
  T value_or(U&& fallback) && {
    looked_.mark();
    return value_ ? std::move(*value_) : static_cast<T>(std::forward<U>(fallback));
  }

  const SettingsError& error() const noexcept {
    if (!error_) brokenPromise("the error of an outcome that passed");
    looked_.mark();
    return *error_;
  }

  // The outcome is of no account to the caller.
  void ignore() const noexcept { looked_.mark(); }

 private:
  T& held() const {
    if (!value_) brokenPromise("the value of an outcome that failed");
    looked_.mark();
    return const_cast<T&>(*value_);
  }

  std::optional<T> value_;
  std::optional<SettingsError> error_;
  [[no_unique_address]] detail::Looked looked_;
};

// A step that makes nothing: it passed, or here is why not.
template <>
class [[nodiscard]] Outcome<void> {
 public:
  // Passed; one made here, not by a step, needs no look.
  Outcome() noexcept { looked_.mark(); }
  Outcome(SettingsError error) : error_(std::move(error)) {}
  Outcome(Outcome&& other) noexcept : error_(std::move(other.error_)) { other.looked_.passTo(looked_); }
  Outcome& operator=(Outcome&& other) noexcept {
    looked_.demand();
    error_ = std::move(other.error_);
    other.looked_.passTo(looked_);
    return *this;
  }
  Outcome(const Outcome&) = delete;
  Outcome& operator=(const Outcome&) = delete;
  ~Outcome() { looked_.demand(); }

  bool has_value() const noexcept {
    looked_.mark();
    return !error_;
  }
  explicit operator bool() const noexcept { return has_value(); }

  const SettingsError& error() const noexcept {
    if (!error_) brokenPromise("the error of an outcome that passed");
    looked_.mark();
    return *error_;
  }

  void ignore() const noexcept { looked_.mark(); }

 private:
  std::optional<SettingsError> error_;
  [[no_unique_address]] detail::Looked looked_;
};

}  // namespace settings
