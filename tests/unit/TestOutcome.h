#pragma once
// Outcomes of the settings layer in assertions: a failure shows the error's
// own message; one looked for is consumed, as the product's callers do.
#include "settings/disk/Outcome.h"
#include "settings/text/Utf.h"

#include <gtest/gtest.h>

namespace testing_support {

template <class T>
testing::AssertionResult passed(const settings::Outcome<T>& outcome) {
  if (outcome.has_value()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << settings::utf16ToUtf8(outcome.error().message());
}

template <class T>
testing::AssertionResult failed(const settings::Outcome<T>& outcome) {
  if (outcome.has_value()) return testing::AssertionFailure() << "it passed";
  return testing::AssertionSuccess() << settings::utf16ToUtf8(outcome.error().message());
}

}  // namespace testing_support
