#include "ui/render/smooth_resample.h"

#include <math.h>

#include <algorithm>
#include <vector>

namespace ui {
namespace {

// The source pixels and their weights for each output pixel of one axis.
struct AxisTaps {
  std::vector<int32_t> first;   // per output pixel: index of its first tap
  std::vector<int32_t> count;   // per output pixel: number of taps
  std::vector<int32_t> index;   // source pixel of each tap
  std::vector<float> weight;    // its weight; the weights of a pixel sum to 1
};

// Output pixels [from, to) of an axis resampled from `source_length` to
// `dest_length`. A pixel's centre maps to the source by the ratio of the two
// lengths; a triangle of radius 1 (growing) or of the ratio (shrinking)
// around it weighs the source pixels, those beyond an end counting as the
// end pixel. Equal lengths give each output pixel its own source pixel.
AxisTaps MakeTaps(int32_t source_length, int32_t dest_length, int32_t from, int32_t to) {
  AxisTaps taps;
  const double ratio = static_cast<double>(source_length) / dest_length;
  const double radius = std::max(1.0, ratio);
  for (int32_t i = from; i < to; ++i) {
    const double centre = (i + 0.5) * ratio - 0.5;
    const int32_t low = static_cast<int32_t>(floor(centre - radius)) + 1;
    const int32_t high = static_cast<int32_t>(ceil(centre + radius)) - 1;
    const size_t start = taps.index.size();
    double sum = 0;
    for (int32_t j = low; j <= high; ++j) {
      const double w = 1.0 - fabs(j - centre) / radius;
      if (w <= 0)
        continue;
      const int32_t clamped = std::min(std::max(j, 0), source_length - 1);
      if (taps.index.size() > start && taps.index.back() == clamped) {
        taps.weight.back() += static_cast<float>(w);
      } else {
        taps.index.push_back(clamped);
        taps.weight.push_back(static_cast<float>(w));
      }
      sum += w;
    }
    for (size_t k = start; k < taps.weight.size(); ++k)
      taps.weight[k] = static_cast<float>(taps.weight[k] / sum);
    taps.first.push_back(static_cast<int32_t>(start));
    taps.count.push_back(static_cast<int32_t>(taps.index.size() - start));
  }
  return taps;
}

uint8_t ToByte(float v) {
  const float rounded = v + 0.5f;
  if (rounded <= 0)
    return 0;
  if (rounded >= 255)
    return 255;
  return static_cast<uint8_t>(rounded);
}

}  // namespace

bool ResamplePiece(const PixelPlane& source,
                   int32_t dest_width,
                   int32_t dest_height,
                   const Rect& window,
                   uint8_t* out,
                   ptrdiff_t out_stride) {
  if (!source.bits || !out || source.width <= 0 || source.height <= 0 || dest_width <= 0 ||
      dest_height <= 0 || window.IsEmpty() || window.left < 0 || window.top < 0 ||
      window.right > dest_width || window.bottom > dest_height) {
    return false;
  }
  const AxisTaps columns = MakeTaps(source.width, dest_width, window.left, window.right);
  const AxisTaps rows = MakeTaps(source.height, dest_height, window.top, window.bottom);

  // The source rows any output row reads: only those are filtered across.
  int32_t row_low = source.height, row_high = -1;
  for (int32_t index : rows.index) {
    row_low = std::min(row_low, index);
    row_high = std::max(row_high, index);
  }
  const size_t width = static_cast<size_t>(window.Width());
  std::vector<float> across(static_cast<size_t>(row_high - row_low + 1) * width * 4);
  for (int32_t y = row_low; y <= row_high; ++y) {
    const uint8_t* line = source.bits + source.stride * y;
    float* target = &across[static_cast<size_t>(y - row_low) * width * 4];
    for (size_t x = 0; x < width; ++x) {
      float b = 0, g = 0, r = 0, a = 0;
      const int32_t first = columns.first[x];
      for (int32_t k = first; k < first + columns.count[x]; ++k) {
        const uint8_t* p = line + static_cast<size_t>(columns.index[k]) * 4;
        const float w = columns.weight[k];
        b += p[0] * w;
        g += p[1] * w;
        r += p[2] * w;
        a += p[3] * w;
      }
      target[x * 4 + 0] = b;
      target[x * 4 + 1] = g;
      target[x * 4 + 2] = r;
      target[x * 4 + 3] = a;
    }
  }
  for (int32_t y = 0; y < window.Height(); ++y) {
    uint8_t* line = out + out_stride * y;
    const int32_t first = rows.first[static_cast<size_t>(y)];
    const int32_t count = rows.count[static_cast<size_t>(y)];
    for (size_t x = 0; x < width; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int32_t k = first; k < first + count; ++k) {
        const float* p = &across[(static_cast<size_t>(rows.index[k] - row_low) * width + x) * 4];
        const float w = rows.weight[k];
        for (int c = 0; c < 4; ++c)
          sum[c] += p[c] * w;
      }
      for (int c = 0; c < 4; ++c)
        line[x * 4 + c] = ToByte(sum[c]);
    }
  }
  return true;
}

}  // namespace ui
