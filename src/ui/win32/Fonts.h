#pragma once
#include "support/win32/Handles.h"

#include <string>

namespace ui {

// The face of the system's menu font ("Yu Gothic UI", "Meiryo UI", ... on a
// Japanese system).
std::wstring MenuFontFace();

// A font of that face whose character height is the given number of pixels.
Kelmor::UniqueFont CreateFontOfHeight(const std::wstring& face, int pixels);

// Pixels of a point size at the DPI, as the window's toolkit rounds them.
int PointsToPixels(int points, int dpi);

}  // namespace ui
