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

settings::Outcome<AutoRunFile> AutoRunFile::open(std::u16string path, settings::FileSystem& files) {
  settings::Outcome<settings::SettingsFile> file = settings::SettingsFile::open(std::move(path), files);
  PASS_ON_FAILURE(file);
  return AutoRunFile(std::move(*file));
}

restore::RestorePointKind AutoRunFile::readKind(restore::RestorePointKind current) const {
  return file_.readInteger(kSection, kKindKey, current);
}

std::u16string AutoRunFile::readDescription(std::u16string_view current) const {
  return file_.readString(kSection, kDescriptionKey, current);
}

void AutoRunFile::writeKind(restore::RestorePointKind kind) {
  file_.writeInteger(kSection, kKindKey, kind);
}

void AutoRunFile::writeDescription(std::u16string_view description) {
  file_.writeString(kSection, kDescriptionKey, description);
}

settings::Outcome<> AutoRunFile::writeBack() { return file_.writeBack(); }

settings::Outcome<> SaveAutoRunData(const std::u16string& path, restore::RestorePointKind kind,
                                    std::u16string_view description, settings::FileSystem& files) {
  settings::Outcome<AutoRunFile> file = AutoRunFile::open(path, files);
  PASS_ON_FAILURE(file);
  file->writeKind(kind);
  file->writeDescription(description);
  return file->writeBack();
}

}  // namespace ui
