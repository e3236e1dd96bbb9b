#include "settings/FileSystem.h"

namespace settings {

void writeNewFile(FileSystem& files, const std::u16string& path, std::string_view bytes) {
  std::unique_ptr<OpenFile> file = files.createNew(path);
  try {
    file->writeAt(0, bytes);
    file->flush();
    file->close();
  } catch (...) {
    // Closed first: Windows removes no file that is still open.
    file.reset();
    files.removeQuietly(path);
    throw;
  }
}

}  // namespace settings
