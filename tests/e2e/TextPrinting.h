#pragma once
// A failure shows the program's text as UTF-8, as the unit tests' do, not
// as GoogleTest's escapes of each wide character ("\x4F5C\x6210").
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>

namespace testing::internal {

template <>
class UniversalPrinter<std::wstring> {
 public:
  static void Print(const std::wstring& text, std::ostream* os) {
    std::string bytes;
    const int size = text.empty() ? 0
                                  : WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                        nullptr, 0, nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(size));
    if (size > 0) {
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    }
    *os << "L\"" << bytes << '"';
  }
};

}  // namespace testing::internal
