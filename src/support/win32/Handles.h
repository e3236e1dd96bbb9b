#pragma once
// Move-only owners for every kind of Windows handle the program holds, so
// each is released on every path out of the scope that took it.
#include <windows.h>
#include <objbase.h>

#include <utility>

namespace Kelmor {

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
  // The last error stays as it was, so that the error of the call that made
  // value can be read after it: reset(CreateThread(...)), then GetLastError().
  void reset(Type value = Traits::invalid()) noexcept {
    if (value_ != Traits::invalid()) closeKeepingTheLastError(value_);
    value_ = value;
  }

 private:
  [[gnu::noinline]] static void closeKeepingTheLastError(Type value) noexcept {
    const DWORD error = GetLastError();
    Traits::close(value);
    SetLastError(error);
  }

  Type value_;
};

// A file opened by CreateFileW: invalid is INVALID_HANDLE_VALUE, not null.
struct FileTraits {
  using Type = HANDLE;
  static Type invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(Type value) noexcept { CloseHandle(value); }
};

// Handles that are null when there is none, closed by one function.
template <typename Handle, auto Close>
struct NullableHandleTraits {
  using Type = Handle;
  static Type invalid() noexcept { return nullptr; }
  static void close(Type value) noexcept { Close(value); }
};

// One type per kind of kernel object, so a thread cannot be handed where a
// mutex is wanted.
template <typename Kind>
struct KernelObjectTraits : NullableHandleTraits<HANDLE, CloseHandle> {};

using ModuleTraits = NullableHandleTraits<HMODULE, FreeLibrary>;
template <typename Object>
using GdiObjectTraits = NullableHandleTraits<Object, DeleteObject>;
// An icon made by LoadImageW without LR_SHARED.
using IconTraits = NullableHandleTraits<HICON, DestroyIcon>;
// A device context made by CreateCompatibleDC.
using MemoryDcTraits = NullableHandleTraits<HDC, DeleteDC>;
// Memory the system allocated for us with LocalAlloc (CommandLineToArgvW,
// FormatMessageW with FORMAT_MESSAGE_ALLOCATE_BUFFER).
template <typename Pointer>
using LocalMemoryTraits = NullableHandleTraits<Pointer, LocalFree>;

struct MutexKind;
struct ThreadKind;
struct EventKind;
struct ProcessKind;
struct TokenKind;

using UniqueFile = UniqueHandle<FileTraits>;
using UniqueMutex = UniqueHandle<KernelObjectTraits<MutexKind>>;
using UniqueThread = UniqueHandle<KernelObjectTraits<ThreadKind>>;
using UniqueEvent = UniqueHandle<KernelObjectTraits<EventKind>>;
using UniqueProcess = UniqueHandle<KernelObjectTraits<ProcessKind>>;
using UniqueToken = UniqueHandle<KernelObjectTraits<TokenKind>>;
using UniqueModule = UniqueHandle<ModuleTraits>;
using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;
using UniqueIcon = UniqueHandle<IconTraits>;
template <typename Pointer>
using UniqueLocalMemory = UniqueHandle<LocalMemoryTraits<Pointer>>;

// A window's device context (GetDC), given back to that window (ReleaseDC).
// Null window: the screen's.
class WindowDc {
 public:
  explicit WindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() { reset(); }
  WindowDc(WindowDc&& other) noexcept
      : window_(other.window_), dc_(std::exchange(other.dc_, nullptr)) {}
  WindowDc& operator=(WindowDc&& other) noexcept {
    if (this != &other) {
      reset();
      window_ = other.window_;
      dc_ = std::exchange(other.dc_, nullptr);
    }
    return *this;
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const noexcept { return dc_; }
  explicit operator bool() const noexcept { return dc_ != nullptr; }

 private:
  void reset() noexcept {
    if (dc_ != nullptr) ReleaseDC(window_, std::exchange(dc_, nullptr));
  }

  HWND window_;
  HDC dc_;
};

// COM on the calling thread for the owner's lifetime. A thread that was
// already initialised counts too: each successful call is undone once.
class ComApartment {
 public:
  explicit ComApartment(DWORD model) noexcept
      : initialised_(SUCCEEDED(CoInitializeEx(nullptr, model))) {}
  ~ComApartment() {
    if (initialised_) CoUninitialize();
  }
  ComApartment(ComApartment&& other) noexcept
      : initialised_(std::exchange(other.initialised_, false)) {}
  ComApartment& operator=(ComApartment&&) = delete;
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  explicit operator bool() const noexcept { return initialised_; }

 private:
  bool initialised_;
};

}  // namespace Kelmor
