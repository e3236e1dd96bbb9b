#include "support/win32/UserAccess.h"

#include "support/win32/Handles.h"

#include <aclapi.h>

namespace Kelmor {
namespace {

// The limited token of an elevated process's user (identification level,
// which is what AccessCheck needs); none where the process has no
// elevation split (UAC off, the built-in Administrator, not elevated).
UniqueToken LimitedToken() noexcept {
  HANDLE own = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) return {};
  const UniqueToken process(own);
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  DWORD size = 0;
  if (!GetTokenInformation(process.get(), TokenElevationType, &type, sizeof type, &size) ||
      type != TokenElevationTypeFull) {
    return {};
  }
  TOKEN_LINKED_TOKEN linked{};
  if (!GetTokenInformation(process.get(), TokenLinkedToken, &linked, sizeof linked, &size)) return {};
  return UniqueToken(linked.LinkedToken);
}

// The last part of a label's SID: its level.
DWORD LevelOf(PSID sid) noexcept {
  const UCHAR parts = *GetSidSubAuthorityCount(sid);
  return parts == 0 ? 0 : *GetSidSubAuthority(sid, parts - 1u);
}

// The rights a mandatory label keeps from a token below its level: what its
// policy names (write, read, execute, as the file's rights map them; the
// right to read the descriptor and to wait stay).
DWORD RightsKeptFromLowerLevels(PSECURITY_DESCRIPTOR descriptor, DWORD tokenLevel) noexcept {
  DWORD level = kMediumIntegrity;
  DWORD policy = SYSTEM_MANDATORY_LABEL_NO_WRITE_UP;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL entries = nullptr;
  if (GetSecurityDescriptorSacl(descriptor, &present, &entries, &defaulted) && present && entries != nullptr) {
    for (DWORD index = 0; index < entries->AceCount; ++index) {
      void* entry = nullptr;
      if (!GetAce(entries, index, &entry)) continue;
      const auto* header = static_cast<const ACE_HEADER*>(entry);
      if (header->AceType != SYSTEM_MANDATORY_LABEL_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
      auto* label = static_cast<SYSTEM_MANDATORY_LABEL_ACE*>(entry);
      level = LevelOf(reinterpret_cast<PSID>(&label->SidStart));
      policy = label->Mask;
      break;
    }
  }
  if (tokenLevel >= level) return 0;
  constexpr DWORD kKept = READ_CONTROL | SYNCHRONIZE;
  DWORD denied = 0;
  // Under no write up, every right beyond reading and executing counts as
  // a write (FILE_DELETE_CHILD too), as Windows counts them.
  if (policy & SYSTEM_MANDATORY_LABEL_NO_WRITE_UP) denied |= FILE_ALL_ACCESS & ~(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE);
  if (policy & SYSTEM_MANDATORY_LABEL_NO_READ_UP) denied |= FILE_GENERIC_READ;
  if (policy & SYSTEM_MANDATORY_LABEL_NO_EXECUTE_UP) denied |= FILE_GENERIC_EXECUTE;
  return denied & ~kKept;
}

}  // namespace

std::optional<DWORD> IntegrityLevelOf(HANDLE token) noexcept {
  alignas(void*) unsigned char buffer[sizeof(TOKEN_MANDATORY_LABEL) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenIntegrityLevel, buffer, sizeof buffer, &size)) return std::nullopt;
  return LevelOf(reinterpret_cast<TOKEN_MANDATORY_LABEL*>(buffer)->Label.Sid);
}

bool TokenMay(HANDLE token, DWORD integrityLevel, PSECURITY_DESCRIPTOR descriptor, DWORD desired) noexcept {
  if (token == nullptr) return true;
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  // Windows' own check weighs the label as well; Wine's does not, so the
  // program weighs it itself too, and both agree.
  if (desired & RightsKeptFromLowerLevels(descriptor, integrityLevel)) return false;
  PRIVILEGE_SET privileges{};
  DWORD privilegesSize = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = FALSE;
  return AccessCheck(descriptor, token, desired, &mapping, &privileges, &privilegesSize, &granted, &allowed) &&
         allowed && (granted & desired) == desired;
}

bool UserMay(HANDLE object, DWORD desired, PSECURITY_DESCRIPTOR given) noexcept {
  const UniqueToken user = LimitedToken();
  if (!user) return true;
  constexpr SECURITY_INFORMATION kWhat =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // A file system that keeps no labels may refuse to be asked for one: its
  // objects then count as unlabelled.
  if (given == nullptr &&
      GetSecurityInfo(object, SE_FILE_OBJECT, kWhat | LABEL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS &&
      GetSecurityInfo(object, SE_FILE_OBJECT, kWhat, nullptr, nullptr, nullptr, nullptr, &descriptor) !=
          ERROR_SUCCESS) {
    return false;
  }
  const UniqueLocalMemory<PSECURITY_DESCRIPTOR> owned(descriptor);
  // Medium where it cannot be learnt: what an administrator's limited token has.
  return TokenMay(user.get(), IntegrityLevelOf(user.get()).value_or(kMediumIntegrity),
                  given != nullptr ? given : owned.get(), desired);
}

UserOwnedSecurity::UserOwnedSecurity() noexcept {
  HANDLE own = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) return;
  const UniqueToken process(own);
  DWORD size = 0;
  if (!GetTokenInformation(process.get(), TokenUser, user_, sizeof user_, &size)) return;
  const PSID sid = reinterpret_cast<TOKEN_USER*>(user_)->User.Sid;
  if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(&descriptor_, sid, FALSE)) {
    return;
  }
  valid_ = true;
}

void TakeOverSecurity(HANDLE from, HANDLE to) noexcept {
  // Inherited entries are made anew from the folder the file is named in,
  // which the system finds by the file's name: a file it cannot name keeps
  // what it was made with. (Wine cannot name a file made in a folder whose
  // path leads elsewhere by now, and fails hard where it is asked to.)
  wchar_t name[8];
  if (GetFinalPathNameByHandleW(to, name, 8, VOLUME_NAME_DOS) == 0) return;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PSID owner = nullptr;
  PACL entries = nullptr;
  if (GetSecurityInfo(from, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                      nullptr, &entries, nullptr, &descriptor) != ERROR_SUCCESS) {
    return;
  }
  const UniqueLocalMemory<PSECURITY_DESCRIPTOR> owned(descriptor);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor, &control, &revision)) return;
  // Inherited entries are made anew from the new folder; explicit ones stay.
  const SECURITY_INFORMATION which =
      DACL_SECURITY_INFORMATION |
      ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
  SetSecurityInfo(to, SE_FILE_OBJECT, which, nullptr, nullptr, entries, nullptr);
  // An owner this process may not name (another user) stays the user.
  SetSecurityInfo(to, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr, nullptr, nullptr);
}

}  // namespace Kelmor
