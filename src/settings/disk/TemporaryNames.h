#pragma once
// The names the save gives its own temporary files, and the one way a new
// file of the layer's is made whole under such a name first.
#include "settings/disk/FileSystem.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace settings {

// How many temporary names a save tries before it gives up: another file
// standing under a name drawn at random is rare, sixteen in a row is not
// chance.
inline constexpr int kTemporaryNameAttempts = 16;

// "<name>.<8 hex digits>.tmp": the only names the layer's users give their
// temporary files and the copies a save keeps for the user; a leftover of a
// killed process is known by it.
std::u16string temporaryNameFor(FileSystem& files, const std::u16string& name);
bool isTemporaryNameFor(std::u16string_view candidate, std::u16string_view name);

// A new temporary file for name in the folder, under the first free one of
// kTemporaryNameAttempts names drawn: the one place a save tries names,
// each file it makes counted once.
Outcome<std::unique_ptr<TemporaryFile>> createTemporaryFor(FileSystem& files, Folder& folder,
                                                          const std::u16string& name, std::uint32_t attributes);

// Makes a file of that name that did not exist, holding the parts one after
// the other on disk: written whole under a temporary name first, so that
// the name only ever holds the whole file. Fails as takeName does, and
// nothing of the file stays then.
Outcome<> writeNewFile(FileSystem& files, Folder& folder, const std::u16string& name,
                       std::initializer_list<std::string_view> parts);

}  // namespace settings
