#pragma once
// Tokens for the tests of steps made as the user: one that stands for the
// user (Wine gives every process one token, so this process's own,
// duplicated for impersonation), and whether the calling thread has it on.
#include "support/win32/Handles.h"

#include <windows.h>

namespace testing_support {

inline Kelmor::UniqueToken standInUserToken() {
  HANDLE own = nullptr;
  HANDLE duplicate = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &own)) return {};
  const Kelmor::UniqueToken process(own);
  if (!DuplicateTokenEx(process.get(), TOKEN_IMPERSONATE | TOKEN_QUERY, nullptr, SecurityImpersonation,
                        TokenImpersonation, &duplicate)) {
    return {};
  }
  return Kelmor::UniqueToken(duplicate);
}

// The token's own identity, which every handle to it shares.
inline LUID identityOf(HANDLE token) {
  TOKEN_STATISTICS statistics{};
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenStatistics, &statistics, sizeof statistics, &size)) return {};
  return statistics.TokenId;
}

// Whether the calling thread impersonates that token now.
inline bool threadIsAs(HANDLE token) {
  HANDLE thread = nullptr;
  if (token == nullptr || !OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &thread)) return false;
  const Kelmor::UniqueToken owned(thread);
  const LUID id = identityOf(owned.get());
  const LUID user = identityOf(token);
  return id.LowPart == user.LowPart && id.HighPart == user.HighPart;
}

}  // namespace testing_support
