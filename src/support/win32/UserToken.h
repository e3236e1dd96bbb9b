#pragma once
// The user's own unelevated token, for the steps the program makes on
// another computer. A share (another computer's, or this computer's own
// reached by a network name) judges the token that reaches it, and would
// see the administrator's: so every step there is made while the thread
// impersonates the user's own token, and where that cannot be had the
// folder is not reached at all.
#include "support/win32/Handles.h"

#include <windows.h>

#include <string_view>

namespace Kelmor {

// The token of the user's shell (the process of the shell's window, which
// holds the user's own token: the linked token an elevated process has is
// only good for identification), checked before use: the same user as
// this process, not elevated, of medium integrity, in the same session;
// duplicated for impersonation. The shell may not be up yet (a start at
// logon): it is waited for up to waitMs. Empty where no such token is had.
UniqueToken UsersOwnToken(DWORD waitMs) noexcept;

// The one wait for the user's shell a run may make: only where it can help,
// an unattended start (at logon it may come before the shell), given at the
// start; a start by the user finds the shell up, or not coming, and waits
// for none. TakeTheWaitForTheShell answers what is left of it and leaves
// nothing for any later look.
void AllowOneWaitForTheShell(DWORD waitMs) noexcept;
DWORD TakeTheWaitForTheShell() noexcept;

// Whether a step by path may reach another computer: its spelling is no
// drive letter's (mayBeOnAnotherComputer), or its drive is a network drive
// (mapped, or a substitute for a share).
bool MayReachAnotherComputer(std::wstring_view path) noexcept;

// What decides whether a token may stand for this process's user on
// another computer, as read from it and this process's token; what cannot
// be read counts against it.
struct TokenFacts {
  bool sameUser = false;
  bool elevated = true;
  DWORD elevationType = TokenElevationTypeFull;
  DWORD integrityLevel = 0;
  bool sameSession = false;
};
TokenFacts FactsOf(HANDLE token) noexcept;

// The checks above, on the facts: the same user, not elevated, of medium
// integrity (below high), in the same session.
bool IsUsersOwn(const TokenFacts& facts) noexcept;

// The same, on any token (null: no).
bool IsUsersOwnToken(HANDLE token) noexcept;

// The calling thread impersonates the token for the owner's lifetime, and
// is itself again on every path out. A null token impersonates nothing.
// Where the system will not let the thread take the token on, it takes on
// the anonymous one, which reaches nothing of anybody's, so that no step is
// ever made as the administrator instead; where not even that is let, the
// process ends, as it does when its runtime fails.
class Impersonating {
 public:
  explicit Impersonating(HANDLE token) noexcept;
  ~Impersonating();
  Impersonating(const Impersonating&) = delete;
  Impersonating& operator=(const Impersonating&) = delete;

 private:
  bool active_ = false;
};

}  // namespace Kelmor
