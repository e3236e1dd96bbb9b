#include "support/UnattendedArgument.h"

namespace Kelmor {

bool IsUnattendedArgumentList(const std::vector<std::u16string>& argumentsWithProgram) {
  return argumentsWithProgram.size() >= 2 && argumentsWithProgram[1] == u"/A";
}

}  // namespace Kelmor
