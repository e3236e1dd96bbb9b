// The elevated program's check of what its user could do without elevation:
// real AccessCheck calls, on security descriptors written out here and a
// token that has the Administrators group only to deny with, as the user's
// limited one has it on Windows, at the medium integrity level that token
// has there (the elevated one's is high).
#include "support/win32/UserAccess.h"

#include "support/win32/Handles.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>

namespace {

// This process's token at identification level (what AccessCheck takes),
// with the Administrators group left in for denying only when asked.
Kelmor::UniqueToken tokenOfThisUser(bool administratorsDenyOnly) {
  HANDLE own = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &own));
  const Kelmor::UniqueToken process(own);
  Kelmor::UniqueToken source;
  if (administratorsDenyOnly) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    EXPECT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size));
    SID_AND_ATTRIBUTES deny{sid, 0};
    HANDLE restricted = nullptr;
    EXPECT_TRUE(CreateRestrictedToken(process.get(), 0, 1, &deny, 0, nullptr, 0, nullptr, &restricted));
    source.reset(restricted);
  }
  HANDLE identification = nullptr;
  EXPECT_TRUE(DuplicateToken(source ? source.get() : process.get(), SecurityIdentification, &identification));
  return Kelmor::UniqueToken(identification);
}

std::wstring userSid() {
  HANDLE own = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own);
  const Kelmor::UniqueToken process(own);
  BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  EXPECT_TRUE(GetTokenInformation(process.get(), TokenUser, buffer, sizeof buffer, &size));
  wchar_t* text = nullptr;
  EXPECT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text));
  const Kelmor::UniqueLocalMemory<wchar_t*> owned(text);
  return text;
}

struct AccessCase {
  const char* name;
  const wchar_t* descriptor;  // SDDL; "ME" stands for this user's SID
  DWORD desired;
  bool userMay;
  bool administratorMay;
};

class UserAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(UserAccess, TheLimitedUserIsJudgedByTheEntriesThatNameIt) {
  const AccessCase& row = GetParam();
  std::wstring sddl = row.descriptor;
  for (std::size_t at; (at = sddl.find(L"ME")) != std::wstring::npos;) sddl.replace(at, 2, userSid());
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                   nullptr));
  const Kelmor::UniqueLocalMemory<PSECURITY_DESCRIPTOR> owned(descriptor);
  const Kelmor::UniqueToken user = tokenOfThisUser(true);
  const Kelmor::UniqueToken administrator = tokenOfThisUser(false);
  EXPECT_EQ(Kelmor::TokenMay(user.get(), Kelmor::kMediumIntegrity, descriptor, row.desired), row.userMay);
  EXPECT_EQ(Kelmor::TokenMay(administrator.get(), Kelmor::kHighIntegrity, descriptor, row.desired),
            row.administratorMay);
  // No limited token: the process has the user's own rights already.
  EXPECT_TRUE(Kelmor::TokenMay(nullptr, Kelmor::kMediumIntegrity, descriptor, row.desired));
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, UserAccess,
    ::testing::Values(
        AccessCase{"AFolderOnlyAdministratorsMayWriteIn", L"O:BAG:BAD:(A;;FA;;;BA)(A;;FR;;;ME)", FILE_ADD_FILE,
                   false, true},
        AccessCase{"AFileOnlyAdministratorsMayWrite", L"O:BAG:BAD:(A;;FA;;;BA)(A;;FR;;;ME)", FILE_WRITE_DATA,
                   false, true},
        AccessCase{"ThatFileTheUserMayRead", L"O:BAG:BAD:(A;;FA;;;BA)(A;;FR;;;ME)", FILE_READ_DATA, true, true},
        AccessCase{"AFileOnlyAdministratorsMayRead", L"O:BAG:BAD:(A;;FA;;;BA)", FILE_READ_DATA, false, true},
        AccessCase{"AnEntryDenyingTheUserWriting", L"O:MEG:BAD:(D;;FW;;;ME)(A;;FA;;;ME)(A;;FA;;;BA)",
                   FILE_WRITE_DATA, false, false},
        AccessCase{"TheUsersOwnFolder", L"O:MEG:BAD:(A;OICI;FA;;;ME)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
                   FILE_ADD_FILE | FILE_DELETE_CHILD, true, true},
        AccessCase{"TheUsersOwnFile", L"O:MEG:BAD:(A;;FA;;;ME)", FILE_WRITE_DATA | DELETE, true, true},
        // A label above the user's level keeps writing from the user, whatever
        // the entries grant; reading stays.
        AccessCase{"AFileLabelledHighWithNoWriteUp", L"O:MEG:BAD:(A;;FA;;;ME)(A;;FA;;;BA)S:(ML;;NW;;;HI)",
                   FILE_WRITE_DATA, false, true},
        AccessCase{"AFolderLabelledHighWithNoWriteUpKeepsItsNamesFromRemoval",
                   L"O:MEG:BAD:(A;;FA;;;ME)(A;;FA;;;BA)S:(ML;;NW;;;HI)", FILE_DELETE_CHILD, false, true},
        AccessCase{"AFolderLabelledHighWithNoWriteUp", L"O:MEG:BAD:(A;;FA;;;ME)(A;;FA;;;BA)S:(ML;;NW;;;HI)",
                   FILE_ADD_FILE, false, true},
        AccessCase{"ThatFileTheUserMayStillRead", L"O:MEG:BAD:(A;;FA;;;ME)(A;;FA;;;BA)S:(ML;;NW;;;HI)",
                   FILE_READ_DATA, true, true},
        AccessCase{"AFileLabelledMediumTheUserMayWrite", L"O:MEG:BAD:(A;;FA;;;ME)S:(ML;;NW;;;S-1-16-8192)",
                   FILE_WRITE_DATA, true, true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
