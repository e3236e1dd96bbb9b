#pragma once
// Where the window's animation clips come from: the program's own resources
// when it holds the clip, else the shell library's common animations.
#include "resources/ResourceIds.h"

#include <windows.h>

namespace ui {

inline constexpr int kCopyFilesClip = IDR_COPY_FILES_CLIP;

class TShellResources {
 public:
  explicit TShellResources(HINSTANCE program) : program_(program) {}
  HINSTANCE ModuleHolding(int clip) const {
    if (FindResourceW(program_, MAKEINTRESOURCEW(clip), L"AVI") != nullptr) return program_;
    // shell32 is loaded by every GUI process that uses the shell; only look.
    return GetModuleHandleW(L"shell32.dll");
  }

 private:
  HINSTANCE program_;
};

}  // namespace ui
