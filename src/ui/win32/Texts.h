#pragma once
// Every text the window and its boxes show the user, but the kinds' own
// wording (restore/KindTable.cpp) and the settings file's error messages
// (settings/disk/SettingsError.cpp), which live with what they describe.
namespace ui {

inline constexpr wchar_t kApplicationTitle[] = L"Tolvane";
inline constexpr wchar_t kBusyCaption[] = L"Tolvane - 復元ポイントを作成中\u2026";

inline constexpr wchar_t kExecuteCaption[] = L"実行";
inline constexpr wchar_t kCloseCaption[] = L"終了";
inline constexpr wchar_t kSaveCaption[] = L"自動実行データとして保存";

// The names a screen reader gives the description box and the kind list.
// Windows takes them from a label right before each in the window order;
// the window shows no labels, so these stay hidden.
inline constexpr wchar_t kDescriptionName[] = L"説明";
inline constexpr wchar_t kKindName[] = L"種類";

inline constexpr wchar_t kCreatedText[] = L"作成しました。";
inline constexpr wchar_t kFailedText[] = L"失敗しました。";

// Why the session waits for the program to end: a save is on its way.
inline constexpr wchar_t kSavingBeforeTheEnd[] = L"自動実行データを保存しています。";

// What an unattended run sends when the saved description is empty.
inline constexpr const wchar_t* kEmptyDescriptionReplacement = kApplicationTitle;

}  // namespace ui
