#pragma once
// The unattended switch: the first argument after the program's name, as the
// system splits the command line, is exactly "/A" (same case, whole).
#include <string>
#include <vector>

namespace Kelmor {

bool IsUnattendedArgumentList(const std::vector<std::u16string>& argumentsWithProgram);

}  // namespace Kelmor
