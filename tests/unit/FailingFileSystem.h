#pragma once
// A file system for the save's tests: it passes every call through to the
// platform's, but fails the chosen step the first time it comes (or every
// time), as the real layers fail: the error names the file the step worked
// on. Or, in a child process, it ends the process there, as a kill would (a
// write first half done).
#include "settings/disk/FileSystem.h"
#include "settings/disk/SettingsError.h"
#include "TestText.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

namespace testing_support {

class FailingFileSystem final : public settings::FileSystem {
 public:
  enum class Step {
    FindTarget,
    CreateTemporary,
    WriteTemporary,
    FlushTemporary,
    Replace,
    Reread,
    OpenInPlace,
    ReadInPlace,
    CreateRecord,
    WriteRecord,
    FlushRecord,
    NameRecord,
    Lengthen,
    Overwrite,
    SetLength,
    FlushInPlace,
    RemoveRecord,
    None,
  };
  enum class Then { Fail, Kill };
  static constexpr int kKilled = 77;

  explicit FailingFileSystem(Step failAt = Step::None, bool everyTime = false, Then then = Then::Fail,
                             settings::FileSystem& real = settings::platformFileSystem())
      : failAt_(failAt), everyTime_(everyTime), then_(then), real_(real) {}

  // Replacing and opening in place are refused as busy this many times first.
  int busyRefusals = 0;
  // Reading the settings file is refused as busy this many times first.
  int busyReads = 0;
  // Just before the first temporary file is made, a file of the user's
  // appears under its name.
  bool userTakesFirstName = false;
  std::u16string takenName;
  // Every name a copy kept for the user is first made under is the user's
  // already; how many such names were tried.
  bool userTakesEveryCopyName = false;
  int copyNamesTried = 0;
  // Just before the save first looks whether the file is still what it
  // read, another program writes this to the file's end.
  std::string anotherProgramAppends;
  std::vector<std::chrono::milliseconds> pauses;

  settings::Outcome<std::optional<settings::ReadPlace>> findToRead(const std::u16string& path) override {
    auto place = real_.findToRead(path);
    if (!place.has_value() || !place->has_value()) return place;
    (*place)->folder = std::make_unique<FailingFolder>(std::move((*place)->folder), *this);
    return place;
  }
  settings::Outcome<settings::SaveTarget> findSaveTarget(const std::u16string& path) override {
    readsOfTheFile_ = 1;  // what the save was given counts as the first read
    if (auto error = failure(Step::FindTarget, path)) return *error;
    auto target = real_.findSaveTarget(path);
    if (!target) return target;
    target->folder = std::make_unique<FailingFolder>(std::move(target->folder), *this);
    return target;
  }
  void pause(std::chrono::milliseconds time) noexcept override { pauses.push_back(time); }
  // Steps take no time here: the patience is its pauses alone.
  std::chrono::milliseconds now() noexcept override { return {}; }
  std::uint32_t varyingNumber() noexcept override { return real_.varyingNumber(); }

 private:
  enum class Kind { Temporary, InPlace, Record, Copy };
  using Outcome = settings::Outcome<>;

  static bool isRecord(const std::u16string& name) { return name.find(u".tolvane-change") != std::u16string::npos; }

  // The settings file changed in place, a temporary file, the record or the
  // copy kept for the user: each its own steps (the copy none). As a
  // temporary file it also takes its name.
  template <class Base>
  class FailingFile final : public Base {
   public:
    FailingFile(std::unique_ptr<Base> file, std::u16string name, Kind kind, FailingFileSystem& owner)
        : file_(std::move(file)), name_(std::move(name)), kind_(kind), owner_(owner) {}
    settings::Outcome<std::string> readAll() override {
      if (kind_ == Kind::InPlace) {
        if (auto error = owner_.failure(Step::ReadInPlace, name_)) return *error;
      }
      return file_->readAll();
    }
    Outcome writeAt(std::uint64_t offset, std::string_view bytes) override {
      const Step step = kind_ == Kind::Temporary ? Step::WriteTemporary
                        : kind_ == Kind::Record  ? Step::WriteRecord
                        : kind_ == Kind::Copy    ? Step::None
                        : offset == 0            ? Step::Overwrite
                                                 : Step::Lengthen;
      // Half the bytes reach the disk before the failure, as with a full disk.
      if (owner_.failsAt(step)) file_->writeAt(offset, bytes.substr(0, bytes.size() / 2)).ignore();
      if (auto error = owner_.failure(step, name_)) return *error;
      return file_->writeAt(offset, bytes);
    }
    Outcome setLength(std::uint64_t length) override {
      if (kind_ == Kind::InPlace) {
        if (auto error = owner_.failure(Step::SetLength, name_)) return *error;
      }
      return file_->setLength(length);
    }
    Outcome flush() override {
      const Step step = kind_ == Kind::Temporary ? Step::FlushTemporary
                        : kind_ == Kind::Record  ? Step::FlushRecord
                        : kind_ == Kind::InPlace ? Step::FlushInPlace
                                                 : Step::None;
      if (auto error = owner_.failure(step, name_)) return *error;
      return file_->flush();
    }
    settings::Outcome<settings::FileStamp> stamp() override { return file_->stamp(); }
    settings::Outcome<settings::Placed> replace(const std::u16string& name,
                                                const std::optional<settings::FileStamp>& replaced) {
      if (auto error = owner_.busyRefusal(name)) return *error;
      if (auto error = owner_.failure(Step::Replace, name_)) return *error;
      return file_->replace(name, replaced);
    }
    Outcome takeName(const std::u16string& name) {
      if (kind_ == Kind::Record) {
        if (auto error = owner_.failure(Step::NameRecord, name_)) return *error;
      }
      return file_->takeName(name);
    }

