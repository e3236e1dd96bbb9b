#pragma once

namespace Kelmor {

// Whether this process was started with the switch /A, from its command
// line as the system splits it.
bool IsUnattendedMode();

}  // namespace Kelmor
