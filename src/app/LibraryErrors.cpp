// The C++ library reports its own errors (a string or vector grown past its
// largest size, an index out of range) through a handful of helper
// functions. The toolchain's versions build std::length_error and its kin,
// whose messages are reference-counted narrow strings: linking them brings
// in that whole string implementation, which nothing else in this program
// uses, about a quarter of the file. These versions raise the same
// conditions as small exceptions that keep the library's message text, so a
// handler that catches std::exception (the window's default error box)
// shows what it showed before. Memory errors stay std::bad_alloc.
#include <exception>
#include <new>

namespace {

class LibraryError final : public std::exception {
 public:
  explicit LibraryError(const char* message) noexcept : message_(message) {}
  const char* what() const noexcept override { return message_; }

 private:
  const char* message_;  // the library passes string literals
};

}  // namespace

namespace std {

void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_array_new_length(); }
void __throw_length_error(const char* message) { throw LibraryError(message); }
void __throw_logic_error(const char* message) { throw LibraryError(message); }
// The format's arguments are left out: the text names the operation.
void __throw_out_of_range_fmt(const char* format, ...) { throw LibraryError(format); }

}  // namespace std
