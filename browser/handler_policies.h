// The fixed rules by which the browser handler answers the runtime without
// asking its control: which popup targets may be loaded, how much a page may
// store, and which offscreen frames are worth handing on.
//
// Plain functions on values, so they are tested without a runtime; safe on
// any thread.
#pragma once

#include <cstdint>
#include <string>

namespace pux_comp {

// Persistent storage a page may ask for: 20 MiB.
constexpr int64_t kPageStorageQuotaBytes = 20971520;

// Whether a quota request of `new_size` bytes is granted (signed compare, so a
// negative request is granted as it asks for nothing).
bool IsQuotaAllowed(int64_t new_size);

// Whether `url` is an http or https address (scheme compared without regard
// to case). Popup targets and links of any other scheme (javascript, file,
// data, custom protocols, or text with leading blanks) are dropped, so a page
// cannot reach local files or programs through the launcher.
bool IsWebUrl(const std::wstring& url);

// Frames larger than this are dropped rather than copied: no view the
// launcher shows comes near it, and a copy that size could exhaust memory on
// a runtime thread.
constexpr int64_t kMaxFrameBytes = int64_t{512} * 1024 * 1024;

// The byte count of a 32-bit frame of `width` x `height` pixels, or 0 when the
// frame is to be dropped (a side that is zero or negative, or a frame over
// kMaxFrameBytes). Computed in 64 bits, so no size wraps into a small one.
int64_t FrameByteCount(int width, int height);

}  // namespace pux_comp
