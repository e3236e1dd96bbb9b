// The description as the request to the System Restore service carries it.
#include "restore/RestoreRequest.h"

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

}  // namespace
