// How a skin describes a picture, and a control's picture built from it.
//
// An image descriptor is a string of key='value' pairs separated by single
// blanks, for example "file='bk.png' dest='0,0,10,10' corner='4,4,4,4'
// fade='200'": the file, where it goes ("dest", DPI-scaled once when parsed
// unless "destscale='false'" came first), which part of the file ("source"),
// the nine-grid corners ("corner"), a fade, tiling and an animation's play
// count. Parsing keeps whatever was read before a malformed part and ignores
// the rest.
//
// `Image` is a descriptor plus the decoded image it shares with the image
// cache and the position of its animation. Both belong to the control that
// holds them; thread 0 only.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <memory>
#include <string>

#include "ui/render/geometry.h"

namespace ui {

class ImageInfo;

// Four decimal numbers, each read from one character past the end of the
// previous one (any single separator; leading blanks of a number are
// skipped). Numbers past the end of the text are 0.
RECT ParseFourInts(const std::wstring& text);

struct ImageDescriptor {
  // The values of a descriptor with no keys: no file, destination and source
  // unset (-1 each), no corners, fade 255, no tiling, endless play.
  void Reset();
  // Applies the pairs of `text` on top of the current values.
  void Parse(const std::wstring& text);

  std::wstring descriptor;
  std::wstring file;
  RECT dest;
  RECT source;
  RECT corner;
  uint8_t fade;
  bool xtiled;
  bool ytiled;
  int32_t play_count;
};

// Where a picture of `descriptor` is drawn for a control at `pos`: its
// "dest" moved to the control's corner, or the whole control when the
// descriptor has no complete destination. Sums clamp into 32 bits.
Rect ImageDestination(const ImageDescriptor& descriptor, const Rect& pos);

// The part of a `width` x `height` picture that `descriptor` draws: its
// "source", or the whole picture when the descriptor has no complete source.
Rect ImageSource(const ImageDescriptor& descriptor, int32_t width, int32_t height);

class Image {
 public:
  Image();

  // Back to the first frame, not playing, decoded image released.
  void ClearCache();

  // The cache cleared and the descriptor made again from a skin's image
  // text (a bare file name or "file='...' dest='...' ...").
  void SetDescriptor(const std::wstring& text);
  // After a change of the process's scale: a descriptor whose destination
  // was scaled is parsed again from its text, so it holds the destination at
  // the new scale (the decoded picture is independent of the scale).
  void FollowScaleChange();

  ImageDescriptor descriptor;
  std::shared_ptr<ImageInfo> image;
  int32_t current_frame = 0;
  bool playing = false;
  int32_t played_loops = 0;
};

}  // namespace ui
