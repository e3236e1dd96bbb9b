#pragma once
#include "Driver.h"

#include <gtest/gtest.h>

namespace e2e {

inline constexpr wchar_t kBusyCaption[] = L"Tolvane - 復元ポイントを作成中\u2026";

// A settings file as a UTF-16 editor saves it: little-endian, with its mark.
inline std::string Utf16LeWithMark(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A file that another program holds open: a scanner, an indexer or a sync
// client shares everything; a plainer reader lets others only read.
inline Kelmor::UniqueFile OpenAsReader(const std::wstring& path, DWORD share) {
  return Kelmor::UniqueFile(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A writer that lets nobody else in while it holds the file: a sync client
// writing it at logon, say.
inline Kelmor::UniqueFile OpenAsSoleWriter(const std::wstring& path) {
  return Kelmor::UniqueFile(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Every test starts from a user who never ran the program.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveTree(RoamingFolder() + L"\\Kelmor Project"); }

  // A settings file as a user's editor might have left it.
  static void PutSettings(const std::string& bytes) {
    CreateDirectoryW((RoamingFolder() + L"\\Kelmor Project").c_str(), nullptr);
    CreateDirectoryW(DataFolder().c_str(), nullptr);
    WriteFileBytes(SettingsFile(), bytes);
  }

  // The save has made its new file and waits to put it in place: its
  // temporary file stands beside the settings file.
  static bool SaveWaitsToReplace() { return FolderEntries(DataFolder()).size() > 1; }

  // An unattended run that must end by itself with 0; what it asked for.
  static std::vector<Request> UnattendedRequests(DWORD timeoutMs = 10000) {
    Program program(L"/A");
    EXPECT_EQ(program.WaitForExit(timeoutMs), 0);
    return program.Requests();
  }

  // Started with the service held: true once the window shows the busy
  // presentation of its request.
  static bool WaitUntilBusy(Program& program, DWORD timeoutMs = 10000) {
    return WaitUntil([&] { return program.WaitForWindow(200) && program.Caption() == kBusyCaption; },
                     timeoutMs);
  }

  // One request made from the window as it stands: the box says it was
  // made, and the window is closed with 終了.
  static void MakeOnePointAndClose(Program& program) {
    program.Click(ui::kIdButtonExecute);
    const Box box = program.WaitForBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box.text, L"作成しました。");
    Program::Answer(box);
    ASSERT_TRUE(WaitUntil([&] { return !program.BoxOpen(); }));
    EXPECT_EQ(program.Requests().size(), 1u);
    CloseWithExitButton(program);
  }

  // Closes the window with 終了 and expects an orderly end.
  static void CloseWithExitButton(Program& program) {
    program.Click(ui::kIdButtonClose);
    EXPECT_EQ(program.WaitForExit(), 0);
  }
};

// Moves the system folder's srclient.dll aside for as long as it lives, and
// puts it back on every path, so a failed assertion cannot fail the tests
// after it.
class ServiceLibraryAside {
 public:
  ServiceLibraryAside() {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    library_ = std::wstring(system) + L"\\srclient.dll";
    aside_ = library_ + L".aside";
    moved_ = MoveFileExW(library_.c_str(), aside_.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  }
  ~ServiceLibraryAside() {
    if (moved_) MoveFileExW(aside_.c_str(), library_.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  ServiceLibraryAside(const ServiceLibraryAside&) = delete;
  ServiceLibraryAside& operator=(const ServiceLibraryAside&) = delete;

  bool Moved() const { return moved_; }

 private:
  std::wstring library_;
  std::wstring aside_;
  bool moved_ = false;
};

}  // namespace e2e
