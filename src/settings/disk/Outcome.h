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
// - in every build: asking for the wrong side (value() of a failure, error()
//   of a success), and any use of an outcome after it was moved from (the
//   obligation to look goes with the move), is a broken promise;
// - in a build with assertions (the tests), as LLVM's Expected and Error
//   keep it: an outcome that ends without anyone having asked whether it
//   passed (a success too) is a broken promise; so is a failure that ends
//   asked but unread: whoever asks consumes it (reads its error, takes
//   value_or's fallback, or says it is of no account with .ignore() or
//   .hasValueIgnoringError()); and so is reading a value or an
//   error before asking. Such a build is made without the optional copy
//   elision (-fno-elide-constructors), so an outcome looked at in a
//   function that then returns it reaches the caller as a new answer, owed
//   a look afresh, where elision would have handed over one already asked;
// - a broken promise ends the process at once and says what and where
//   (brokenPromise): with assertions, the file, line and function of the
//   misuse (of an outcome left unread, where it was made); in the product,
//   the image offset it was broken from;
// - there is no Outcome<bool>, and no test as a bool where the value itself
//   tests as one (an int, an optional, a pointer): such an outcome answers
//   has_value() only, and no value_or of its own, so `now.value_or` and
//   `now->value_or` cannot be mistaken for each other;
// - PASS_ON_FAILURE of a call's outcome of a value does not compile: the
//   value would be thrown away unsaid (hold the outcome first).
// What the type does not keep, and what keeps it instead: in the product
// (no assertions) an outcome left unread, or a failure asked and dropped,
// ends nothing; every test build keeps assertions, the Windows one too.
// With assertions, the place named is the caller's for the named members;
// the operators (*, ->, the test as a bool) can take no place of their
// own, so theirs is in this header (the product's offset is the caller's
// for all).
#include "settings/disk/SettingsError.h"

#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>

namespace settings {

// Ends the process at once, and says what and where: a caller asked an
// outcome for what it does not hold, used it after a move, or (with
// assertions) let one go unread. The platform's file layer says how.
#ifdef NDEBUG
// The product keeps no names of places: at every use of an outcome they
// would weigh a tenth of its file. Where is then the address the promise
// was broken from, which the build's own unstripped image turns into a
// line.
struct Where {
  static constexpr Where current() noexcept { return {}; }
};
[[noreturn]] void brokenPromise(const char* what) noexcept;
#else
using Where = std::source_location;
[[noreturn]] void brokenPromise(const char* what, const Where& where) noexcept;
#endif

namespace detail {

[[noreturn]] inline void broken(const char* what, [[maybe_unused]] const Where& where) noexcept {
#ifdef NDEBUG
  brokenPromise(what);
#else
  brokenPromise(what, where);
#endif
}

// Where an outcome was made, to name the answer nobody read (with
// assertions; in the product a Where holds nothing).
using Made = Where;

// Whether anyone looked, and whether the outcome was moved from.
class Looked {
 public:
  Looked() noexcept = default;
  explicit Looked(Made made) noexcept : made_(made) {}
  void demandHeld(const Where& where) const noexcept {
    if (state_ == State::MovedFrom) broken("an outcome was used after it was moved from", where);
  }
  // The one moved to holds the obligation afresh, as a new answer does, and
  // names where the answer was made.
  void moveTo(Looked& other, const Where& where) noexcept {
    demandHeld(where);
    other.state_ = kFresh;
    other.made_ = made_;
    state_ = State::MovedFrom;
  }
#ifdef NDEBUG
  void ask(bool, const Where& where) const noexcept { demandHeld(where); }
  void consume(const Where& where) const noexcept { demandHeld(where); }
  void demandAsked(const Where& where) const noexcept { demandHeld(where); }
  void demandAtEnd() const noexcept {}
#else
  // A failure asked about is owed a read until consumed.
  void ask(bool passed, const Where& where) const noexcept {
    demandHeld(where);
    if (state_ == State::Unasked) state_ = passed ? State::Looked : State::FailureUnread;
  }
  void consume(const Where& where) const noexcept {
    demandHeld(where);
    state_ = State::Looked;
  }
  // Before its value or its error is read.
  void demandAsked(const Where& where) const noexcept {
    demandHeld(where);
    if (state_ == State::Unasked) broken("an outcome was read before anyone asked whether it passed", where);
  }
  void demandAtEnd() const noexcept {
    if (state_ == State::Unasked) broken("an outcome was never looked at", made_);
    if (state_ == State::FailureUnread) broken("a failure was asked about, then dropped unread", made_);
  }
#endif

