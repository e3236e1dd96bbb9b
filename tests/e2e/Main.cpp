#include "Driver.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  e2e::InstallStandInService();
  return RUN_ALL_TESTS();
}
