/*
 * Rewrites a file that has other names where it stands, so that they all see the new text; any
 * other file is replaced by a finished temporary one.
 */
#include "settings/FileSystem.h"
#include "settings/SettingsError.h"

namespace settings {

namespace {

void writeWhole(std::unique_ptr<WritableFile> file, std::string_view bytes) {
  file->write(bytes);
  file->flushAndClose();
}

}  // namespace

void saveAtomically(FileSystem& files, const std::u16string& path, std::string_view bytes) {
  const SaveTarget target = files.saveTarget(path);
  if (target.hasOtherNames) {
    try {
      writeWhole(files.rewrite(target.path), bytes);
    } catch (const SettingsError& error) {
      throw cannotWrite(path, error.cause());
    }
    return;
  }
  const std::u16string temporary = target.path + u".tmp";
  try {
    writeWhole(files.create(temporary), bytes);
    // Comes after the flush and close, so a failed write never reaches the target.
    files.replace(temporary, target.path);
  } catch (const SettingsError& error) {
    files.removeQuietly(temporary);
    // The user knows the settings file, not the temporary one beside it.
    throw cannotWrite(path, error.cause());
  } catch (...) {
    // Other exceptions pass on unchanged, but the temporary file still goes.
    files.removeQuietly(temporary);
    throw;
  }
}

}  // namespace settings
