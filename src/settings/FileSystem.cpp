#include "settings/FileSystem.h"

namespace settings {

Outcome<> writeNewFile(FileSystem& files, const std::u16string& path, std::string_view bytes) {
  Outcome<std::unique_ptr<OpenFile>> file = files.createNew(path);
  if (!file) return file.error();
  Outcome<> written = (*file)->writeAt(0, bytes);
  if (written) written = (*file)->flush();
  if (written) written = (*file)->close();
  if (!written) {
    // Closed first: Windows removes no file that is still open.
    file->reset();
    files.removeQuietly(path);
  }
  return written;
}

}  // namespace settings
