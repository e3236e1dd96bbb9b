#include "Driver.h"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char** argv) {
  // Started by a test as a helper that loads one library by the default
  // search and ends: 0 when it was loaded.
  if (argc == 3 && std::strcmp(argv[1], "--load-library") == 0) {
    return LoadLibraryA(argv[2]) != nullptr ? 0 : 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  e2e::InstallStandInService();
  return RUN_ALL_TESTS();
}
