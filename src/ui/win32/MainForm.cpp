#include "ui/win32/MainForm.h"

#include "resources/ResourceIds.h"
#include "support/win32/PlatformGaps.h"
#include "support/win32/StepDeadline.h"
#include "support/win32/SystemFunctions.h"
#include "ui/win32/Application.h"
#include "ui/win32/ControlIds.h"
#include "ui/win32/Fonts.h"
#include "ui/win32/KindList.h"
#include "ui/Layout.h"
#include "ui/win32/Panel.h"
#include "ui/win32/Texts.h"
#include "ui/win32/WindowMessages.h"

#include <commctrl.h>

namespace ui {
namespace {

constexpr int kDesignFontPixels = 11;   // "Tahoma", 8 points at 96 DPI
constexpr int kControlFontPoints = 11;
constexpr int kDropDownDesignHeight = 120;
// Buttons report focus changes, so the focused one can take the default look.
constexpr DWORD kButtonStyle = BS_PUSHBUTTON | BS_NOTIFY;
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

// Moving a control costs the system real work (a drop-down list measures
// itself again): one that stands at its place already is left there. A
// drop-down list shows only its closed height; the box's is its list's.
void Place(HWND control, const Bounds& box, bool dropDown = false) {
  RECT now{};
  GetWindowRect(control, &now);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&now), 2);
  const Bounds there{now.left, now.top, now.right - now.left, dropDown ? box.height : now.bottom - now.top};
  if (there == box) return;
  SetWindowPos(control, nullptr, box.left, box.top, box.width, box.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetFont(HWND control, const Kelmor::UniqueFont& font) {
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
}

// Made at its place, so that the first layout has nothing to move.
HWND CreateChild(const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD exStyle,
                 HWND parent, int id, HINSTANCE instance, const Bounds& box) {
  return CreateWindowExW(exStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, box.left, box.top,
                         box.width, box.height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         instance, nullptr);
}

// A label only a screen reader finds: never shown, no tab stop, no id.
void CreateHiddenLabel(const wchar_t* text, HWND parent, HINSTANCE instance) {
  CreateWindowExW(0, WC_STATICW, text, WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(-1)), instance, nullptr);
}

HICON ProgramIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                       GetSystemMetrics(widthMetric),
                                       GetSystemMetrics(heightMetric), LR_SHARED));
}

// The drop-down list's box: the closed list's, and the open list below it.
Bounds DropDownBox(const MainLayout& layout, int dpi) {
  Bounds box = layout.comboBox;
  box.height += ScaleForDpi(kDropDownDesignHeight, dpi);
  return box;
}

bool IsOneOfTheButtons(int id) {
  return id == kIdButtonExecute || id == kIdButtonSave || id == kIdButtonClose;
}

RECT WindowRectForClient(int width, int height, int dpi) {
  RECT rect{0, 0, width, height};
  const auto adjustForDpi = Kelmor::System().adjustWindowRectExForDpi;
  if (adjustForDpi == nullptr ||
      !adjustForDpi(&rect, kWindowStyle, FALSE, kWindowExStyle, static_cast<UINT>(dpi))) {
    AdjustWindowRectEx(&rect, kWindowStyle, FALSE, kWindowExStyle);
  }
  return rect;
}

// The window's frame at the dpi, centred on the primary monitor.
RECT CentredFrame(int dpi) {
  const MainLayout layout = ComputeMainLayout(dpi);
  RECT frame = WindowRectForClient(layout.clientWidth, layout.clientHeight, dpi);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& screen = monitor.rcMonitor;
  frame.left = screen.left + (screen.right - screen.left - width) / 2;
  frame.top = screen.top + (screen.bottom - screen.top - height) / 2;
  frame.right = frame.left + width;
  frame.bottom = frame.top + height;
  return frame;
}

}  // namespace

std::unique_ptr<TMainForm> TMainForm::Create(HINSTANCE instance, FormContext context) {
  RegisterPanelClass(instance);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = ProgramIcon(instance, SM_CXICON, SM_CYICON);
  windowClass.hIconSm = ProgramIcon(instance, SM_CXSMICON, SM_CYSMICON);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kMainWindowClass;
  RegisterClassExW(&windowClass);

  auto form = std::make_unique<TMainForm>(CreationKey{}, instance, std::move(context));
  // Made where it will show, at the screen's DPI, which is the window's own
  // on most systems: then the showing need not move it again.
  form->madeAtDpi_ = DpiOfWindow(nullptr);
  const RECT frame = CentredFrame(form->madeAtDpi_);
  CreateWindowExW(kWindowExStyle, kMainWindowClass, kApplicationTitle, kWindowStyle, frame.left, frame.top,
                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, form.get());
  if (form->window_ == nullptr) return nullptr;
  form->CreateControls();
  form->FormCreate(form->window_);
  return form;
}

