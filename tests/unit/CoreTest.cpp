/*
 * Checks three independent calculations: cutting a description to 255 UTF-16 units, recognising
 * the unattended switch, and placing the main window's controls for a given DPI. Each test passes
 * fixed input and compares the returned value. They share no state, so their order does not
 * matter.
 */
#include "restore/RestoreRequest.h"
#include "support/UnattendedArgument.h"
#include "ui/Layout.h"

#include <gtest/gtest.h>

namespace {

TEST(RequestDescription, FitsTheFieldWithoutSplittingASurrogatePair) {
  const std::u16string exact(255, u'あ');
  EXPECT_EQ(restore::descriptionForRequest(exact), exact);
  EXPECT_EQ(restore::descriptionForRequest(std::u16string(300, u'a')), std::u16string(255, u'a'));
  EXPECT_EQ(restore::descriptionForRequest(u""), u"");
  // The 255th unit would be the first half of a pair: only 254 go.
  const std::u16string pairAtEnd = std::u16string(254, u'a') + u"\U0001F642";
  EXPECT_EQ(restore::descriptionForRequest(pairAtEnd), std::u16string(254, u'a'));
  // A pair that ends at unit 255 fits whole.
  const std::u16string pairFits = std::u16string(253, u'a') + u"\U0001F642" + u"b";
  EXPECT_EQ(restore::descriptionForRequest(pairFits), std::u16string(253, u'a') + u"\U0001F642");
}

TEST(UnattendedSwitch, OnlyAnExactFirstArgument) {
  using support::IsUnattendedArgumentList;
  EXPECT_TRUE(IsUnattendedArgumentList({u"Tolvane.exe", u"/A"}));
  EXPECT_TRUE(IsUnattendedArgumentList({u"Tolvane.exe", u"/A", u"ignored"}));
  for (const auto& other : {u"/a", u"-A", u"/A ", u"/AA", u"A", u""}) {
    EXPECT_FALSE(IsUnattendedArgumentList({u"Tolvane.exe", other}));
  }
  // The switch counts only at index 1, straight after the program name; the shorter lists below
  // must give false too.
  EXPECT_FALSE(IsUnattendedArgumentList({u"Tolvane.exe", u"x", u"/A"}));
  EXPECT_FALSE(IsUnattendedArgumentList({u"Tolvane.exe"}));
  EXPECT_FALSE(IsUnattendedArgumentList({}));
}

TEST(MainLayout, DesignSizesAt96Dpi) {
  const ui::MainLayout layout = ui::ComputeMainLayout(96);
  EXPECT_EQ(layout.clientWidth, 634);
  EXPECT_EQ(layout.clientHeight, 54);
  // Boxes are left, top, width, height. The panel is one pixel taller than the client area, while
  // the lower row ends exactly at it: 22 + 32 = 54.
  EXPECT_EQ(layout.panel, (ui::Box{0, 0, 634, 55}));
  EXPECT_EQ(layout.edit, (ui::Box{1, 1, 632, 21}));
  EXPECT_EQ(layout.comboBox, (ui::Box{1, 22, 270, 32}));
  EXPECT_EQ(layout.buttonExecute, (ui::Box{271, 22, 100, 32}));
  EXPECT_EQ(layout.buttonSave, (ui::Box{371, 22, 162, 32}));
  EXPECT_EQ(layout.buttonClose, (ui::Box{533, 22, 100, 32}));
  EXPECT_EQ(layout.animate, (ui::Box{1, 1, 632, 53}));
}

// Sizes grow by 144/96 = 1.5 and halves round up: the edit's 21 becomes 31.5, then 32.
TEST(MainLayout, ScaledAt144DpiWithTheBevelKeptAtOnePixel) {
  const ui::MainLayout layout = ui::ComputeMainLayout(144);
  EXPECT_EQ(layout.clientWidth, 951);
  EXPECT_EQ(layout.clientHeight, 81);
  EXPECT_EQ(layout.panel, (ui::Box{0, 0, 951, 83}));
  EXPECT_EQ(layout.edit, (ui::Box{1, 1, 949, 32}));
  EXPECT_EQ(layout.buttonClose, (ui::Box{800, 33, 150, 48}));
  EXPECT_EQ(layout.buttonSave, (ui::Box{557, 33, 243, 48}));
  EXPECT_EQ(layout.buttonExecute, (ui::Box{407, 33, 150, 48}));
  // The combo box takes what the buttons leave: 407 - 1 = 406, not 270 * 1.5 = 405.
  EXPECT_EQ(layout.comboBox, (ui::Box{1, 33, 406, 48}));
}

}  // namespace
