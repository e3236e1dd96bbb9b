// Draws the program's own artwork at build time: the window icon (16 and 32
// pixels as bitmaps, 48 as PNG) and the copy-files clip (34 frames of 272
// by 60, 10 frames a second, 8-bit RLE in an AVI file, each frame after the
// first stored as its difference from the one before). Runs on the build
// host.
//
//   artwork <output folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void putFourcc(Bytes& out, const char* code) { out.insert(out.end(), code, code + 4); }
void patch32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// ---- The clip -------------------------------------------------------------

constexpr int kClipWidth = 272;
constexpr int kClipHeight = 60;
constexpr int kFrames = 34;

enum Colour : std::uint8_t { Back, Ink, Folder, FolderDark, Paper, Line, FolderLight, kColours };
constexpr std::uint8_t kPalette[kColours][3] = {
    {240, 240, 240},  // the face colour; pixel (0,0) marks what is transparent
    {64, 64, 64},    {232, 184, 64}, {196, 144, 40}, {255, 255, 255}, {120, 140, 180},
    {248, 214, 120}};

struct Canvas {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kClipWidth * kClipHeight, Back);
  void fill(int x0, int y0, int x1, int y1, std::uint8_t colour) {
    for (int y = std::max(y0, 0); y < std::min(y1, kClipHeight); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, kClipWidth); ++x)
        pixels[y * kClipWidth + x] = colour;
  }
  void box(int x0, int y0, int x1, int y1, std::uint8_t inside) {
    fill(x0, y0, x1, y1, Ink);
    fill(x0 + 1, y0 + 1, x1 - 1, y1 - 1, inside);
  }
};

void folderBack(Canvas& c, int x) {
  c.box(x, 14, x + 22, 22, FolderDark);  // the tab
  c.box(x, 18, x + 56, 52, FolderDark);
}
void folderFront(Canvas& c, int x) {
  c.box(x + 3, 26, x + 59, 52, Folder);
  c.fill(x + 4, 27, x + 58, 29, FolderLight);
}
void sheet(Canvas& c, int x, int y) {
  c.box(x, y, x + 18, y + 22, Paper);
  for (int row = y + 5; row < y + 19; row += 4) c.fill(x + 4, row, x + 14, row + 1, Line);
}

Canvas drawFrame(int frame) {
  Canvas c;
  const int from = 14;
  const int to = 200;
  folderBack(c, from);
  folderBack(c, to);
  // Two sheets on their way, half a trip apart.
  for (double offset : {0.0, 0.5}) {
    const double t = std::fmod(static_cast<double>(frame) / kFrames + offset, 1.0);
    const int x = static_cast<int>(std::lround(from + 20 + (to - from) * t));
    const int y = static_cast<int>(std::lround(24 - 22 * std::sin(3.14159265358979 * t)));
    sheet(c, x, y);
  }
  folderFront(c, from);
  folderFront(c, to);
  return c;
}

// RLE8 as a bitmap stores it: bottom row first, runs of one colour. The
// first frame is whole; every later one holds only the pixels that differ
// from the frame before it and skips the rest with the format's delta
// escape, so the clip stays a small part of the program.
void putRun(Bytes& out, const std::uint8_t* pixels, int count) {
  for (int x = 0; x < count;) {
    int run = 1;
    while (x + run < count && run < 255 && pixels[x + run] == pixels[x]) ++run;
    out.push_back(static_cast<std::uint8_t>(run));
    out.push_back(pixels[x]);
    x += run;
  }
}

Bytes encodeKeyFrame(const Canvas& c) {
  Bytes out;
  for (int y = kClipHeight - 1; y >= 0; --y) {
    putRun(out, &c.pixels[y * kClipWidth], kClipWidth);
    out.push_back(0);
    out.push_back(y == 0 ? 1 : 0);  // end of line, or of the bitmap
  }
  return out;
}

// Rows are counted from the bottom, as the stream walks them.
const std::uint8_t* rowOf(const Canvas& c, int row) {
  return &c.pixels[(kClipHeight - 1 - row) * kClipWidth];
}

