#pragma once
// Declarations the program uses that mingw-w64's headers (version 10, as
// Debian 12 ships them) hide behind a newer _WIN32_WINNT than our Vista
// target. Each is only ever used where the system supports it.
#include <windows.h>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// user32 of Windows 10 1607: declared for their types only, never imported.
#if WINVER < 0x0605
extern "C" __declspec(dllimport) UINT WINAPI GetDpiForWindow(HWND window);
extern "C" __declspec(dllimport) BOOL WINAPI AdjustWindowRectExForDpi(LPRECT rect, DWORD style, BOOL menu,
                                                                      DWORD exStyle, UINT dpi);
#endif

// kernel32 of Windows 8: declared for its type only, never imported.
#if _WIN32_WINNT < 0x0602
extern "C" __declspec(dllimport) BOOL WINAPI SetProcessMitigationPolicy(PROCESS_MITIGATION_POLICY policy,
                                                                        PVOID buffer, SIZE_T length);
#endif

// kernel32 of Windows 8: the 128-bit file number (FILE_ID_INFO by the
// class FileIdInfo); earlier systems refuse the class.
#if _WIN32_WINNT < 0x0602
inline constexpr FILE_INFO_BY_HANDLE_CLASS FileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
struct FILE_ID_INFO {
  ULONGLONG VolumeSerialNumber;
  BYTE FileId[16];
};
#endif
