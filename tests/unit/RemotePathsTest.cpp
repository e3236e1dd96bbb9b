// Which spellings of a path may reach another computer: every one but a
// drive letter's, whatever form it takes.
#include "support/RemotePaths.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace {

// Each path is judged by its spelling alone, so none of these files or servers has to exist.
TEST(RemotePaths, EverySpellingButADriveLettersMayReachAnotherComputer) {
  // A path counts as remote unless it proves local. C:relative has a drive letter but no separator
  // after the colon, so it belongs here, as do the empty path and those with no drive at all.
  const std::u16string remote[] = {
      u"\\\\server\\share\\Kelmor Project\\Tol\\Tolvane.ini",
      u"\\\\localhost\\C$\\Users\\u\\x\\Tolvane.ini",
      u"\\\\127.0.0.1\\ADMIN$\\x\\Tolvane.ini",
      u"\\\\[::1]\\C$\\x\\Tolvane.ini",
      u"\\\\THISPC\\C$\\x",
      u"\\\\?\\UNC\\localhost\\C$\\x",
      u"\\\\?\\unc\\server\\share\\x",
      u"\\\\.\\UNC\\server\\share\\x",
      u"\\??\\UNC\\server\\share\\x",
      u"\\\\?\\GLOBALROOT\\Device\\Mup\\localhost\\C$\\x",
      u"\\\\.\\GLOBALROOT\\Device\\Mup\\server\\share",
      u"\\Device\\Mup\\server\\share\\x",
      u"\\\\localhost@8080\\DavWWWRoot\\x",
      u"\\\\server@SSL\\DavWWWRoot\\x",
      u"//localhost/C$/x",
      u"\\/server\\share\\x",
      u"\\\\?\\Volume{12345678-1234-1234-1234-123456789012}\\x",
      u"Kelmor Project\\Tol\\Tolvane.ini",
      u"\\Users\\u\\x",
      u"C:relative\\x",
      u"",
  };
  const std::u16string local[] = {
      u"C:\\Users\\u\\AppData\\Roaming\\Kelmor Project\\Tol\\Tolvane.ini",
      u"d:/synced/Tolvane.ini",
      u"\\\\?\\C:\\Users\\u\\AppData\\Roaming\\Kelmor Project\\Tol\\Tolvane.ini",
      u"\\\\.\\C:\\x",
      u"\\??\\Z:\\x",
  };
  using Paths = std::span<const std::u16string>;
  // Spans let two arrays of different lengths share one loop.
  for (const auto& [paths, onAnother] : {std::pair{Paths(remote), true}, std::pair{Paths(local), false}}) {
    for (const std::u16string& path : paths) {
      // The failure text narrows each UTF-16 unit to one char, which keeps these paths readable
      // because they are all ASCII.
      EXPECT_EQ(Kelmor::mayBeOnAnotherComputer(path), onAnother) << std::string(path.begin(), path.end());
    }
  }
}

TEST(RemotePaths, ANameWithAColonIsAStream) {
  EXPECT_TRUE(Kelmor::isStreamName(u"x.dat:s"));
  EXPECT_TRUE(Kelmor::isStreamName(u"Tolvane.ini:$DATA"));
  EXPECT_FALSE(Kelmor::isStreamName(u"Tolvane.ini"));
}

}  // namespace
