#pragma once
// Where every control of the main window stands, at any DPI. Design sizes
// are at 96 DPI; each is scaled on its own, as the window's own toolkit
// scales a form, while the panels' one-pixel bevel stays one pixel.
namespace ui {

inline constexpr int kDesignDpi = 96;

struct Bounds {
  int left;
  int top;
  int width;
  int height;
  bool operator==(const Bounds&) const = default;
};

struct MainLayout {
  int clientWidth;
  int clientHeight;
  Bounds panel;  // both panels: docked to the top, one pixel taller than the client area
  Bounds edit;   // in the panel's coordinates, as are the rest
  Bounds comboBox;
  Bounds buttonExecute;
  Bounds buttonSave;
  Bounds buttonClose;
  Bounds animate;
};

int ScaleForDpi(int designValue, int dpi);

MainLayout ComputeMainLayout(int dpi);

}  // namespace ui
