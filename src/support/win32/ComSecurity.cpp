#include "support/win32/ComSecurity.h"

#include <windows.h>
#include <objbase.h>

#include <array>

namespace Kelmor {
namespace {

constexpr DWORD kComExecute = 1;       // COM_RIGHTS_EXECUTE
constexpr DWORD kComExecuteLocal = 2;  // COM_RIGHTS_EXECUTE_LOCAL

struct Sid {
  alignas(8) BYTE bytes[SECURITY_MAX_SID_SIZE] = {};
  PSID get() { return bytes; }
};

bool MakeSid(WELL_KNOWN_SID_TYPE type, Sid& sid) {
  DWORD size = sizeof sid.bytes;
  return CreateWellKnownSid(type, nullptr, sid.get(), &size) != FALSE;
}

}  // namespace

void AllowRestoreServiceCallbacks() noexcept {
  constexpr std::array<WELL_KNOWN_SID_TYPE, 5> callers = {
      WinBuiltinAdministratorsSid, WinLocalServiceSid, WinNetworkServiceSid, WinSelfSid,
      WinLocalSystemSid};
  std::array<Sid, callers.size()> sids{};
  DWORD aclSize = sizeof(ACL);
  bool ready = true;
  for (std::size_t i = 0; i < callers.size(); ++i) {
    ready = ready && MakeSid(callers[i], sids[i]);
    if (ready) aclSize += static_cast<DWORD>(sizeof(ACCESS_ALLOWED_ACE)) + GetLengthSid(sids[i].get());
  }
  // The largest list these callers can make, on the stack: nothing here may
  // allocate, or running out of memory would end the process instead of
  // leaving COM's defaults.
  struct AclSpace {
    alignas(DWORD) BYTE bytes[sizeof(ACL) + callers.size() * (sizeof(ACCESS_ALLOWED_ACE) +
                                                              SECURITY_MAX_SID_SIZE)];
  } aclBuffer{};
  static_assert(sizeof aclBuffer.bytes < 0x10000, "an ACL's size is a WORD");
  ready = ready && aclSize <= sizeof aclBuffer.bytes;
  // Absolute form with owner and group: COM refuses the self-relative one.
  auto* acl = reinterpret_cast<ACL*>(aclBuffer.bytes);
  SECURITY_DESCRIPTOR descriptor{};
  ready = ready && InitializeAcl(acl, aclSize, ACL_REVISION);
  for (std::size_t i = 0; ready && i < callers.size(); ++i) {
    ready = AddAccessAllowedAce(acl, ACL_REVISION, kComExecute | kComExecuteLocal, sids[i].get());
  }
  ready = ready && InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
          SetSecurityDescriptorOwner(&descriptor, sids[0].get(), FALSE) &&
          SetSecurityDescriptorGroup(&descriptor, sids[0].get(), FALSE) &&
          SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE);
  if (ready) {
    // A failure here leaves COM's defaults; the request may then fail and
    // is reported like any refusal.
    CoInitializeSecurity(&descriptor, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                         RPC_C_IMP_LEVEL_IDENTIFY, nullptr, EOAC_NONE, nullptr);
  }
}

}  // namespace Kelmor
