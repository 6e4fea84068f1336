/*
 * Turns a skin's image text into drawing settings and keeps them beside the decoded picture and
 * its animation position. SetDescriptor clears the old state, resets the settings to defaults and
 * lets Parse overlay the pairs it finds. ImageDestination and ImageSource later read the result,
 * taking -1 in any edge as "not given".
 */
#include "ui/core/image_descriptor.h"

#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <utility>

#include "ui/core/dpi_manager.h"
#include "ui/core/image_info.h"

namespace ui {

namespace {

bool IsBlank(wchar_t c) {
  return c <= L' ';
}

}  // namespace

Rect ImageDestination(const ImageDescriptor& descriptor, const Rect& pos) {
  const RECT& dest = descriptor.dest;
  if (dest.left == -1 || dest.top == -1 || dest.right == -1 || dest.bottom == -1)
    return pos;
  // The sum is made in 64 bits and clamped, so extreme skin values cannot overflow. A dest of
  // 0,0,10,10 for a control at 100,50 becomes 100,50,110,60.
  auto moved = [](int32_t value, int32_t by) {
    const int64_t sum = int64_t{value} + by;
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, sum)));
  };
  return Rect(moved(dest.left, pos.left), moved(dest.top, pos.top), moved(dest.right, pos.left),
              moved(dest.bottom, pos.top));
}

Rect ImageSource(const ImageDescriptor& descriptor, int32_t width, int32_t height) {
  const RECT& source = descriptor.source;
  if (source.left == -1 || source.top == -1 || source.right == -1 || source.bottom == -1)
    return Rect(0, 0, width, height);
  return Rect(source);
}

RECT ParseFourInts(const std::wstring& text) {
  long values[4] = {0, 0, 0, 0};
  const wchar_t* pos = text.c_str();
  const wchar_t* const end = pos + text.size();
  for (long& value : values) {
    if (pos >= end)
      break;
    wchar_t* stop = nullptr;
    // Where no number is found, the value is 0 and one character is skipped, so "a,5" reads as 0,
    // 0, 5, 0.
    value = wcstol(pos, &stop, 10);
    // Step over the number and one separator, never beyond the terminator.
    pos = stop < end ? stop + 1 : end;
  }
  return RECT{values[0], values[1], values[2], values[3]};
}

void ImageDescriptor::Reset() {
  descriptor.clear();
  file.clear();
  dest = RECT{-1, -1, -1, -1};
  source = RECT{-1, -1, -1, -1};
  corner = RECT{0, 0, 0, 0};
  fade = 255;
  xtiled = false;
  ytiled = false;
  play_count = -1;
}

void ImageDescriptor::Parse(const std::wstring& text) {
  // Only a "destscale" earlier in the same text affects a "dest".
  bool scale_dest = true;
  size_t pos = 0;
  const size_t length = text.size();
  while (pos < length) {
    while (pos < length && IsBlank(text[pos]))
      ++pos;
    const size_t key_start = pos;
    while (pos < length && text[pos] != L'=' && !IsBlank(text[pos]))
      ++pos;
    const std::wstring key = text.substr(key_start, pos - key_start);
    while (pos < length && IsBlank(text[pos]))
      ++pos;
    // A bare file name such as "bk.png" ends here, leaving the file that SetDescriptor stored
    // beforehand.
    if (pos >= length || text[pos] != L'=')
      return;
    ++pos;
    while (pos < length && IsBlank(text[pos]))
      ++pos;
    if (pos >= length || text[pos] != L'\'')
      return;
    const size_t value_start = ++pos;
    const size_t close = text.find(L'\'', value_start);
    // Without a closing quote this pair is dropped, while earlier pairs stay applied.
    if (close == std::wstring::npos)
      return;
    const std::wstring value = text.substr(value_start, close - value_start);

    // An empty value leaves the setting as it was.
    if (!value.empty()) {
      if (key == L"file" || key == L"res") {
        file = value;
      } else if (key == L"destscale") {
        scale_dest = value == L"true";
      } else if (key == L"dest") {
        dest = ParseFourInts(value);
        if (scale_dest)
          DpiManager::GetInstance()->ScaleRect(&dest);
      } else if (key == L"source") {
        source = ParseFourInts(value);
      } else if (key == L"corner") {
        corner = ParseFourInts(value);
      } else if (key == L"fade") {
        // Only the low byte counts: 255 stays 255, but 300 becomes 44.
        fade = static_cast<uint8_t>(wcstoul(value.c_str(), nullptr, 10) & 0xFF);
      } else if (key == L"xtiled") {
        xtiled = value == L"true";
      } else if (key == L"ytiled") {
        ytiled = value == L"true";
      } else if (key == L"playcount") {
        play_count = static_cast<int32_t>(wcstol(value.c_str(), nullptr, 10));
      }
    }

    // Pairs are separated by exactly one blank.
    pos = close + 1;
    // A tab or any other character directly after the quote ends the parsing; blanks after the
    // first space are skipped at the top of the loop.
    if (pos >= length || text[pos] != L' ')
      return;
    ++pos;
  }
}

Image::Image() {
  descriptor.Reset();
}

void Image::ClearCache() {
  current_frame = 0;
  playing = false;
  image.reset();
  played_loops = 0;
}

void Image::FollowScaleChange() {
  if (descriptor.dest.left == -1 && descriptor.dest.top == -1 && descriptor.dest.right == -1 &&
      descriptor.dest.bottom == -1)
    return;
  // A copy is needed because SetDescriptor takes a reference and clears descriptor.descriptor
  // before reading its argument. Parsing the text again also avoids rounding an already rounded
  // destination.
  const std::wstring text = descriptor.descriptor;
  const int32_t frame = current_frame;
  const bool was_playing = playing;
  const int32_t loops = played_loops;
  std::shared_ptr<ImageInfo> decoded = image;
  SetDescriptor(text);
  // SetDescriptor has just dropped the picture and rewound the animation, so both are put back to
  // let playback continue where it was.
  image = std::move(decoded);
  current_frame = frame;
  playing = was_playing;
  played_loops = loops;
}

void Image::SetDescriptor(const std::wstring& text) {
  ClearCache();
  descriptor.Reset();
  descriptor.descriptor = text;
  // The whole text serves as the file name until Parse meets a "file" or "res" pair, so this has
  // to come before Parse.
  descriptor.file = text;
  descriptor.Parse(text);
}

}  // namespace ui
