#pragma once

namespace support {

// Reads this process's command line afresh at each call.
bool IsUnattendedMode();

}  // namespace support
