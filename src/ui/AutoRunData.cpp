#include "ui/AutoRunData.h"

namespace ui {
namespace {

constexpr char16_t kSettingsFileName[] = u"Tolvane.ini";
constexpr char16_t kSection[] = u"Auto";
constexpr char16_t kKindKey[] = u"Type";
constexpr char16_t kDescriptionKey[] = u"Description";

}  // namespace

std::u16string SettingsPathIn(std::u16string_view dataFolder) {
  return std::u16string(dataFolder) + kSettingsFileName;
}

settings::Outcome<AutoRunFile> AutoRunFile::Open(std::u16string path, settings::FileSystem& files) {
  settings::Outcome<settings::SettingsFile> file = settings::SettingsFile::open(std::move(path), files);
  if (!file) return file.error();
  return AutoRunFile(std::move(*file));
}

restore::RestorePointKind AutoRunFile::ReadKind(restore::RestorePointKind current) const {
  return file_.readInteger(kSection, kKindKey, current);
}

std::u16string AutoRunFile::ReadDescription(std::u16string_view current) const {
  return file_.readString(kSection, kDescriptionKey, current);
}

void AutoRunFile::WriteKind(restore::RestorePointKind kind) {
  file_.writeInteger(kSection, kKindKey, kind);
}

void AutoRunFile::WriteDescription(std::u16string_view description) {
  file_.writeString(kSection, kDescriptionKey, description);
}

settings::Outcome<> AutoRunFile::WriteBack() { return file_.writeBack(); }

settings::Outcome<> SaveAutoRunData(const std::u16string& path, restore::RestorePointKind kind,
                                    std::u16string_view description, settings::FileSystem& files) {
  settings::Outcome<AutoRunFile> file = AutoRunFile::Open(path, files);
  if (!file) return file.error();
  file->WriteKind(kind);
  file->WriteDescription(description);
  return file->WriteBack();
}

}  // namespace ui
