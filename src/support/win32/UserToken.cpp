#include "support/win32/UserToken.h"

#include "support/RemotePaths.h"
#include "support/win32/UserAccess.h"

#include <atomic>
#include <cstdlib>

namespace Kelmor {
namespace {

// The user a token stands for, in the buffer; null where it cannot say.
PSID UserOf(HANDLE token, unsigned char (&buffer)[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE]) noexcept {
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) return nullptr;
  return reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
}

bool DwordOf(HANDLE token, TOKEN_INFORMATION_CLASS what, DWORD& value) noexcept {
  DWORD size = 0;
  return GetTokenInformation(token, what, &value, sizeof value, &size) != FALSE;
}

// Steps that look for the shell run on one worker at a time, and the start
// gives the wait before any of them: an atomic is all they share.
std::atomic<DWORD> g_waitForTheShell{0};

}  // namespace

void AllowOneWaitForTheShell(DWORD waitMs) noexcept { g_waitForTheShell.store(waitMs); }

DWORD TakeTheWaitForTheShell() noexcept { return g_waitForTheShell.exchange(0); }

bool MayReachAnotherComputer(std::wstring_view path) noexcept {
  const std::u16string_view spelled(reinterpret_cast<const char16_t*>(path.data()), path.size());
  if (mayBeOnAnotherComputer(spelled)) return true;
  // "C:\...", or "\\?\C:\..." and the like: the drive letter's root.
  const std::size_t at = path.size() > 4 && path[1] != L':' ? 4 : 0;
  if (path.size() < at + 3) return false;
  const wchar_t root[] = {path[at], L':', L'\\', L'\0'};
  return GetDriveTypeW(root) == DRIVE_REMOTE;
}

TokenFacts FactsOf(HANDLE token) noexcept {
  TokenFacts facts;
  HANDLE own = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) return facts;
  const UniqueToken process(own);
  alignas(void*) unsigned char ours[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  alignas(void*) unsigned char theirs[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  const PSID ourUser = UserOf(process.get(), ours);
  const PSID theirUser = UserOf(token, theirs);
  facts.sameUser = ourUser != nullptr && theirUser != nullptr && EqualSid(ourUser, theirUser);
  DWORD elevated = 1;
  facts.elevated = !DwordOf(token, TokenElevation, elevated) || elevated != 0;
  if (!DwordOf(token, TokenElevationType, facts.elevationType)) facts.elevationType = TokenElevationTypeFull;
  facts.integrityLevel = IntegrityLevelOf(token).value_or(0);
  DWORD ourSession = 0;
  DWORD theirSession = 1;
  facts.sameSession = DwordOf(process.get(), TokenSessionId, ourSession) &&
                      DwordOf(token, TokenSessionId, theirSession) && ourSession == theirSession;
  return facts;
}

bool IsUsersOwn(const TokenFacts& facts) noexcept {
  if (!facts.sameUser || facts.elevated || facts.elevationType == TokenElevationTypeFull) return false;
  if (facts.integrityLevel < kMediumIntegrity || facts.integrityLevel >= kHighIntegrity) return false;
  return facts.sameSession;
}

bool IsUsersOwnToken(HANDLE token) noexcept { return token != nullptr && IsUsersOwn(FactsOf(token)); }

UniqueToken UsersOwnToken(DWORD waitMs) noexcept {
  constexpr DWORD kLookEveryMs = 250;
  HWND shell = GetShellWindow();
  for (DWORD waited = 0; shell == nullptr && waited < waitMs; waited += kLookEveryMs) {
    Sleep(kLookEveryMs);
    shell = GetShellWindow();
  }
  DWORD processId = 0;
  if (shell == nullptr || GetWindowThreadProcessId(shell, &processId) == 0) return {};
  const UniqueProcess process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  HANDLE token = nullptr;
  if (!process || !OpenProcessToken(process.get(), TOKEN_QUERY | TOKEN_DUPLICATE, &token)) return {};
  const UniqueToken shellToken(token);
  if (!IsUsersOwnToken(shellToken.get())) return {};
  HANDLE duplicate = nullptr;
  if (!DuplicateTokenEx(shellToken.get(), TOKEN_IMPERSONATE | TOKEN_QUERY, nullptr, SecurityImpersonation,
                        TokenImpersonation, &duplicate)) {
    return {};
  }
  return UniqueToken(duplicate);
}

Impersonating::Impersonating(HANDLE token) noexcept {
  if (token == nullptr) return;
  active_ = SetThreadToken(nullptr, token) != FALSE || ImpersonateAnonymousToken(GetCurrentThread()) != FALSE;
  if (!active_) std::abort();
}

Impersonating::~Impersonating() {
  if (active_) RevertToSelf();
}

}  // namespace Kelmor
