// What the screen shows: pixels, the icon of a box, the name a screen reader
// hears, and pictures saved for a person to look at.
#include "driver/Shared.h"

#include <oleacc.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace e2e {

using detail::CapturePixels;
using detail::Widen;

namespace {

// Pixels of what paint draws into a bitmap of that size, 32 bits a pixel,
// top row first.
std::vector<DWORD> Paint(int width, int height, const std::function<void(HDC, HDC)>& paint) {
  std::vector<DWORD> pixels(static_cast<std::size_t>(width) * height);
  const Kelmor::WindowDc screen(nullptr);
  const Kelmor::UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
  Kelmor::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
  HGDIOBJ old = SelectObject(memory.get(), bitmap.get());
  paint(memory.get(), screen.get());
  SelectObject(memory.get(), old);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(height), pixels.data(), &info,
            DIB_RGB_COLORS);
  return pixels;
}

}  // namespace

std::vector<DWORD> detail::CapturePixels(const RECT& rect) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  return Paint(width, height, [&](HDC memory, HDC screen) {
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  });
}

std::vector<DWORD> IconPixels(HICON icon, int width, int height, DWORD background) {
  return Paint(width, height, [&](HDC memory, HDC) {
    Kelmor::UniqueBrush brush(CreateSolidBrush(
        RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF)));
    RECT all{0, 0, width, height};
    FillRect(memory, &all, brush.get());
    DrawIconEx(memory, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
  });
}

namespace {

std::vector<DWORD> RenderIcon(LPCWSTR icon, int width, int height, DWORD background) {
  return IconPixels(LoadIconW(nullptr, icon), width, height, background);
}

long long Distance(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  long long sum = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      sum += std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                      static_cast<int>((b[i] >> shift) & 0xFF));
    }
  }
  return sum;
}

BOOL CALLBACK FindIconStatic(HWND child, LPARAM parameter) {
  wchar_t name[32] = {};
  GetClassNameW(child, name, 32);
  if (_wcsicmp(name, L"Static") == 0 && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    *reinterpret_cast<HWND*>(parameter) = child;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// Icon handles are per process under Wine, so the box's icon is told by its
// pixels: whichever standard icon drawn alike comes clearly closer.
BoxIcon detail::IconOfBox(HWND box) {
  HWND icon = nullptr;
  EnumChildWindows(box, FindIconStatic, reinterpret_cast<LPARAM>(&icon));
  if (icon == nullptr) return BoxIcon::Other;
  RECT rect{};
  GetWindowRect(icon, &rect);
  const int width = std::min<int>(rect.right - rect.left, GetSystemMetrics(SM_CXICON));
  const int height = std::min<int>(rect.bottom - rect.top, GetSystemMetrics(SM_CYICON));
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  const std::vector<DWORD> shown = CapturePixels(rect);
  const DWORD background = shown.front();
  const long long error = Distance(shown, RenderIcon(IDI_ERROR, width, height, background));
  const long long information =
      Distance(shown, RenderIcon(IDI_INFORMATION, width, height, background));
  // Drawn, the shown icon is nearly the one and far from the other; before
  // it is drawn, both are about as far.
  if (2 * std::min(error, information) >= std::max(error, information)) return BoxIcon::Other;
  return error < information ? BoxIcon::Error : BoxIcon::Information;
}

namespace {

// mingw-w64's liboleacc.a carries a wrong IID_IAccessible.
constexpr IID kIidAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

struct ComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};

}  // namespace

std::wstring AccessibleName(HWND window) {
  const Kelmor::ComApartment apartment(COINIT_APARTMENTTHREADED);
  IAccessible* found = nullptr;
  if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                        reinterpret_cast<void**>(&found)))) {
    return L"<no accessible object>";
  }
  const std::unique_ptr<IAccessible, ComRelease> accessible(found);
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  if (FAILED(accessible->get_accName(self, &name))) return L"<no name>";
  const std::unique_ptr<OLECHAR, decltype(&SysFreeString)> owned(name, &SysFreeString);
  return owned ? std::wstring(owned.get()) : std::wstring();
}

std::vector<DWORD> ScreenPixels(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return CapturePixels(rect);
}

void Program::SaveShot(HWND window, const std::string& name) {
  const std::wstring folder = EnvironmentPath("TOLVANE_SHOTS");
  if (folder.empty() || window == nullptr) return;
  CreateDirectoryW(folder.c_str(), nullptr);
  RECT rect{};
  GetWindowRect(window, &rect);
  std::vector<DWORD> pixels = CapturePixels(rect);
  for (DWORD& pixel : pixels) pixel |= 0xFF000000;  // opaque, for viewers that read alpha
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER header{sizeof header, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size() * 4);
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
  WriteFileBytes(folder + L"\\" + Widen(name) + L".bmp", bytes);
}

}  // namespace e2e
