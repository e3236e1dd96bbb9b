#pragma once
// Move-only owners for every kind of Windows handle the program holds, so
// each is released on every path out of the scope that took it.
#include <windows.h>

#include <utility>

namespace support {

template <typename Traits>
class UniqueHandle {
 public:
  using Type = typename Traits::Type;

  UniqueHandle() noexcept : value_(Traits::invalid()) {}
  explicit UniqueHandle(Type value) noexcept : value_(value) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Type get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != Traits::invalid(); }
  Type release() noexcept { return std::exchange(value_, Traits::invalid()); }
  void reset(Type value = Traits::invalid()) noexcept {
    if (value_ != Traits::invalid()) Traits::close(value_);
    value_ = value;
  }

 private:
  Type value_;
};

// A file opened by CreateFileW: invalid is INVALID_HANDLE_VALUE, not null.
struct FileTraits {
  using Type = HANDLE;
  static Type invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(Type value) noexcept { CloseHandle(value); }
};

template <int Kind>
struct KernelObjectTraits {
  using Type = HANDLE;
  static Type invalid() noexcept { return nullptr; }
  static void close(Type value) noexcept { CloseHandle(value); }
};

struct ModuleTraits {
  using Type = HMODULE;
  static Type invalid() noexcept { return nullptr; }
  static void close(Type value) noexcept { FreeLibrary(value); }
};

template <typename Object>
struct GdiObjectTraits {
  using Type = Object;
  static Type invalid() noexcept { return nullptr; }
  static void close(Type value) noexcept { DeleteObject(value); }
};

using UniqueFile = UniqueHandle<FileTraits>;
using UniqueMutex = UniqueHandle<KernelObjectTraits<0>>;
using UniqueThread = UniqueHandle<KernelObjectTraits<1>>;
using UniqueEvent = UniqueHandle<KernelObjectTraits<2>>;
using UniqueProcess = UniqueHandle<KernelObjectTraits<3>>;
using UniqueModule = UniqueHandle<ModuleTraits>;
using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;

}  // namespace support
