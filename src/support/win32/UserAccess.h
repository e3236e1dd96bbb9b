#pragma once
// The program runs elevated, but the settings file and its data folder live
// where its user, and every program the user runs, has control: a link
// there may lead anywhere. Each step the program makes there (a folder
// made, a file read, made, changed, replaced or removed) is first judged by
// the user's own limited token against the object's security, its
// integrity label included, on the handle the step then goes through.
#include <windows.h>

#include <optional>

namespace Kelmor {

// Integrity levels, as the last part of their SIDs (S-1-16-...).
inline constexpr DWORD kMediumIntegrity = 0x2000;
inline constexpr DWORD kHighIntegrity = 0x3000;

// The token's integrity level (the last part of its label's SID); nothing
// where it cannot be learnt.
std::optional<DWORD> IntegrityLevelOf(HANDLE token) noexcept;

// Whether a token of that integrity level is granted every right of
// desired by the descriptor: its access entries, and its mandatory label
// (an object with none counts as labelled medium, no write up, as Windows
// has it). A null token stands for a process that has the user's own
// rights (no elevation split): it may do whatever the system lets it.
bool TokenMay(HANDLE token, DWORD integrityLevel, PSECURITY_DESCRIPTOR descriptor, DWORD desired) noexcept;

// Whether the user behind this process may, without elevation, do desired
// to the file or folder open as object (opened with READ_CONTROL), judged
// by its descriptor (given: one in its place, for a test). Where the
// descriptor cannot be read, no.
bool UserMay(HANDLE object, DWORD desired, PSECURITY_DESCRIPTOR given = nullptr) noexcept;

// Security for a file or folder the program makes: owned by the user, where
// an elevated token would name the Administrators group; its access entries
// as its folder passes them on.
class UserOwnedSecurity {
 public:
  UserOwnedSecurity() noexcept;
  UserOwnedSecurity(const UserOwnedSecurity&) = delete;
  UserOwnedSecurity& operator=(const UserOwnedSecurity&) = delete;
  // Null where the user could not be learnt: the system's default then.
  PSECURITY_DESCRIPTOR descriptor() noexcept { return valid_ ? &descriptor_ : nullptr; }

 private:
  alignas(void*) unsigned char user_[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
  SECURITY_DESCRIPTOR descriptor_{};
  bool valid_ = false;
};

// What a file put in another's place takes over from it: its explicit
// access entries (and whether it inherits any) and its owner, as far as
// this process may set them.
void TakeOverSecurity(HANDLE from, HANDLE to) noexcept;

}  // namespace Kelmor
