// Times a full repaint of the main window's size through the render context
// against its floor, one GDI+ DrawImage of the background alone, both into
// the same kind of memory DC with a 32-bit DIB, alternating in one process.
//
// The scene: the 1340 x 750 background image, eight nine-grid buttons (two
// of them faded), a tiled strip and twelve texts of the launcher's sizes.
// Each round draws FRAMES frames of each and keeps the time per frame; the
// output gives the minimum and median of the rounds for both and the ratio
// of the medians, scene / floor (goal <= 3).
//
//   tvl_render_bench FIXTURE_IMAGE_FOLDER [ROUNDS [FRAMES]]
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tools/benchtiming/bench_timing.h"
#include "ui/core/image_info.h"
#include "ui/core/named_fonts.h"
#include "ui/core/ui_globals.h"
#include "ui/render/gdiplus_api.h"
#include "ui/render/gdiplus_holder.h"
#include "ui/render/gdiplus_native.h"
#include "ui/render/gdiplus_session.h"
#include "ui/render/render_factory.h"

namespace {

namespace G = Gdiplus::DllExports;
using ui::Rect;

constexpr int kWidth = 1340;
constexpr int kHeight = 750;

std::unique_ptr<ui::ImageInfo> LoadImage(const std::wstring& folder, const wchar_t* name) {
  const std::wstring path = folder + L"\\" + name;
  std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(path.c_str()));
  return ui::ImageInfo::LoadFromBitmap(bitmap, path);
}

struct Scene {
  const ui::ImageInfo* background;
  const ui::ImageInfo* button;
  const ui::ImageInfo* pattern;
};

void DrawScene(ui::IRenderContext* context, const Scene& scene) {
  const Rect all(0, 0, kWidth, kHeight);
  context->DrawImage(all, scene.background->GetFrame(0), scene.background->has_alpha(), all,
                     Rect(0, 0, scene.background->width(), scene.background->height()), Rect(), 255,
                     false, false);
  const Rect button_source(0, 0, scene.button->width(), scene.button->height());
  for (int i = 0; i < 8; ++i) {
    const Rect dest(60 + (i % 4) * 300, 520 + (i / 4) * 90, 300 + (i % 4) * 300,
                    580 + (i / 4) * 90);
    context->DrawImage(all, scene.button->GetFrame(0), scene.button->has_alpha(), dest,
                       button_source, Rect(8, 8, 8, 8), i < 6 ? 255 : 160, false, false);
  }
  context->DrawImage(
      all, scene.pattern->GetFrame(0), scene.pattern->has_alpha(), Rect(0, 700, kWidth, 716),
      Rect(0, 0, scene.pattern->width(), scene.pattern->height()), Rect(), 255, true, false);
  static const wchar_t* const kTexts[] = {L"Start game",
                                          L"Update game",
                                          L"Settings",
                                          L"Downloading: 42 %",
                                          L"12.5 MB/s",
                                          L"About 3 minutes",
                                          L"Version 1.0.3",
                                          L"Pre-download",
                                          L"Repair game files",
                                          L"Game folder: C:\\Games\\Tarnvale",
                                          L"News",
                                          L"Terms of service"};
  const uint32_t flags = DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS;
  for (int i = 0; i < 12; ++i) {
    const Rect box(60 + (i % 4) * 300, 80 + (i / 4) * 60, 300 + (i % 4) * 300, 120 + (i / 4) * 60);
    context->DrawText(box, kTexts[i], 0xFFFFFFFFu, i < 4 ? L"title" : L"text", flags, 255, false);
  }
}

void DrawFloor(ui::IRenderContext* context, Gdiplus::GpImage* background) {
  Gdiplus::GpGraphics* graphics = nullptr;
  G::GdipCreateFromHDC(context->GetDC(), &graphics);
  ui::ScopedGraphics owned(graphics);
  G::GdipDrawImageRectI(graphics, background, 0, 0, kWidth, kHeight);
}

