// How the smooth resampling of one piece (smooth_resample.h) is cut into
// slices that each fit what is left of a paint's time: a piece may read
// tens of millions of source pixels, far more than one paint may spend, so
// it is made a band of rows at a time from its top, and a row a run of
// columns at a time when one whole row is already too much. The work of a
// slice is counted in taps (a source pixel weighed into a sample), which the
// time a slice took turns into a rate. Plain arithmetic; any thread.
#pragma once

#include <stdint.h>

#include "ui/render/geometry.h"

namespace ui {

// A piece's source size and the size it is resampled to.
struct PieceScale {
  int32_t source_width = 0;
  int32_t source_height = 0;
  int32_t dest_width = 0;
  int32_t dest_height = 0;
};

// The taps resampling `window` (in the resampled piece's coordinates) costs:
// both passes over the source rows and output pixels it reads and writes,
// and the weights it works out for its columns and rows.
int64_t SliceWork(const PieceScale& scale, const Rect& window);

// How far a piece's `area` (part of the resampled piece) has been made, from
// its top: every row of the area above `row`, and in row `row` the columns
// of the area left of `column`. Starts at the area's top left corner.
struct SliceProgress {
  int32_t row = 0;
  int32_t column = 0;
};

SliceProgress SliceStart(const Rect& area);
bool SlicesComplete(const Rect& area, const SliceProgress& done);

// The next slice of `area` after `done` whose work is at most `work`, as
// large as that allows: a band of whole rows when `done` stands at the
// start of a row and one row fits, else a run of columns of row `done.row`.
// Empty when the area is complete or not even one pixel's work fits.
Rect NextSlice(const PieceScale& scale, const Rect& area, const SliceProgress& done, int64_t work);

// The progress once `slice` (as NextSlice gave it) is made.
SliceProgress AfterSlice(const Rect& area, const SliceProgress& done, const Rect& slice);

// What of `area` has been made: the whole rows (`rows`) and the part of the
// row being made (`columns`); either may be empty.
struct SlicesDone {
  Rect rows;
  Rect columns;
};
SlicesDone DoneParts(const Rect& area, const SliceProgress& done);

// The taps that fit in `micros` at `micros_per_tap`.
int64_t WorkWithin(int64_t micros, double micros_per_tap);

// The rate after a slice of `work` taps took `micros`: half of the way to a
// slower one, a quarter of the way to a faster one, so that neither one
// slice the system held up nor one quick slice moves it far. Bounded by
// `fastest` and `slowest`.
// Slices too short for the clock to tell leave it as it is.
double UpdatedRate(double micros_per_tap,
                   int64_t work,
                   int64_t micros,
                   double fastest,
                   double slowest);

}  // namespace ui
