#pragma once
// Whether a path may lead to another computer, told from its spelling
// alone, before anything is opened by it. Only a path on a drive letter
// ("C:\...", "\\?\C:\...", "\??\C:\...") is taken for this computer's
// (where the drive itself is a network drive, the platform's layer says so);
// every other spelling may reach a share: "\\server\share", this
// computer's own "\\localhost\C$" or "\\[::1]\...", "\\?\UNC\...",
// "\\?\GLOBALROOT\Device\Mup\...", a WebDAV folder "\\host@8080\...",
// forward slashes for any backslash, and whatever the program does not know.
#include <string_view>

namespace Kelmor {

bool mayBeOnAnotherComputer(std::u16string_view path);

// Whether a name (one component of a path) would reach something other
// than a file of that name: a colon makes it a stream of another file.
bool isStreamName(std::u16string_view name);

}  // namespace Kelmor
