/*
 * Judges file access by the user's limited token and sets the security of files the program makes
 * or replaces. userMay fetches that token and the object's descriptor, then leaves the verdict to
 * tokenMay. UserOwnedSecurity prepares an owner for a file before it exists, while
 * takeOverSecurity copies owner and access entries between two files already open.
 */
#include "settings/UserAccess.h"

#include "support/Handles.h"

#include <aclapi.h>

namespace settings {
namespace {

// The limited token of an elevated process's user (identification level,
// which is what AccessCheck needs); none where the process has no
// elevation split (UAC off, the built-in Administrator, not elevated).
support::UniqueToken limitedToken() noexcept {
  HANDLE own = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) return {};
  const support::UniqueToken process(own);
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  // A process that already runs on the limited half of a split also ends here, as its own token is
  // the user's.
  if (!GetTokenInformation(process.get(), TokenElevationType, &type, sizeof type, &size) ||
      type != TokenElevationTypeFull) {
    return {};
  }
  TOKEN_LINKED_TOKEN linked{};
  if (!GetTokenInformation(process.get(), TokenLinkedToken, &linked, sizeof linked, &size)) return {};
  return support::UniqueToken(linked.LinkedToken);
}

}  // namespace

bool tokenMay(HANDLE token, PSECURITY_DESCRIPTOR descriptor, DWORD desired) noexcept {
  if (token == nullptr) return true;
  // AccessCheck takes no generic rights in desired: callers pass file rights such as
  // FILE_WRITE_DATA, not GENERIC_WRITE.
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  PRIVILEGE_SET privileges{};
  DWORD privilegesSize = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  // Success of the call means only that the check ran; the verdict is in allowed.
  return AccessCheck(descriptor, token, desired, &mapping, &privileges, &privilegesSize, &granted, &allowed) &&
         allowed && (granted & desired) == desired;
}

bool userMay(HANDLE object, DWORD desired) noexcept {
  const support::UniqueToken user = limitedToken();
  if (!user) return true;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Owner and group are asked for along with the entries because AccessCheck rejects a descriptor
  // that lacks either.
  if (GetSecurityInfo(object, SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const support::UniqueLocalMemory<PSECURITY_DESCRIPTOR> owned(descriptor);
  return tokenMay(user.get(), owned.get(), desired);
}

// valid_ is set last, so any failed step leaves attributes() null. attributes_ points to
// descriptor_, which points to the SID inside user_, so the object must outlive the use of its
// attributes. No DACL is set, which is what lets the folder's entries be inherited.
UserOwnedSecurity::UserOwnedSecurity() noexcept {
  HANDLE own = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) return;
  const support::UniqueToken process(own);
  DWORD size = 0;
  if (!GetTokenInformation(process.get(), TokenUser, user_, sizeof user_, &size)) return;
  const PSID sid = reinterpret_cast<TOKEN_USER*>(user_)->User.Sid;
  if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(&descriptor_, sid, FALSE)) {
    return;
  }
  attributes_ = SECURITY_ATTRIBUTES{sizeof attributes_, &descriptor_, FALSE};
  valid_ = true;
}

void takeOverSecurity(HANDLE from, HANDLE to) noexcept {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PSID owner = nullptr;
  PACL entries = nullptr;
  if (GetSecurityInfo(from, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                      nullptr, &entries, nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  // owner and entries point into this block, so it must live until both SetSecurityInfo calls are
  // done.
  const support::UniqueLocalMemory<PSECURITY_DESCRIPTOR> owned(descriptor);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor, &control, &revision)) return;
  // Inherited entries are made anew from the new folder; explicit ones stay.
  const SECURITY_INFORMATION which =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
  // Entries and owner are set by separate calls, so that a refused owner does not cost the
  // entries.
  SetSecurityInfo(to, SE_FILE_OBJECT, which, nullptr, nullptr, entries, nullptr);
  // An owner this process may not name (another user) stays the user.
  SetSecurityInfo(to, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr, nullptr, nullptr);
}

}  // namespace settings
