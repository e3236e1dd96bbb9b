/*
 * Both functions build their text through a temporary Words, which writes the shared opening when
 * made, takes the parts of the place in turn, and ends the line when destroyed.
 */
#include "settings/disk/BrokenPromise.h"

namespace settings {
namespace {

class Words {
 public:
  Words(BrokenPromiseWords& words, const char* what) noexcept : words_(words) {
    words_.length = 0;
    *this << "broken promise: " << what << ", at ";
  }
  ~Words() {
    words_.text[words_.length++] = '\n';
    words_.text[words_.length] = '\0';
  }
  Words(const Words&) = delete;
  Words& operator=(const Words&) = delete;

  Words& operator<<(const char* text) noexcept {
    for (; text != nullptr && *text != '\0'; ++text) put(*text);
    return *this;
  }
  Words& number(std::uintptr_t value, unsigned base) noexcept {
    char digits[2 * sizeof value + 1];
    int count = 0;
    // Digits come lowest first and are put out in reverse: 26 in base 16 gives a, then 1, and
    // reads 1a. Zero still gives one digit.
    do digits[count++] = "0123456789abcdef"[value % base];
    while ((value /= base) != 0);
    while (count > 0) put(digits[--count]);
    return *this;
  }

 private:
  // The line end and the nul always fit.
  void put(char c) noexcept {
    // Length stops at 510, leaving 510 and 511 to the destructor; further characters are dropped.
    if (words_.length < sizeof words_.text - 2) words_.text[words_.length++] = c;
  }
  BrokenPromiseWords& words_;
};

}  // namespace

BrokenPromiseWords brokenPromiseWords(const char* what, const char* file, std::uint_least32_t line,
                                      const char* function) noexcept {
  BrokenPromiseWords words;
  (Words(words, what) << file << ":").number(line, 10) << " in " << function;
  // The temporary is gone by here, so the line end and nul are in.
  return words;
}

BrokenPromiseWords brokenPromiseWordsAt(const char* what, std::uintptr_t offset) noexcept {
  BrokenPromiseWords words;
  (Words(words, what) << "image offset 0x").number(offset, 16);
  return words;
}

}  // namespace settings