   private:
    std::unique_ptr<Base> file_;
    std::u16string name_;
    Kind kind_;
    FailingFileSystem& owner_;
  };

  class FailingFolder final : public settings::Folder {
   public:
    FailingFolder(std::unique_ptr<settings::Folder> folder, FailingFileSystem& owner)
        : folder_(std::move(folder)), owner_(owner) {}

    std::u16string pathOf(const std::u16string& name) const override { return folder_->pathOf(name); }
    settings::Outcome<std::optional<settings::FileContents>> read(const std::u16string& name) override {
      if (owner_.busyReads > 0) {
        --owner_.busyReads;
        return settings::SettingsError(u"busy " + name, u"the injected cause", settings::SettingsError::Refusal::Busy);
      }
      if (owner_.readsOfTheFile_++ > 0) {
        if (auto error = owner_.failure(Step::Reread, name)) return *error;
      }
      return folder_->read(name);
    }
    settings::Outcome<std::optional<settings::FileStamp>> stamp(const std::u16string& name) override {
      if (!owner_.anotherProgramAppends.empty()) {
        const std::filesystem::path file(folder_->pathOf(name));
        writeBytes(file, readBytes(file) + owner_.anotherProgramAppends);
        owner_.anotherProgramAppends.clear();
      }
      return folder_->stamp(name);
    }
    settings::Outcome<std::unique_ptr<settings::OpenFile>> openInPlace(const std::u16string& name) override {
      if (auto error = owner_.busyRefusal(name)) return *error;
      if (auto error = owner_.failure(Step::OpenInPlace, name)) return *error;
      auto file = folder_->openInPlace(name);
      PASS_ON_FAILURE(file);
      inPlace_ = true;
      return std::unique_ptr<settings::OpenFile>(
          std::make_unique<FailingFile<settings::OpenFile>>(std::move(*file), name, Kind::InPlace, owner_));
    }
    settings::Outcome<std::unique_ptr<settings::TemporaryFile>> createTemporary(const std::u16string& name,
                                                                                std::uint32_t attributes) override {
      const Kind kind = isRecord(name) ? Kind::Record : inPlace_ ? Kind::Copy : Kind::Temporary;
      if (auto error = owner_.failure(kind == Kind::Record ? Step::CreateRecord : kind == Kind::Temporary
                                                                                     ? Step::CreateTemporary
                                                                                     : Step::None,
                                      name)) {
        return *error;
      }
      if (kind == Kind::Copy) {
        ++owner_.copyNamesTried;
        if (owner_.userTakesEveryCopyName) writeBytes(std::filesystem::path(folder_->pathOf(name)), "the user's");
      }
      if (owner_.userTakesFirstName && owner_.takenName.empty()) {
        owner_.takenName = folder_->pathOf(name);
        writeBytes(std::filesystem::path(owner_.takenName), "the user's");
      }
      auto file = folder_->createTemporary(name, attributes);
      PASS_ON_FAILURE(file);
      return std::unique_ptr<settings::TemporaryFile>(
          std::make_unique<FailingFile<settings::TemporaryFile>>(std::move(*file), name, kind, owner_));
    }
    settings::Outcome<std::optional<std::string>> readOwn(const std::u16string& name, std::uint64_t limit) override {
      return folder_->readOwn(name, limit);
    }
    Outcome removeOwn(const std::u16string& name) override {
      if (isRecord(name)) {
        if (auto error = owner_.failure(Step::RemoveRecord, name)) return *error;
      }
      return folder_->removeOwn(name);
    }
    std::vector<std::u16string> namesBeginningWith(std::u16string_view start) override {
      return folder_->namesBeginningWith(start);
    }

   private:
    std::unique_ptr<settings::Folder> folder_;
    FailingFileSystem& owner_;
    bool inPlace_ = false;
  };

  bool failsAt(Step step) const { return step != Step::None && step == failAt_ && (everyTime_ || !failed_); }
  std::optional<settings::SettingsError> failure(Step step, const std::u16string& name) {
    if (!failsAt(step)) return std::nullopt;
    if (then_ == Then::Kill) std::_Exit(kKilled);
    failed_ = true;
    return settings::SettingsError(u"failed at " + name, u"the injected cause");
  }
  std::optional<settings::SettingsError> busyRefusal(const std::u16string& name) {
    if (busyRefusals == 0) return std::nullopt;
    --busyRefusals;
    return settings::SettingsError(u"busy " + name, u"the injected cause", settings::SettingsError::Refusal::Busy);
  }

  Step failAt_;
  bool everyTime_;
  Then then_;
  settings::FileSystem& real_;
  bool failed_ = false;
  int readsOfTheFile_ = 0;
};

}  // namespace testing_support
