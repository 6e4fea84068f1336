// A scripted page of the test runtime: what loading its URL produces and what
// the page does once loaded. Pages not registered load as a plain page titled
// with their URL, status 200, no sub-frames and no actions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/cef_types.h"

namespace cef_test {

struct TestPage {
  // Empty: the URL.
  std::string title;
  int status_code = 200;
  // Anything but ERR_NONE fails the load: OnLoadError with `error_text`
  // instead of a title, a frame and OnLoadEnd.
  cef_errorcode_t error = ERR_NONE;
  std::string error_text = "net::ERR_FAILED";
  // URLs of the page's sub-frames; each gets a frame of its own.
  std::vector<std::string> sub_frames;

  // What the page does once loaded, in this order.
  std::vector<std::string> popups;      // window.open(url)
  std::vector<std::string> alerts;      // alert(text)
  std::vector<int64_t> quota_requests;  // persistent storage of n bytes
  std::vector<std::string> console;     // console.log(text)
  std::vector<std::string> downloads;   // a link to a file, followed
};

// What gets the focus in a page: nothing, a text field, a button.
enum class FocusedNode { kNone, kEditable, kButton };

// One offscreen frame the runtime painted.
struct PaintRecord {
  cef_paint_element_type_t type = PET_VIEW;
  int width = 0;
  int height = 0;
  // The frame's number in its browser, from 1; also in its pixels.
  int serial = 0;
};

// The pixel (BGRA in memory, 0xAARRGGBB as a number) at x, y of a painted
// frame: blue is the column, green the row (low bytes each), red the frame's
// serial times 97 (low byte), alpha opaque: two frames in a row differ in red
// by at least 97, so an eye sees a repaint too. Tests find a frame's origin
// and which frame it was from any pixel (PatternSerial).
inline uint32_t PatternPixel(int serial, int x, int y) {
  return 0xFF000000u | (static_cast<uint32_t>((serial * 97) & 0xFF) << 16) |
         (static_cast<uint32_t>(y & 0xFF) << 8) | static_cast<uint32_t>(x & 0xFF);
}

// The serial (low byte) of the frame a pattern pixel comes from: 161 undoes
// the factor 97 modulo 256.
inline int PatternSerial(uint32_t pixel) {
  return static_cast<int>((((pixel >> 16) & 0xFF) * 161) & 0xFF);
}

}  // namespace cef_test
