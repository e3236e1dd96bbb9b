/*
 * Converts between CP932 bytes and UTF-16 through iconv, with one reusable converter per thread
 * and direction. Both directions share the convert loop and differ in what they do with bad input:
 * decoding puts in a substitute and goes on, encoding gives up. Encoding then decodes its own
 * result to prove that nothing was changed.
 */
#include "AnsiCodePage.h"

#include "Utf.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace settings {
namespace {

constexpr const char* kAnsiName = "CP932";

class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {
    if (handle_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error("iconv cannot convert between the ANSI code page and UTF-16");
    }
  }
  ~Converter() { iconv_close(handle_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of input; on an unconvertible byte calls onBad, which may
  // append a substitute and returns how many input bytes to skip (0 = give up).
  template <typename OnBad>
  bool convert(std::string_view input, std::string& output, OnBad onBad) {
    // Puts the descriptor back in its initial state, since it is reused and an earlier call may
    // have stopped halfway.
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    output.reserve(output.size() + input.size() * 2);
    auto* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[4096];
    while (inLeft > 0) {
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t result = iconv(handle_, &in, &inLeft, &out, &outLeft);
      output.append(buffer, static_cast<std::size_t>(out - buffer));
      // E2BIG only means that the buffer is full: its contents are already appended, and the next
      // round goes on from where in now points.
      if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
        const std::size_t skip = onBad(output);
        if (skip == 0) return false;
        // Never steps past the end, where inLeft would wrap around.
        const std::size_t step = skip < inLeft ? skip : inLeft;
        in += step;
        inLeft -= step;
      }
    }
    return true;
  }

 private:
  iconv_t handle_;
};

}  // namespace

std::u16string ansiToUtf16(std::string_view bytes) {
  // Opening a converter costs far more than a short conversion.
  thread_local Converter converter("UTF-16LE", kAnsiName);
  std::string utf16;
  converter.convert(bytes, utf16, [](std::string& out) {
    out.append("\xFD\xFF", 2);  // U+FFFD
    return std::size_t{1};
  });
  return bytesToUtf16(utf16, false);
}

std::optional<std::string> utf16ToAnsiExact(std::u16string_view text) {
  thread_local Converter converter(kAnsiName, "UTF-16LE");
  std::string ansi;
  if (!converter.convert(utf16ToBytes(text, false), ansi, [](std::string&) { return std::size_t{0}; })) {
    return std::nullopt;
  }
  // iconv may accept a character whose bytes decode to a different one; only text that comes back
  // identical counts as exact.
  if (ansiToUtf16(ansi) != text) return std::nullopt;
  return ansi;
}

}  // namespace settings
