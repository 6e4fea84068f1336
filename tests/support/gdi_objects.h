// The number of GDI objects (fonts, bitmaps, DCs, brushes ...) this process
// holds, for tests that check that repeated work gives back what it made.
#pragma once

namespace test {

// GetGuiResources(GR_GDIOBJECTS) where the system counts; Wine answers 0
// there, and then every live object of the process is counted through its
// place in the handle table (Wine takes a handle by its index alone).
int LiveGdiObjects();

}  // namespace test
