// Smooth edges where the platform's GDI+ draws shapes without them: Wine's
// GDI+ fills paths through regions, so outlined, gradient and letter-spaced
// text (paths, text_effect.h) came out jagged whatever the smoothing mode.
// The drawing is made at kSupersampleFactor times the resolution into a
// transparent scratch bitmap, each block of samples is averaged into one
// premultiplied pixel, and the result is blended onto the target like any
// image with alpha, so it is right over opaque and translucent pixels alike.
//
// DownsamplePremultiplied is plain arithmetic (tested without a device
// context); DrawSupersampled owns its scratch bitmaps and DC for one call.
// UI thread only.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <vector>

#include "ui/render/gdiplus_api.h"
#include "ui/render/geometry.h"

namespace ui {

constexpr int kSupersampleFactor = 4;

// Boxes `samples` (`width` x `height` straight-alpha 0xAARRGGBB pixels, rows
// top-down) down by `factor` in each direction: each output pixel is the
// premultiplied mean of its factor x factor samples, rounded to nearest
// (alpha = mean alpha; each colour = mean of colour x alpha / 255). Sizes
// that are not a multiple of `factor` lose the last partial block. Empty for
// a factor below 1.
std::vector<uint32_t> DownsamplePremultiplied(const std::vector<uint32_t>& samples,
                                              int width,
                                              int height,
                                              int factor);

// The largest area drawn supersampled, in output pixels: its scratch holds
// kSupersampleFactor squared samples of 4 bytes per pixel (64 MiB here), so a
// label of a hostile size cannot ask a paint for gigabytes. A larger area is
// drawn by the caller without supersampling.
constexpr int64_t kMaxSupersampleArea = 1024 * 1024;

// Whether `area` is one DrawSupersampled takes: not empty and not larger
// than kMaxSupersampleArea.
bool FitsSupersampleScratch(const Rect& area);

// Runs `draw` on a GDI+ graphics whose world units are `target`'s logical
// units inside `area` (scaled `factor` times, anti-aliased), then blends
// the smoothed result onto `target` at `area`, through its window origin
// and clip region. A factor of 1 draws at the target's own resolution
// without smoothing, every pixel covered fully or not (plain text, which
// still needs the scratch: GDI+ drawing on a DC leaves no alpha). False,
// with nothing drawn, for an area that does not fit the scratch or when
// the scratch cannot be made: the caller draws without it.
bool DrawSupersampled(HDC target,
                      const Rect& area,
                      const std::function<void(Gdiplus::GpGraphics*)>& draw,
                      int factor = kSupersampleFactor);

}  // namespace ui
