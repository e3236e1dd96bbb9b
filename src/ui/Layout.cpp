#include "ui/Layout.h"

namespace ui {
namespace {

constexpr int kClientWidth = 634;
constexpr int kClientHeight = 54;
constexpr int kPanelHeight = 55;
constexpr int kBevel = 1;
constexpr int kEditHeight = 21;
constexpr int kRowHeight = 32;
constexpr int kExecuteWidth = 100;
constexpr int kSaveWidth = 162;
constexpr int kCloseWidth = 100;

}  // namespace

int ScaleForDpi(int designValue, int dpi) {
  // Rounds half away from zero, like MulDiv.
  const long long scaled = static_cast<long long>(designValue) * dpi;
  return static_cast<int>((scaled + (scaled >= 0 ? kDesignDpi / 2 : -kDesignDpi / 2)) / kDesignDpi);
}

MainLayout ComputeMainLayout(int dpi) {
  MainLayout layout{};
  layout.clientWidth = ScaleForDpi(kClientWidth, dpi);
  layout.clientHeight = ScaleForDpi(kClientHeight, dpi);
  layout.panel = {0, 0, layout.clientWidth, ScaleForDpi(kPanelHeight, dpi)};

  const int innerWidth = layout.panel.width - 2 * kBevel;
  const int innerHeight = layout.panel.height - 2 * kBevel;
  layout.edit = {kBevel, kBevel, innerWidth, ScaleForDpi(kEditHeight, dpi)};

  // The buttons are docked to the right in the order Close, Save, Execute,
  // so they read Execute, Save, Close; the list takes what is left.
  const int rowTop = layout.edit.top + layout.edit.height;
  const int rowHeight = ScaleForDpi(kRowHeight, dpi);
  int right = kBevel + innerWidth;
  const auto dockRight = [&](int designWidth) {
    const int width = ScaleForDpi(designWidth, dpi);
    right -= width;
    return Bounds{right, rowTop, width, rowHeight};
  };
  layout.buttonClose = dockRight(kCloseWidth);
  layout.buttonSave = dockRight(kSaveWidth);
  layout.buttonExecute = dockRight(kExecuteWidth);
  layout.comboBox = {kBevel, rowTop, right - kBevel, rowHeight};

  layout.animate = {kBevel, kBevel, innerWidth, innerHeight};
  return layout;
}

}  // namespace ui
