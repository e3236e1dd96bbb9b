#include "CommandLine.h"

#include "UnattendedArgument.h"

#include <windows.h>
#include <shellapi.h>

namespace support {

bool IsUnattendedMode() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return false;
  std::vector<std::u16string> list;
  for (int i = 0; i < count && i < 2; ++i) {
    list.emplace_back(reinterpret_cast<const char16_t*>(arguments[i]));
  }
  LocalFree(arguments);
  return IsUnattendedArgumentList(list);
}

}  // namespace support
