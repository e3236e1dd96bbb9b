#pragma once
// The program runs elevated, but the settings file lives in a folder that
// its user, and every program the user runs, controls: a link there may
// lead anywhere. The file layer does to a file only what the user could do
// without elevation, judged by the user's own limited token.
#include <windows.h>

namespace settings {

// Whether the token is granted every right of desired by the descriptor.
// A null token stands for a process that has the user's own rights (no
// elevation split): it may do whatever the system lets it.
bool tokenMay(HANDLE token, PSECURITY_DESCRIPTOR descriptor, DWORD desired) noexcept;

// Whether the user behind this process may, without elevation, do desired
// to the file or folder open as object (opened with READ_CONTROL). Where
// the descriptor cannot be read, no.
bool userMay(HANDLE object, DWORD desired) noexcept;

// Security for a file the program makes: owned by the user, where an
// elevated token would name the Administrators group; its access entries
// as its folder passes them on.
class UserOwnedSecurity {
 public:
  UserOwnedSecurity() noexcept;
  UserOwnedSecurity(const UserOwnedSecurity&) = delete;
  UserOwnedSecurity& operator=(const UserOwnedSecurity&) = delete;
  // Null where the user could not be learnt: the system's default then.
  SECURITY_ATTRIBUTES* attributes() noexcept { return valid_ ? &attributes_ : nullptr; }

 private:
  alignas(void*) unsigned char user_[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool valid_ = false;
};

// What a file put in another's place takes over from it: its explicit
// access entries (and whether it inherits any) and its owner, as far as
// this process may set them.
void takeOverSecurity(HANDLE from, HANDLE to) noexcept;

}  // namespace settings
