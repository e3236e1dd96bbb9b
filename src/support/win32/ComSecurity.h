#pragma once

namespace Kelmor {

// The process-wide COM security the System Restore service needs to call
// back into us: Network Service, Local Service and System (and
// administrators and the caller itself) may call. CoInitializeSecurity
// works once per process and only after COM is initialised on the calling
// thread, so the entry routine runs this at start.
void AllowRestoreServiceCallbacks() noexcept;

}  // namespace Kelmor
