#include "settings/FileSystem.h"
#include "settings/SettingsError.h"

namespace settings {

void saveAtomically(FileSystem& files, const std::u16string& path, std::string_view bytes) {
  const std::u16string temporary = path + u".tmp";
  try {
    std::unique_ptr<WritableFile> file = files.create(temporary);
    file->write(bytes);
    file->flushAndClose();
    files.replace(temporary, path);
  } catch (const SettingsError& error) {
    files.removeQuietly(temporary);
    // The user knows the settings file, not the temporary one beside it.
    throw cannotWrite(path, error.cause());
  } catch (...) {
    files.removeQuietly(temporary);
    throw;
  }
}

}  // namespace settings
