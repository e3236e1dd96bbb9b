// The main window's design sizes, at 96 DPI and scaled.
#include "ui/Layout.h"

#include <gtest/gtest.h>

namespace {

// The lower row fills the width between one-pixel edges: 1 + 270 + 100 + 162 + 100 + 1 = 634. The
// panel is one pixel taller than the client area.
TEST(MainLayout, DesignSizesAt96Dpi) {
  const ui::MainLayout layout = ui::ComputeMainLayout(96);
  EXPECT_EQ(layout.clientWidth, 634);
  EXPECT_EQ(layout.clientHeight, 54);
  EXPECT_EQ(layout.panel, (ui::Bounds{0, 0, 634, 55}));
  EXPECT_EQ(layout.edit, (ui::Bounds{1, 1, 632, 21}));
  EXPECT_EQ(layout.comboBox, (ui::Bounds{1, 22, 270, 32}));
  EXPECT_EQ(layout.buttonExecute, (ui::Bounds{271, 22, 100, 32}));
  EXPECT_EQ(layout.buttonSave, (ui::Bounds{371, 22, 162, 32}));
  EXPECT_EQ(layout.buttonClose, (ui::Bounds{533, 22, 100, 32}));
  EXPECT_EQ(layout.animate, (ui::Bounds{1, 1, 632, 53}));
}

// Sizes grow by 1.5 and halves round up, as 21 to 32. Buttons are placed from the right edge, 950
// - 150 = 800, and the combo box takes what is left: 407 - 1 = 406, not 405.
TEST(MainLayout, ScaledAt144DpiWithTheBevelKeptAtOnePixel) {
  const ui::MainLayout layout = ui::ComputeMainLayout(144);
  EXPECT_EQ(layout.clientWidth, 951);
  EXPECT_EQ(layout.clientHeight, 81);
  EXPECT_EQ(layout.panel, (ui::Bounds{0, 0, 951, 83}));
  EXPECT_EQ(layout.edit, (ui::Bounds{1, 1, 949, 32}));
  EXPECT_EQ(layout.buttonClose, (ui::Bounds{800, 33, 150, 48}));
  EXPECT_EQ(layout.buttonSave, (ui::Bounds{557, 33, 243, 48}));
  EXPECT_EQ(layout.buttonExecute, (ui::Bounds{407, 33, 150, 48}));
  EXPECT_EQ(layout.comboBox, (ui::Bounds{1, 33, 406, 48}));
}

}  // namespace
