#pragma once
// The main window's control ids; the end-to-end driver finds controls by
// them too. Ids 1 and 2 belong to the dialog manager (Enter and Escape).
namespace ui {

enum ControlId : int {
  kIdPanelMain = 100,
  kIdPanelSub,
  kIdEdit,
  kIdComboBox,
  kIdButtonExecute,
  kIdButtonClose,
  kIdButtonSave,
  kIdAnimate,
};

inline constexpr wchar_t kMainWindowClass[] = L"TMainForm";

}  // namespace ui