 private:
  enum class State : unsigned char { Unasked, FailureUnread, Looked, MovedFrom };
#ifdef NDEBUG
  static constexpr State kFresh = State::Looked;
#else
  static constexpr State kFresh = State::Unasked;
#endif
  mutable State state_ = kFresh;
  [[no_unique_address]] Made made_{};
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
  Outcome(U&& value, detail::Made made = detail::Made::current()) : value_(std::forward<U>(value)), looked_(made) {}
  Outcome(SettingsError error, detail::Made made = detail::Made::current())
      : error_(std::move(error)), looked_(made) {}
  Outcome(Outcome&& other, const Where& where = Where::current()) noexcept
      : value_(std::move(other.value_)), error_(std::move(other.error_)) {
    other.looked_.moveTo(looked_, where);
  }
  Outcome& operator=(Outcome&& other) noexcept {
    looked_.demandAtEnd();
    value_ = std::move(other.value_);
    error_ = std::move(other.error_);
    other.looked_.moveTo(looked_, Where::current());
    return *this;
  }
  Outcome(const Outcome&) = delete;
  Outcome& operator=(const Outcome&) = delete;
  ~Outcome() { looked_.demandAtEnd(); }

  bool has_value(const Where& where = Where::current()) const noexcept {
    looked_.ask(value_.has_value(), where);
    return value_.has_value();
  }
  explicit operator bool() const noexcept
    requires(!detail::kTestsAsBool<T>)
  {
    return has_value();
  }

  T& value(const Where& where = Where::current()) & { return held(where); }
  const T& value(const Where& where = Where::current()) const& { return held(where); }
  T&& value(const Where& where = Where::current()) && { return std::move(held(where)); }
  T& operator*() & { return held(Where::current()); }
  const T& operator*() const& { return held(Where::current()); }
  T&& operator*() && { return std::move(held(Where::current())); }
  T* operator->() { return &held(Where::current()); }
  const T* operator->() const { return &held(Where::current()); }

  // Asks and reads in one: the value, or fallback where it failed. Not
  // where the value has a value_or of its own (an optional), which a
  // reader would mean.
  template <class U>
    requires(!detail::kTestsAsBool<T>)
  T value_or(U&& fallback, const Where& where = Where::current()) const& {
    looked_.consume(where);
    return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
  }
  template <class U>
    requires(!detail::kTestsAsBool<T>)
  T value_or(U&& fallback, const Where& where = Where::current()) && {
    looked_.consume(where);
    return value_ ? std::move(*value_) : static_cast<T>(std::forward<U>(fallback));
  }

  const SettingsError& error(const Where& where = Where::current()) const noexcept {
    looked_.demandAsked(where);
    if (!error_) detail::broken("the error of an outcome that passed", where);
    looked_.consume(where);
    return *error_;
  }

  // The outcome is of no account to the caller; a comment beside says why.
  void ignore(const Where& where = Where::current()) const noexcept { looked_.consume(where); }
  // Whether it passed, where why it failed is of no account to the caller
  // (a comment beside says why): asks and consumes in one.
  bool hasValueIgnoringError(const Where& where = Where::current()) const noexcept {
    looked_.consume(where);
    return value_.has_value();
  }

 private:
  T& held(const Where& where) const {
    looked_.demandAsked(where);
    if (!value_) detail::broken("the value of an outcome that failed", where);
    return const_cast<T&>(*value_);
  }

  std::optional<T> value_;
  std::optional<SettingsError> error_;
  detail::Looked looked_;
};

// A step that makes nothing: it passed, or here is why not.
template <>
class [[nodiscard]] Outcome<void> {
 public:
  // Passed; the caller asks, as of any other answer.
  Outcome(detail::Made made = detail::Made::current()) noexcept : looked_(made) {}
  Outcome(SettingsError error, detail::Made made = detail::Made::current())
      : error_(std::move(error)), looked_(made) {}
  Outcome(Outcome&& other, const Where& where = Where::current()) noexcept : error_(std::move(other.error_)) {
    other.looked_.moveTo(looked_, where);
  }
  Outcome& operator=(Outcome&& other) noexcept {
    looked_.demandAtEnd();
    error_ = std::move(other.error_);
    other.looked_.moveTo(looked_, Where::current());
    return *this;
  }
  Outcome(const Outcome&) = delete;
  Outcome& operator=(const Outcome&) = delete;
  ~Outcome() { looked_.demandAtEnd(); }

  bool has_value(const Where& where = Where::current()) const noexcept {
    looked_.ask(!error_, where);
    return !error_;
  }
  explicit operator bool() const noexcept { return has_value(); }

  const SettingsError& error(const Where& where = Where::current()) const noexcept {
    looked_.demandAsked(where);
    if (!error_) detail::broken("the error of an outcome that passed", where);
    looked_.consume(where);
    return *error_;
  }

  void ignore(const Where& where = Where::current()) const noexcept { looked_.consume(where); }
  bool hasValueIgnoringError(const Where& where = Where::current()) const noexcept {
    looked_.consume(where);
    return !error_;
  }

 private:
  std::optional<SettingsError> error_;
  detail::Looked looked_;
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
