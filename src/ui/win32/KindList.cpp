#include "ui/win32/KindList.h"

#include "support/win32/SystemFunctions.h"

#include <commctrl.h>

#include <memory>
#include <string>

namespace ui {
namespace {

constexpr UINT_PTR kSubclassId = 1;
constexpr DWORD kTypeAheadResetMs = 500;

struct TypeAhead {
  std::wstring typed;
  DWORD lastKeyTick = 0;
};

void NotifyChange(HWND comboBox) {
  SendMessageW(GetParent(comboBox), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(comboBox), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(comboBox));
}

void TypeCharacter(HWND comboBox, TypeAhead& state, wchar_t character) {
  const DWORD now = GetTickCount();
  if (now - state.lastKeyTick > kTypeAheadResetMs) state.typed.clear();
  state.lastKeyTick = now;
  state.typed += character;
  const LRESULT found = SendMessageW(comboBox, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(state.typed.c_str()));
  if (found == CB_ERR) return;
  if (found != SendMessageW(comboBox, CB_GETCURSEL, 0, 0)) {
    SendMessageW(comboBox, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    NotifyChange(comboBox);
  }
}

LRESULT CALLBACK KindListProcedure(HWND comboBox, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR, DWORD_PTR data) noexcept {
  auto& state = *reinterpret_cast<TypeAhead*>(data);
  switch (message) {
    case WM_CHAR: {
      const auto character = static_cast<wchar_t>(wParam);
      if (character == L'\b') {
        state.typed.clear();
        NotifyChange(comboBox);
        return 0;
      }
      if (character >= L' ') {
        TypeCharacter(comboBox, state, character);
        return 0;
      }
      break;
    }
    case WM_NCDESTROY: {
      Kelmor::System().removeWindowSubclass(comboBox, KindListProcedure, kSubclassId);
      const auto owned = std::unique_ptr<TypeAhead>(&state);
      return Kelmor::System().defSubclassProc(comboBox, message, wParam, lParam);
    }
    default:
      break;
  }
  return Kelmor::System().defSubclassProc(comboBox, message, wParam, lParam);
}

}  // namespace

void AttachKindListKeys(HWND comboBox) {
  // The procedure above uses the other two: all three come from one library.
  const Kelmor::SystemFunctions& system = Kelmor::System();
  if (system.setWindowSubclass == nullptr || system.removeWindowSubclass == nullptr ||
      system.defSubclassProc == nullptr) {
    return;
  }
  auto state = std::make_unique<TypeAhead>();
  if (system.setWindowSubclass(comboBox, KindListProcedure, kSubclassId,
                        reinterpret_cast<DWORD_PTR>(state.get()))) {
    state.release();  // owned by the subclass until WM_NCDESTROY
  }
}

}  // namespace ui