TMainForm::TMainForm(CreationKey, HINSTANCE instance, FormContext context)
    : instance_(instance), context_(std::move(context)), ShellResources(instance), dpi_(kDesignDpi) {}

TMainForm::~TMainForm() {
  if (window_ != nullptr) DestroyWindow(window_);
}

void TMainForm::CreateControls() {
  // Fixed border, system menu and close button only: the menu offers
  // nothing the window cannot do.
  HMENU systemMenu = GetSystemMenu(window_, FALSE);
  for (UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
    DeleteMenu(systemMenu, command, MF_BYCOMMAND);
  }

  // Creation order is Tab order: PanelMain before PanelSub, and inside
  // PanelMain: ButtonExecute, Edit, ComboBox, ButtonClose, ButtonSave. The
  // hidden label before Edit and the one before ComboBox name them.
  const int dpi = DpiOfWindow(window_);
  const MainLayout layout = ComputeMainLayout(dpi);
  PanelMain = CreatePanel(window_, instance_, kIdPanelMain);
  PanelSub = CreatePanel(window_, instance_, kIdPanelSub);
  ButtonExecute = CreateChild(WC_BUTTONW, kExecuteCaption, WS_TABSTOP | kButtonStyle, 0,
                              PanelMain, kIdButtonExecute, instance_, layout.buttonExecute);
  CreateHiddenLabel(kDescriptionName, PanelMain, instance_);
  Edit = CreateChild(WC_EDITW, L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, PanelMain,
                     kIdEdit, instance_, layout.edit);
  SendMessageW(Edit, EM_LIMITTEXT, 0, 0);  // no limit of its own
  CreateHiddenLabel(kKindName, PanelMain, instance_);
  // With its list's height: the first layout then has nothing to move.
  ComboBox = CreateChild(WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0,
                         PanelMain, kIdComboBox, instance_, DropDownBox(layout, dpi));
  AttachKindListKeys(ComboBox);
  ButtonClose = CreateChild(WC_BUTTONW, kCloseCaption, WS_TABSTOP | kButtonStyle, 0, PanelMain,
                            kIdButtonClose, instance_, layout.buttonClose);
  ButtonSave = CreateChild(WC_BUTTONW, kSaveCaption, WS_TABSTOP | kButtonStyle, 0, PanelMain,
                           kIdButtonSave, instance_, layout.buttonSave);
  // Animate comes with the first busy presentation (PrepareAnimation).
  focusBeforeDeactivation_ = ButtonExecute;
}

void TMainForm::ApplyDpi(int dpi) {
  dpi_ = dpi;
  // The window and the panels keep the design height; the five controls
  // take 11 points. Both in the menu font's face.
  // The old fonts are released only once no control uses them any more.
  Kelmor::UniqueFont formFont = CreateFontOfHeight(menuFace_, ScaleForDpi(kDesignFontPixels, dpi));
  Kelmor::UniqueFont controlFont =
      CreateFontOfHeight(menuFace_, PointsToPixels(kControlFontPoints, dpi));
  for (HWND control : {window_, PanelMain, PanelSub}) SetFont(control, formFont);
  if (Animate != nullptr) SetFont(Animate, formFont);
  for (HWND control : {ComboBox, ButtonExecute, ButtonSave, ButtonClose, Edit}) {
    SetFont(control, controlFont);
  }
  formFont_ = std::move(formFont);
  controlFont_ = std::move(controlFont);

  const MainLayout layout = ComputeMainLayout(dpi);
  Place(PanelMain, layout.panel);
  Place(PanelSub, layout.panel);
  Place(Edit, layout.edit);
  Place(ComboBox, DropDownBox(layout, dpi), true);
  Place(ButtonExecute, layout.buttonExecute);
  Place(ButtonSave, layout.buttonSave);
  Place(ButtonClose, layout.buttonClose);
  if (Animate != nullptr) Place(Animate, layout.animate);
}

// Most starts never show the clip, and making the control ready brings the
// system's video support into the process: it waits for its first use.
void TMainForm::PrepareAnimation() {
  if (Animate != nullptr) return;
  // No ACS_TIMER: the control plays on a thread of its own where it can.
  Animate = CreateChild(ANIMATE_CLASSW, L"", ACS_CENTER | ACS_TRANSPARENT, 0, PanelSub,
                        kIdAnimate, instance_, ComputeMainLayout(dpi_).animate);
  SetFont(Animate, formFont_);
  Animate_OpenEx(Animate, ShellResources.ModuleHolding(kCopyFilesClip),
                 MAKEINTRESOURCEW(kCopyFilesClip));
}

