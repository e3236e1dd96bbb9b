#pragma once
// The System Restore client library, loaded once at start from the system
// folder only: never by the default search order, which in an elevated
// process would take a copy planted beside the program.
#include "restore/KindTable.h"

#include <string>

namespace restore {

// Loads srclient.dll and finds SRSetRestorePointW. A system without them
// still starts; every request then fails.
void LoadRestoreService();

// One request, BEGIN_SYSTEM_CHANGE of the kind's type, sequence number 0.
// True when the service accepted it. Blocks for as long as the service
// takes; shows nothing. Safe to call from any thread once loaded.
bool CreateRestorePoint(RestorePointKind kind, const std::wstring& description);

}  // namespace restore
