#include "support/win32/CommandLine.h"

#include "support/win32/Handles.h"
#include "support/UnattendedArgument.h"

#include <windows.h>
#include <shellapi.h>

namespace Kelmor {

bool IsUnattendedMode() {
  int count = 0;
  const UniqueLocalMemory<LPWSTR*> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
  if (!arguments) return false;
  std::vector<std::u16string> list;
  for (int i = 0; i < count && i < 2; ++i) {
    list.emplace_back(reinterpret_cast<const char16_t*>(arguments.get()[i]));
  }
  return IsUnattendedArgumentList(list);
}

}  // namespace Kelmor
