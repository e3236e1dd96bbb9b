#include "settings/text/AnsiCodePage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace settings {
namespace {

constexpr const char* kAnsiName = "CP932";
// UTF-16 in the host's own byte order is exactly what a char16_t buffer
// holds, so text goes into and out of the converter without a copy.
constexpr const char* kUtf16Name = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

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

  // Converts all of input into output, which the caller has made large
  // enough for the whole result; answers how many bytes it wrote. On an
  // unconvertible input byte calls onBad(out, outLeft), which may write a
  // substitute and answers how many input bytes to skip (0 = give up, and
  // the answer is nothing).
  template <typename OnBad>
  std::optional<std::size_t> convert(const char* input, std::size_t inputSize, char* output,
                                     std::size_t outputSize, OnBad onBad) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    auto* in = const_cast<char*>(input);
    std::size_t inLeft = inputSize;
    char* out = output;
    std::size_t outLeft = outputSize;
    while (inLeft > 0) {
      if (iconv(handle_, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) return std::nullopt;  // the caller's bound was wrong
      const std::size_t skip = onBad(out, outLeft);
      if (skip == 0) return std::nullopt;
      const std::size_t step = skip < inLeft ? skip : inLeft;
      in += step;
      inLeft -= step;
    }
    return static_cast<std::size_t>(out - output);
  }

 private:
  iconv_t handle_;
};

}  // namespace

unsigned ansiCodePage() { return 932; }

std::u16string ansiToUtf16(std::string_view bytes) {
  // Opening a converter costs far more than a short conversion.
  thread_local Converter converter(kUtf16Name, kAnsiName);
  // Every byte, or pair of bytes, becomes at most one UTF-16 unit, and so
  // does a byte replaced by U+FFFD.
  std::u16string text(bytes.size(), u'\0');
  const std::optional<std::size_t> written = converter.convert(
      bytes.data(), bytes.size(), reinterpret_cast<char*>(text.data()), text.size() * 2,
      [](char*& out, std::size_t& outLeft) {
        const char16_t replacement = u'\uFFFD';
        std::memcpy(out, &replacement, 2);
        out += 2;
        outLeft -= 2;
        return std::size_t{1};
      });
  text.resize(written.value_or(0) / 2);
  return text;
}

std::optional<std::string> utf16ToAnsiExact(std::u16string_view text) {
  thread_local Converter converter(kAnsiName, kUtf16Name);
  // A character of the code page takes one or two bytes.
  std::string ansi(text.size() * 2, '\0');
  const std::optional<std::size_t> written =
      converter.convert(reinterpret_cast<const char*>(text.data()), text.size() * 2, ansi.data(),
                        ansi.size(), [](char*&, std::size_t&) { return std::size_t{0}; });
  if (!written) return std::nullopt;
  ansi.resize(*written);
  if (ansiToUtf16(ansi) != text) return std::nullopt;
  return ansi;
}

}  // namespace settings