// Whether the scene really drew its parts: the floor and the scene agree on
// the background outside every part, and differ inside a button and where
// the texts are.
bool SceneDrawn(ui::IRenderContext* scene, ui::IRenderContext* floor) {
  auto pixel = [](ui::IRenderContext* c, int x, int y) {
    const uint8_t* p = c->GetBits() + (static_cast<size_t>(y) * kWidth + x) * 4;
    return p[0] | (p[1] << 8) | (p[2] << 16);
  };
  auto differs_in = [&](const Rect& r) {
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        if (pixel(scene, x, y) != pixel(floor, x, y))
          return true;
      }
    }
    return false;
  };
  const int background_gap = std::abs(static_cast<int>(pixel(scene, 20, 300) & 0xFF) -
                                      static_cast<int>(pixel(floor, 20, 300) & 0xFF));
  return background_gap <= 2 && differs_in(Rect(100, 540, 110, 550)) &&
         differs_in(Rect(60, 80, 300, 120));
}

int Run(const std::wstring& fixtures, int rounds, int frames) {
  ui::g_textAntiAlias = true;
  ui::UiGlobals::AddFont(L"title", L"Tahoma", 20, true, false, false, false);
  ui::UiGlobals::AddFont(L"text", L"Tahoma", 14, false, false, false, false);
  std::unique_ptr<ui::ImageInfo> background = LoadImage(fixtures, L"background.png");
  std::unique_ptr<ui::ImageInfo> button = LoadImage(fixtures, L"nine_grid.png");
  std::unique_ptr<ui::ImageInfo> pattern = LoadImage(fixtures, L"pattern.png");
  if (!background || !button || !pattern || background->width() != kWidth) {
    fwprintf(stderr, L"render bench: fixture images missing in %ls\n", fixtures.c_str());
    return 1;
  }
  const Scene scene = {background.get(), button.get(), pattern.get()};
  Gdiplus::GpImage* floor_image = ui::NativeImage(background->GetFrameImage(0));

  ui::RenderFactory_GdiPlus factory;
  std::unique_ptr<ui::IRenderContext> scene_target = factory.CreateRenderContext();
  std::unique_ptr<ui::IRenderContext> floor_target = factory.CreateRenderContext();
  scene_target->Resize(kWidth, kHeight);
  floor_target->Resize(kWidth, kHeight);

  // One frame of each first: font caches and lazy set-up are not measured.
  DrawScene(scene_target.get(), scene);
  DrawFloor(floor_target.get(), floor_image);
  GdiFlush();

  std::vector<double> scene_ms, floor_ms;
  for (int round = 0; round < rounds; ++round) {
    scene_ms.push_back(
        bench_timing::FrameMs(frames, [&] { DrawScene(scene_target.get(), scene); }));
    floor_ms.push_back(
        bench_timing::FrameMs(frames, [&] { DrawFloor(floor_target.get(), floor_image); }));
    fwprintf(stderr, L"  round %d: scene %.3f ms, floor %.3f ms per frame\n", round + 1,
             scene_ms.back(), floor_ms.back());
  }
  if (!SceneDrawn(scene_target.get(), floor_target.get())) {
    fwprintf(stderr, L"render bench: the scene did not draw its buttons and texts\n");
    return 1;
  }
  const double scene_median = bench_timing::Median(scene_ms),
               floor_median = bench_timing::Median(floor_ms);
  wprintf(
      L"render-1340x750: launcher min %.3f ms median %.3f ms, peer min %.3f ms median %.3f ms, "
      L"ratio %.2f (goal <= 3)\n",
      bench_timing::Min(scene_ms), scene_median, bench_timing::Min(floor_ms), floor_median,
      scene_median / floor_median);
  ui::UiGlobals::RemoveAllNamedResources();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fwprintf(stderr, L"usage: tvl_render_bench FIXTURE_IMAGE_FOLDER [ROUNDS [FRAMES]]\n");
    return 64;
  }
  const int rounds = argc > 2 ? std::max(1, _wtoi(argv[2])) : 7;
  const int frames = argc > 3 ? std::max(1, _wtoi(argv[3])) : 20;
  ui::GdiplusSession session;
  if (!session.started())
    return 1;
  return Run(argv[1], rounds, frames);
}
