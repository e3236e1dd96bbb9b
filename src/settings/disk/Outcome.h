#pragma once
// What a step of the settings layer answers: the value it made, or the error
// that stopped it, with the names of the standard's std::expected (C++23;
// the program is C++20): has_value(), value(), error(), value_or(), * and
// ->. The program is built without C++ exceptions (their machinery would be
// a third of its file), so an error travels back as a value, and a caller
// passes it on in one way, with the macros at the end of this file:
//
//   PASS_ON_FAILURE(folder.flush());
//   PASS_ON_FAILURE_AS(cannotWrite, path, opened);   // worded for path
//
// What the type keeps, and how:
// - a call whose outcome is dropped outright does not compile in any build
//   ([[nodiscard]], and -Werror=unused-result for every target of ours); one
//   whose failure is of no account says why: .ignore() beside a comment;
// - in a build with assertions (the native tests run so), as LLVM's
//   Expected does: an outcome that ends without anyone having asked whether
//   it passed (a success too) ends the process with a message; so does
//   reading its value or its error before asking, and any use of an outcome
//   after it was moved from (the obligation to look goes with the move);
// - asking for the wrong side (value() of a failure, error() of a success)
//   is a broken promise: the process ends at once, in every build, as the
//   runtime's own failures end it;
// - there is no Outcome<bool>, and no test as a bool where the value itself
//   tests as one (an int, an optional, a pointer): such an outcome answers
//   has_value() only, and no value_or of its own, so `now.value_or` and
//   `now->value_or` cannot be mistaken for each other;
// - PASS_ON_FAILURE of a call's outcome of a value does not compile: the
//   value would be thrown away unsaid (hold the outcome first).
// What the type does not keep, and what keeps it instead:
// - asking is looking: a failure asked about and then dropped ends nothing,
//   and neither does an outcome asked (or ignored) in a function that then
//   returns it, whose copy elision hands the caller an outcome already
//   asked. The program passes a failure on only by the macros, and drops
//   one only by .ignore() beside a comment, which check-propagation and the
//   review hold, not the type;
// - in a build without assertions (the product) only the wrong side ends
//   the process: a moved-from outcome answers as it was left (a failure's
//   error moved out, a value as its own move leaves it).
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

// Whether anyone asked, and whether the outcome was moved from; kept only in
// a build with assertions.
class Looked {
 public:
#ifdef NDEBUG
  void ask() const noexcept {}
  void demandAsked() const noexcept {}
  void demandHeld() const noexcept {}
  void moveTo(Looked&) noexcept {}
  void demandAtEnd() const noexcept {}
#else
  void ask() const noexcept {
    demandHeld();
    state_ = State::Asked;
  }
  // Before its value or its error is read.
  void demandAsked() const noexcept {
    demandHeld();
    if (state_ != State::Asked) brokenPromise("an outcome was read before anyone asked whether it passed");
  }
  void demandHeld() const noexcept {
    if (state_ == State::MovedFrom) brokenPromise("an outcome was used after it was moved from");
  }
  // The one moved to holds the obligation afresh, as a new answer does.
  void moveTo(Looked& other) noexcept {
    demandHeld();
    other.state_ = State::Unasked;
    state_ = State::MovedFrom;
  }
  void demandAtEnd() const noexcept {
    if (state_ == State::Unasked) brokenPromise("an outcome was never looked at");
  }

 private:
  enum class State : unsigned char { Unasked, Asked, MovedFrom };
  mutable State state_ = State::Unasked;
#endif
};