Bytes encodeDeltaFrame(const Canvas& previous, const Canvas& c) {
  // Unchanged gaps shorter than a delta escape costs are simply repainted.
  constexpr int kShortestSkip = 4;
  Bytes out;
  int atX = 0;
  int atRow = 0;
  const auto moveTo = [&](int x, int row) {
    if (x < atX) {  // only forwards: to the next row's start first
      out.push_back(0);
      out.push_back(0);
      atX = 0;
      ++atRow;
    }
    while (x > atX || row > atRow) {
      const int dx = std::min(x - atX, 255);
      const int dy = std::min(row - atRow, 255);
      out.push_back(0);
      out.push_back(2);
      out.push_back(static_cast<std::uint8_t>(dx));
      out.push_back(static_cast<std::uint8_t>(dy));
      atX += dx;
      atRow += dy;
    }
  };
  for (int row = 0; row < kClipHeight; ++row) {
    const std::uint8_t* before = rowOf(previous, row);
    const std::uint8_t* now = rowOf(c, row);
    for (int x = 0; x < kClipWidth;) {
      if (before[x] == now[x]) {
        ++x;
        continue;
      }
      int end = x + 1;
      for (int gap = 0; end + gap < kClipWidth && gap < kShortestSkip;) {
        if (before[end + gap] != now[end + gap]) {
          end += gap + 1;
          gap = 0;
        } else {
          ++gap;
        }
      }
      moveTo(x, row);
      putRun(out, now + x, end - x);
      atX = end;
      x = end;
    }
  }
  out.push_back(0);
  out.push_back(1);  // end of the bitmap: the rest stays as it was
  return out;
}

// Plays the encoded frames back as a decoder does, so a fault in the encoder
// fails the build instead of showing a smeared clip.
bool decodesTo(const std::vector<Bytes>& frames, const std::vector<Canvas>& expected) {
  std::vector<std::uint8_t> screen(kClipWidth * kClipHeight, 0xFF);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Bytes& f = frames[i];
    int x = 0;
    int row = 0;
    for (std::size_t at = 0; at + 1 < f.size();) {
      const int count = f[at];
      const int value = f[at + 1];
      at += 2;
      if (count > 0) {
        for (int k = 0; k < count; ++k, ++x) {
          if (x >= kClipWidth || row >= kClipHeight) return false;
          screen[(kClipHeight - 1 - row) * kClipWidth + x] = static_cast<std::uint8_t>(value);
        }
      } else if (value == 0) {
        x = 0;
        ++row;
      } else if (value == 1) {
        break;
      } else if (value == 2 && at + 1 < f.size()) {
        x += f[at];
        row += f[at + 1];
        at += 2;
      } else {
        return false;  // the encoder writes no literal runs
      }
    }
    if (screen != expected[i].pixels) return false;
  }
  return true;
}

void startChunk(Bytes& out, const char* id, std::size_t& sizeAt) {
  putFourcc(out, id);
  sizeAt = out.size();
  put32(out, 0);
}
void endChunk(Bytes& out, std::size_t sizeAt) {
  patch32(out, sizeAt, static_cast<std::uint32_t>(out.size() - sizeAt - 4));
  if (out.size() % 2) out.push_back(0);
}
void startList(Bytes& out, const char* kind, const char* type, std::size_t& sizeAt) {
  startChunk(out, kind, sizeAt);
  putFourcc(out, type);
}

