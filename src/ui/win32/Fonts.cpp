#include "ui/win32/Fonts.h"

namespace ui {

std::wstring MenuFontFace() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    return L"Tahoma";
  }
  return metrics.lfMenuFont.lfFaceName;
}

Kelmor::UniqueFont CreateFontOfHeight(const std::wstring& face, int pixels) {
  LOGFONTW font{};
  font.lfHeight = -pixels;
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  face.copy(font.lfFaceName, LF_FACESIZE - 1);
  return Kelmor::UniqueFont(CreateFontIndirectW(&font));
}

int PointsToPixels(int points, int dpi) { return MulDiv(points, dpi, 72); }

}  // namespace ui