// Whether a value itself tests as a bool: an outcome of one has no test.
template <class T>
inline constexpr bool kTestsAsBool = std::is_constructible_v<bool, T>;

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
    other.looked_.moveTo(looked_);
  }
  Outcome& operator=(Outcome&& other) noexcept {
    looked_.demandAtEnd();
    value_ = std::move(other.value_);
    error_ = std::move(other.error_);
    other.looked_.moveTo(looked_);
    return *this;
  }
  Outcome(const Outcome&) = delete;
  Outcome& operator=(const Outcome&) = delete;
  ~Outcome() { looked_.demandAtEnd(); }

  bool has_value() const noexcept {
    looked_.ask();
    return value_.has_value();
  }
  explicit operator bool() const noexcept
    requires(!detail::kTestsAsBool<T>)
  {
    return has_value();
  }

  T& value() & { return held(); }
  const T& value() const& { return held(); }
  T&& value() && { return std::move(held()); }
  T& operator*() & { return held(); }
  const T& operator*() const& { return held(); }
  T&& operator*() && { return std::move(held()); }
  T* operator->() { return &held(); }
  const T* operator->() const { return &held(); }

  // Asks and reads in one: the value, or fallback where it failed. Not
  // where the value has a value_or of its own (an optional), which a
  // reader would mean.
  template <class U>
    requires(!detail::kTestsAsBool<T>)
  T value_or(U&& fallback) const& {
    looked_.ask();
    return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
  }
  template <class U>
    requires(!detail::kTestsAsBool<T>)
  T value_or(U&& fallback) && {
    looked_.ask();
    return value_ ? std::move(*value_) : static_cast<T>(std::forward<U>(fallback));
  }

  const SettingsError& error() const noexcept {
    looked_.demandAsked();
    if (!error_) brokenPromise("the error of an outcome that passed");
    return *error_;
  }

  // The outcome is of no account to the caller; a comment beside says why.
  void ignore() const noexcept { looked_.ask(); }

 private:
  T& held() const {
    looked_.demandAsked();
    if (!value_) brokenPromise("the value of an outcome that failed");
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
  // Passed; the caller asks, as of any other answer.
  Outcome() noexcept = default;
  Outcome(SettingsError error) : error_(std::move(error)) {}
  Outcome(Outcome&& other) noexcept : error_(std::move(other.error_)) { other.looked_.moveTo(looked_); }
  Outcome& operator=(Outcome&& other) noexcept {
    looked_.demandAtEnd();
    error_ = std::move(other.error_);
    other.looked_.moveTo(looked_);
    return *this;
  }
  Outcome(const Outcome&) = delete;
  Outcome& operator=(const Outcome&) = delete;
  ~Outcome() { looked_.demandAtEnd(); }

  bool has_value() const noexcept {
    looked_.ask();
    return !error_;
  }
  explicit operator bool() const noexcept { return has_value(); }

  const SettingsError& error() const noexcept {
    looked_.demandAsked();
    if (!error_) brokenPromise("the error of an outcome that passed");
    return *error_;
  }

  void ignore() const noexcept { looked_.ask(); }

 private:
  std::optional<SettingsError> error_;
  [[no_unique_address]] detail::Looked looked_;
};

}  // namespace settings

namespace settings::detail {

// Whether passing on the outcome of this expression would throw a value
// away: a call's fresh outcome of a value, which nobody could read after.
template <class Expression>
inline constexpr bool kDropsAValue = false;
template <class T>
inline constexpr bool kDropsAValue<Outcome<T>> = !std::is_void_v<T>;

}  // namespace settings::detail

// The one way a failure is passed on: where the outcome of what (a call or
// an outcome already held) failed, the enclosing function answers its
// error. What is evaluated once; an outcome already held is asked, so its
// value may be read after. A call's outcome of a value is held first (it
// does not compile here): its value would be thrown away unsaid.
#define PASS_ON_FAILURE(...)                                                      \
  do {                                                                            \
    static_assert(!::settings::detail::kDropsAValue<decltype((__VA_ARGS__))>,     \
                  "hold the outcome of a value first: it would be dropped");      \
    if (auto&& tolvane_passed_on = (__VA_ARGS__); !tolvane_passed_on.has_value()) \
      return tolvane_passed_on.error();                                           \
  } while (false)

// The same, with the error worded for the file the user knows: reword
// (cannotOpen, cannotWrite) names path, keeping the cause and the refusal.
#define PASS_ON_FAILURE_AS(reword, path, ...)                                     \
  do {                                                                            \
    static_assert(!::settings::detail::kDropsAValue<decltype((__VA_ARGS__))>,     \
                  "hold the outcome of a value first: it would be dropped");      \
    if (auto&& tolvane_passed_on = (__VA_ARGS__); !tolvane_passed_on.has_value()) \
      return ::settings::reword(path, tolvane_passed_on.error());                 \
  } while (false)