Bytes buildClip() {
  std::vector<Canvas> drawn;
  std::vector<Bytes> frames;
  std::uint32_t largest = 0;
  for (int i = 0; i < kFrames; ++i) {
    drawn.push_back(drawFrame(i));
    frames.push_back(i == 0 ? encodeKeyFrame(drawn[0]) : encodeDeltaFrame(drawn[i - 1], drawn[i]));
    largest = std::max<std::uint32_t>(largest, static_cast<std::uint32_t>(frames.back().size()));
  }
  if (!decodesTo(frames, drawn)) {
    std::fprintf(stderr, "artwork: the encoded clip does not play back as drawn\n");
    std::exit(1);
  }
  Bytes out;
  std::size_t riff, hdrl, avih, strl, strh, strf, movi, idx1;
  startList(out, "RIFF", "AVI ", riff);
  startList(out, "LIST", "hdrl", hdrl);
  startChunk(out, "avih", avih);
  put32(out, 100000);             // microseconds a frame
  put32(out, largest * 10);       // bytes a second at most
  put32(out, 0);                  // padding granularity
  put32(out, 0x10);               // AVIF_HASINDEX
  put32(out, kFrames);
  put32(out, 0);                  // initial frames
  put32(out, 1);                  // streams
  put32(out, largest);            // suggested buffer size
  put32(out, kClipWidth);
  put32(out, kClipHeight);
  for (int i = 0; i < 4; ++i) put32(out, 0);
  endChunk(out, avih);
  startList(out, "LIST", "strl", strl);
  startChunk(out, "strh", strh);
  putFourcc(out, "vids");
  putFourcc(out, "RLE ");
  put32(out, 0);                  // flags
  put16(out, 0);                  // priority
  put16(out, 0);                  // language
  put32(out, 0);                  // initial frames
  put32(out, 1);                  // scale
  put32(out, 10);                 // rate: 10 frames a second
  put32(out, 0);                  // start
  put32(out, kFrames);            // length
  put32(out, largest);
  put32(out, 0xFFFFFFFF);         // quality
  put32(out, 0);                  // sample size
  put16(out, 0);
  put16(out, 0);
  put16(out, kClipWidth);
  put16(out, kClipHeight);
  endChunk(out, strh);
  startChunk(out, "strf", strf);
  put32(out, 40);
  put32(out, kClipWidth);
  put32(out, kClipHeight);
  put16(out, 1);
  put16(out, 8);
  put32(out, 1);                  // BI_RLE8
  put32(out, largest);
  put32(out, 0);
  put32(out, 0);
  put32(out, kColours);
  put32(out, 0);
  for (const auto& rgb : kPalette) {
    out.push_back(rgb[2]);
    out.push_back(rgb[1]);
    out.push_back(rgb[0]);
    out.push_back(0);
  }
  endChunk(out, strf);
  endChunk(out, strl);
  endChunk(out, hdrl);
  startList(out, "LIST", "movi", movi);
  const std::size_t moviType = movi + 4;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> index;
  for (const Bytes& frame : frames) {
    std::size_t chunk;
    index.emplace_back(static_cast<std::uint32_t>(out.size() - moviType),
                       static_cast<std::uint32_t>(frame.size()));
    startChunk(out, "00db", chunk);
    out.insert(out.end(), frame.begin(), frame.end());
    endChunk(out, chunk);
  }
  endChunk(out, movi);
  startChunk(out, "idx1", idx1);
  for (std::size_t i = 0; i < index.size(); ++i) {
    const auto& [offset, size] = index[i];
    putFourcc(out, "00db");
    put32(out, i == 0 ? 0x10 : 0);  // AVIIF_KEYFRAME: the first frame only
    put32(out, offset);
    put32(out, size);
  }
  endChunk(out, idx1);
  endChunk(out, riff);
  return out;
}

// ---- The icon -------------------------------------------------------------

struct Rgba {
  double r, g, b, a;
};

// A restore point: a blue arrow turning back around a green disc, on a
// transparent ground. Coordinates are in units of the icon's size.
Rgba iconSample(double x, double y) {
  const double dx = x - 0.5;
  const double dy = y - 0.5;
  const double radius = std::sqrt(dx * dx + dy * dy);
  const double angle = std::atan2(dy, dx);  // 0 to the right, clockwise downwards
  constexpr double pi = 3.14159265358979;
  // The disc.
  if (radius < 0.2) return {0.25, 0.66, 0.30, 1};
  // The ring, open at the upper left where the arrow head stands.
  const double gapStart = -pi * 0.95;
  const double gapEnd = -pi * 0.55;
  const bool inGap = angle > gapStart && angle < gapEnd;
  if (radius > 0.3 && radius < 0.44 && !inGap) return {0.16, 0.40, 0.80, 1};
  // The arrow head at the ring's end, pointing against the clock.
  const double hx = 0.5 + 0.37 * std::cos(gapEnd);
  const double hy = 0.5 + 0.37 * std::sin(gapEnd);
  const double tx = std::cos(gapEnd + pi / 2);  // direction of travel
  const double ty = std::sin(gapEnd + pi / 2);
  const double along = (x - hx) * -tx + (y - hy) * -ty;  // forward, into the gap
  const double across = (x - hx) * -ty + (y - hy) * tx;
  if (along > -0.02 && along < 0.16 && std::fabs(across) < 0.14 * (1 - along / 0.16) + 0.005) {
    return {0.16, 0.40, 0.80, 1};
  }
  return {0, 0, 0, 0};
}

