#pragma once
// The one error the settings file raises: the file could not be read or
// written. Its message names the full path and gives the system's own text
// for the cause, ready to be shown to the user. It travels as a value
// (Outcome.h), never thrown.
#include <string>

namespace settings {

class SettingsError {
 public:
  // Why a file operation was refused, where the save acts on it.
  enum class Refusal {
    Other,
    Busy,       // someone else has the file open: trying again may pass
    NameTaken,  // a file of that name exists already
  };

  explicit SettingsError(std::u16string message, std::u16string cause = {},
                         Refusal refusal = Refusal::Other);
  const std::u16string& message() const noexcept { return message_; }
  // The system's text for the cause alone.
  const std::u16string& cause() const noexcept { return cause_; }
  bool busy() const noexcept { return refusal_ == Refusal::Busy; }
  bool nameTaken() const noexcept { return refusal_ == Refusal::NameTaken; }
  Refusal refusal() const noexcept { return refusal_; }

 private:
  std::u16string message_;
  std::u16string cause_;
  Refusal refusal_;
};

// The errors of the file layers, worded alike on every platform.
SettingsError cannotOpen(const std::u16string& path, const std::u16string& cause,
                         SettingsError::Refusal refusal = SettingsError::Refusal::Other);
SettingsError cannotCreate(const std::u16string& path, const std::u16string& cause,
                           SettingsError::Refusal refusal = SettingsError::Refusal::Other);
SettingsError cannotWrite(const std::u16string& path, const std::u16string& cause,
                          SettingsError::Refusal refusal = SettingsError::Refusal::Other);
// An error of a step worded again for the file the user knows, at path:
// its cause and its refusal stay (the one re-wording; PASS_ON_FAILURE_AS).
SettingsError cannotOpen(const std::u16string& path, const SettingsError& error);
SettingsError cannotWrite(const std::u16string& path, const SettingsError& error);
// A change in place that failed after it had begun, for error: the old text
// written back (or not), the new one kept in the file at copy (empty:
// nowhere).
SettingsError cannotWriteInPlace(const std::u16string& path, const SettingsError& error, bool oldTextBack,
                                 const std::u16string& copy);
// A change in place of the file at path that cannot begin, because
// something not the program's stands under the name of its record, at
// inTheWay: the file or folder is named, and left as it is.
SettingsError recordNameTaken(const std::u16string& path, const std::u16string& inTheWay);
// The cause where a folder on another computer cannot be reached as the
// user (the program never reaches it as the administrator).
std::u16string notReachableAsTheUser(const std::u16string& folder);
// The cause where the system has no words for an error code.
std::u16string unnamedCause(unsigned long code);
// The system's own words for its error code (Windows' code, or errno).
std::u16string systemCause(unsigned long code);

}  // namespace settings
