#include "settings/FileSystem.h"

namespace settings {

void saveAtomically(FileSystem& files, const std::u16string& path, std::string_view bytes) {
  const std::u16string temporary = path + u".tmp";
  try {
    std::unique_ptr<WritableFile> file = files.create(temporary);
    file->write(bytes);
    file->flushAndClose();
    files.replace(temporary, path);
  } catch (...) {
    files.removeQuietly(temporary);
    throw;
  }
}

}  // namespace settings