// The icon's pixels, top row first, as straight (not premultiplied) BGRA.
Bytes iconPixels(int size) {
  constexpr int kSub = 4;
  Bytes out;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgba sum{0, 0, 0, 0};
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const Rgba s = iconSample((x + (sx + 0.5) / kSub) / size, (y + (sy + 0.5) / kSub) / size);
          sum.r += s.r * s.a, sum.g += s.g * s.a, sum.b += s.b * s.a, sum.a += s.a;
        }
      const double a = sum.a / (kSub * kSub);
      const auto channel = [&](double premultiplied) {
        return static_cast<std::uint8_t>(
            std::lround(sum.a > 0 ? 255 * premultiplied / sum.a : 0));
      };
      out.push_back(channel(sum.b));
      out.push_back(channel(sum.g));
      out.push_back(channel(sum.r));
      out.push_back(static_cast<std::uint8_t>(std::lround(255 * a)));
    }
  }
  return out;
}

// The small sizes as the bitmap every loader of icons reads: bottom row
// first, colour then the mask of what is transparent.
Bytes bitmapImage(int size, const Bytes& pixels) {
  Bytes out;
  put32(out, 40);
  put32(out, size);
  put32(out, size * 2);  // colour and mask together
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  put32(out, size * size * 4);
  for (int i = 0; i < 4; ++i) put32(out, 0);
  for (int y = size - 1; y >= 0; --y)
    out.insert(out.end(), pixels.begin() + y * size * 4, pixels.begin() + (y + 1) * size * 4);
  const int maskStride = ((size + 31) / 32) * 4;
  for (int y = size - 1; y >= 0; --y) {
    Bytes row(maskStride, 0);
    for (int x = 0; x < size; ++x)
      if (pixels[(y * size + x) * 4 + 3] < 128) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

void putBig32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void putPngChunk(Bytes& out, const char* type, const Bytes& data) {
  putBig32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  putFourcc(out, type);
  out.insert(out.end(), data.begin(), data.end());
  putBig32(out, static_cast<std::uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt))));
}

// The large size compressed, as Windows reads icons since Vista: a third
// of the bitmap's bytes or less, in the exe's every copy.
Bytes pngImage(int size, const Bytes& pixels) {
  Bytes rows;
  for (int y = 0; y < size; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < size; ++x) {
      const std::uint8_t* p = &pixels[(y * size + x) * 4];
      rows.insert(rows.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  Bytes packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK) {
    std::fprintf(stderr, "artwork: cannot compress the icon\n");
    std::exit(1);
  }
  packed.resize(packedSize);
  Bytes header;
  putBig32(header, static_cast<std::uint32_t>(size));
  putBig32(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits a channel, RGBA
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  putPngChunk(out, "IHDR", header);
  putPngChunk(out, "IDAT", packed);
  putPngChunk(out, "IEND", {});
  return out;
}

Bytes buildIcon() {
  const int sizes[] = {16, 32, 48};
  constexpr int kLargestAsBitmap = 32;
  std::vector<Bytes> images;
  for (int size : sizes) {
    const Bytes pixels = iconPixels(size);
    images.push_back(size > kLargestAsBitmap ? pngImage(size, pixels) : bitmapImage(size, pixels));
  }
  Bytes out;
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<std::uint32_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    out.push_back(static_cast<std::uint8_t>(sizes[i]));
    out.push_back(static_cast<std::uint8_t>(sizes[i]));
    out.push_back(0);
    out.push_back(0);
    put16(out, 1);
    put16(out, 32);
    put32(out, static_cast<std::uint32_t>(images[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const Bytes& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: artwork <output folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  if (!writeFile(folder + "/copyfiles.avi", buildClip()) ||
      !writeFile(folder + "/Tolvane.ico", buildIcon())) {
    std::fprintf(stderr, "artwork: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
