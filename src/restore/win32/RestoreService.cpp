/*
 * Asks Windows for a restore point through a function looked up at run time. LoadRestoreService
 * has to run first: it fills the module handle and the function pointer, and CreateRestorePoint
 * tests only the pointer, so a failed load becomes a plain false.
 */
#include "restore/win32/RestoreService.h"

#include "restore/RestoreRequest.h"
#include "support/win32/Handles.h"
#include "support/win32/SystemFunctions.h"

#include <windows.h>
// The published record layouts (packed to 1 byte), from the toolchain.
#include <srrestoreptapi.h>

#include <cstddef>
#include <cstring>

namespace restore {
namespace {

static_assert(sizeof(RESTOREPOINTINFOW) == 528);
static_assert(offsetof(RESTOREPOINTINFOW, dwEventType) == 0);
static_assert(offsetof(RESTOREPOINTINFOW, dwRestorePtType) == 4);
static_assert(offsetof(RESTOREPOINTINFOW, llSequenceNumber) == 8);
static_assert(offsetof(RESTOREPOINTINFOW, szDescription) == 16);
static_assert(sizeof(RESTOREPOINTINFOW::szDescription) / sizeof(WCHAR) == kMaxDescriptionUnits + 1);
// Four bytes of status, then eight of sequence number. Natural alignment would move the second
// field to offset 8 and the size to 16, so these checks catch a lost 1-byte packing.
static_assert(sizeof(STATEMGRSTATUS) == 12);
static_assert(offsetof(STATEMGRSTATUS, llSequenceNumber) == 4);
static_assert(BEGIN_SYSTEM_CHANGE == kBeginSystemChange && APPLICATION_INSTALL == kApplicationInstall &&
              MODIFY_SETTINGS == kModifySettings && CHECKPOINT == kCheckpoint);

using SetRestorePointW = decltype(&::SRSetRestorePointW);

// Loaded on the window's thread before any worker starts; read-only after.
Kelmor::UniqueModule g_library;
// Points into g_library's module, so it is valid only while that stays loaded.
SetRestorePointW g_setRestorePoint = nullptr;

}  // namespace

void LoadRestoreService() {
  g_library = Kelmor::LoadSystemLibrary(L"srclient.dll");
  if (g_library) {
    g_setRestorePoint = Kelmor::FunctionOf<SetRestorePointW>(g_library.get(), "SRSetRestorePointW");
  }
}

bool CreateRestorePoint(RestorePointKind kind, const std::wstring& description) {
  if (g_setRestorePoint == nullptr) return false;
  RESTOREPOINTINFOW request{};
  request.dwEventType = BEGIN_SYSTEM_CHANGE;
  request.dwRestorePtType = restorePointTypeFor(kind);
  request.llSequenceNumber = 0;
  const std::u16string_view text = descriptionForRequest(
      std::u16string_view(reinterpret_cast<const char16_t*>(description.data()), description.size()));
  // The view must hold at most kMaxDescriptionUnits (255) units: they take 510 bytes, and the
  // terminator the last 2 of the field's 512.
  std::memcpy(request.szDescription, text.data(), text.size() * sizeof(char16_t));
  request.szDescription[text.size()] = L'\0';
  STATEMGRSTATUS status{};
  return g_setRestorePoint(&request, &status) != FALSE;
}

}  // namespace restore
