#pragma once

namespace support {

// COM for the window's thread, with the process-wide security the System
// Restore service needs to call back into us: Network Service, Local
// Service and System (and administrators and the caller itself) may call.
// CoInitializeSecurity works once per process, so this runs at start.
// Answers whether COM is initialised (to be undone with CoUninitialize).
bool InitializeComWithRestoreSecurity() noexcept;

}  // namespace support