void TMainForm::Show() {
  // Made where it shows unless its own DPI is another than the screen's.
  if (dpi_ != madeAtDpi_) {
    const RECT frame = CentredFrame(dpi_);
    SetWindowPos(window_, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
}

LRESULT CALLBACK TMainForm::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TMainForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TMainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->window_ = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return form->Dispatch(message, wParam, lParam);
}

LRESULT TMainForm::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_ACTIVATE:
      OnActivate(LOWORD(wParam) != WA_INACTIVE);
      return 0;
    case kMsgFirstActivation:
      FormActivate(window_);
      return 0;
    case kMsgRestoreFinished:
      OnRestoreFinished(wParam != 0);
      return 0;
    case kMsgSettingsDone:
      OnSettingsDone();
      return 0;
    case WM_TIMER:
      if (wParam == kTimerSettingsTakeLong) OnSettingsTakeLong();
      if (wParam == kTimerLeaveSettingsWork) OnSettingsWorkOutlived();
      if (wParam == kTimerWatchSettingsSteps) Kelmor::CancelLateSteps();
      return 0;
    case WM_SETCURSOR:
      if (IsScreenCursorBusy()) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DPICHANGED: {
      ApplyDpi(HIWORD(wParam));
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_QUERYENDSESSION:
      return OnQueryEndSession();
    case WM_ENDSESSION:
      OnEndSession(wParam != FALSE);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void TMainForm::OnCommand(int id, int code, HWND control) {
  // As in a dialog, the focused button is the default one while it has the
  // focus, so Enter runs it; no button is the default otherwise. The list
  // sends the same codes for other news (CBN_DROPDOWN is BN_KILLFOCUS).
  if (IsOneOfTheButtons(id) && (code == BN_SETFOCUS || code == BN_KILLFOCUS)) {
    SendMessageW(control, BM_SETSTYLE, code == BN_SETFOCUS ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    return;
  }
  if (busy_) return;
  // The start's finishing of an interrupted change holds back only a save,
  // which follows it.
  const bool finishing = settingsWorker_.Doing(SettingsWorker::Work::Finish);
  if (finishing && id == kIdButtonSave) {
    if (code == BN_CLICKED) saveAfterFinishing_ = true;
    return;
  }
  // While other work on the settings file runs, neither button starts
  // anything: the last save's values are the ones on disk when it ends,
  // and the unattended start's request follows its read.
  if (settingsBusy_ && !finishing && (id == kIdButtonExecute || id == kIdButtonSave)) return;
  switch (id) {
    case kIdButtonExecute:
      if (code == BN_CLICKED) ButtonClick(control);
      break;
    case kIdButtonSave:
      if (code == BN_CLICKED) ButtonSaveClick(control);
      break;
    case kIdButtonClose:
      if (code == BN_CLICKED) ButtonCloseClick(control);
      break;
    case kIdComboBox:
      if (code == CBN_SELCHANGE) ComboBoxChange(control);
      break;
    default:
      break;  // IDOK and IDCANCEL from Enter and Escape: there is no default button
  }
}

// The window is activated again whenever one of its boxes closes; the focus
// goes back to the control that had it, and the unattended run is tied to
// the first activation only.
void TMainForm::OnActivate(bool active) {
  if (!active) {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(window_, focus)) focusBeforeDeactivation_ = focus;
    return;
  }
  if (busy_) {
    SetFocus(window_);
  } else if (focusBeforeDeactivation_ != nullptr && IsWindowVisible(focusBeforeDeactivation_)) {
    SetFocus(focusBeforeDeactivation_);
  }
  if (!activatedBefore_) {
    activatedBefore_ = true;
    // After the activation is complete, not inside ShowWindow.
    PostMessageW(window_, kMsgFirstActivation, 0, 0);
  }
}

void TMainForm::EnterBusyPresentation() {
  busy_ = true;
  SetWindowTextW(window_, kBusyCaption);
  SetScreenCursorBusy(true);
  SetFocus(window_);
  PrepareAnimation();
  ShowWindow(PanelMain, SW_HIDE);
  ShowWindow(PanelSub, SW_SHOW);
  Animate_Stop(Animate);
  Animate_Play(Animate, 0, -1, -1);
}

void TMainForm::LeaveBusyPresentation() {
  Animate_Stop(Animate);
  ShowWindow(PanelSub, SW_HIDE);
  ShowWindow(PanelMain, SW_SHOW);
  SetScreenCursorBusy(false);
  SetWindowTextW(window_, kApplicationTitle);
  busy_ = false;
  focusBeforeDeactivation_ = ButtonExecute;
  if (GetActiveWindow() == window_) SetFocus(ButtonExecute);
}

}  // namespace ui
