// Times full repaints of the launcher's real main window (the download page
// under way, the pre-download offered beside it) in each language given, at
// the scale given, against its floor: one GDI+ DrawImage of a picture of the
// window's size into the same kind of target, put on the screen through the
// same layered window as the repaint is, alternating in one process. Both
// hand the system the whole window each frame: under Wine that present
// costs more than the drawing, so a floor without it would measure Wine.
//
//   tvl_main_render_bench RESOURCES_DIR OUT_DIR [--scale=PERCENT]
//                         [--exact-scale] LANGUAGE...
//
// (the arguments of the theme's screenshot tools, theme_shots.h; OUT_DIR
// takes one picture per language, the window as the last round painted it).
// Each round paints the whole window FRAMES times (TVL_BENCH_FRAMES, 20)
// and then the floor as often; ROUNDS rounds (TVL_BENCH_RUNS, 7). Prints per
// language the minimum and median time per frame of both and the ratio of
// the medians (goal: the window's median at most the floor's).
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "app/launcher_store.h"
#include "app/util/file_util.h"
#include "forms/main/main_form.h"
#include "tools/benchtiming/bench_timing.h"
#include "tools/shots/shot_state.h"
#include "tools/shots/shots.h"
#include "tools/shots/theme_shots.h"
#include "ui/core/dpi_manager.h"
#include "ui/render/gdiplus_api.h"
#include "ui/render/gdiplus_holder.h"
#include "ui/render/render_factory.h"

namespace {

namespace G = Gdiplus::DllExports;

int EnvInt(const char* name, int fallback) {
  const char* value = getenv(name);
  return value && atoi(value) > 0 ? atoi(value) : fallback;
}

// The main window on the download page, the pre-download offered.
void ShowDownloadPage(HWND window, LauncherStore* store) {
  namespace shot_state = tools::shot_state;
  store->published.SetCurrent(5, 1);
  ::SendMessageW(window, LauncherMessage::kGameButtonRefresh, 0, 0);
  ::SendMessageW(window, LauncherMessage::kDownloadProgress,
                 static_cast<WPARAM>(shot_state::kUpdateTotal),
                 static_cast<LPARAM>(shot_state::kUpdateDone));
  ::SendMessageW(window, LauncherMessage::kDownloadSpeed,
                 static_cast<WPARAM>(shot_state::SecondsLeft(
                     shot_state::kUpdateTotal, shot_state::kUpdateDone, shot_state::kUpdateSpeed)),
                 static_cast<LPARAM>(shot_state::kUpdateSpeed));
  ::SendMessageW(window, LauncherMessage::kPreDownloadStatus, 1, 0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  tools::ThemeShots shots(L"tvl_main_render_bench");
  if (!shots.Start(argc, argv))
    return tools::kUsageError;
  const int rounds = EnvInt("TVL_BENCH_RUNS", 7);
  const int frames = EnvInt("TVL_BENCH_FRAMES", 20);
  std::string common;
  FileUtil::ReadTextFile(shots.resources() + L"\\themes\\default\\common_config.json", &common);
  bool all = true;
  for (const std::wstring& language : shots.languages()) {
    shots.UseLanguage(language);
    LauncherStore store;
    tools::shot_state::Fill(&store);
    {
      pbase::AutoLock hold(store.lock);
      store.envConfig.language.assign(language.begin(), language.end());
    }
    store.ApplyCommonConfig(common);
    auto* form = new MainForm(&store);
    HWND window = form->CreateAndShow();
    if (!window) {
      all = false;
      continue;
    }
    ShowDownloadPage(window, &store);
    if (!tools::WaitPresented(form)) {
      all = false;
      ::DestroyWindow(window);
      continue;
    }
    tools::Pump(300);
    ui::IRenderContext* painted = form->GetOffscreen();
    const int width = painted->GetWidth(), height = painted->GetHeight();
    RECT client = {};
    ::GetClientRect(window, &client);
    const ui::Rect whole(client);

    // The floor: the window's own picture drawn once by GDI+ at its size.
    ui::RenderFactory_GdiPlus factory;
    std::unique_ptr<ui::IRenderContext> floor = factory.CreateRenderContext();
    floor->Resize(width, height);
    Gdiplus::GpBitmap* picture = nullptr;
    G::GdipCreateBitmapFromScan0(width, height, width * 4, PixelFormat32bppPARGB,
                                 painted->GetBits(), &picture);
    Gdiplus::GpBitmap* copy = nullptr;
    if (picture)
      G::GdipCloneBitmapAreaI(0, 0, width, height, PixelFormat32bppPARGB, picture, &copy);
    if (picture)
      G::GdipDisposeImage(picture);
    RECT placed = {};
    ::GetWindowRect(window, &placed);
    int floor_presents = 0;
    auto draw_floor = [&] {
      {
        Gdiplus::GpGraphics* graphics = nullptr;
        G::GdipCreateFromHDC(floor->GetDC(), &graphics);
        ui::ScopedGraphics owned(graphics);
        G::GdipDrawImageRectI(graphics, copy, 0, 0, width, height);
      }
      POINT destination{placed.left, placed.top};
      SIZE size{client.right, client.bottom};
      POINT source{0, 0};
      BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      if (::UpdateLayeredWindow(window, nullptr, &destination, &size, floor->GetDC(), &source, 0,
                                &blend, ULW_ALPHA)) {
        ++floor_presents;
      }
    };
    auto repaint = [&] {
      form->Invalidate(whole);
      form->Paint();
    };
    // One of each first: caches and lazy set-up are not measured.
    repaint();
    draw_floor();
    ::GdiFlush();
    const int presents_before = form->GetPresentCount();
    std::vector<double> scene_ms, floor_ms;
    for (int round = 0; round < rounds; ++round) {
      double start = bench_timing::Now();
      for (int f = 0; f < frames; ++f)
        repaint();
      ::GdiFlush();
      scene_ms.push_back((bench_timing::Now() - start) * 1000.0 / frames);
      start = bench_timing::Now();
      for (int f = 0; f < frames; ++f)
        draw_floor();
      ::GdiFlush();
      floor_ms.push_back((bench_timing::Now() - start) * 1000.0 / frames);
      fwprintf(stderr, L"  %ls round %d: window %.3f ms, floor %.3f ms per frame\n",
               language.c_str(), round + 1, scene_ms.back(), floor_ms.back());
    }
    if (copy)
      G::GdipDisposeImage(copy);
    // Every repaint, and every frame of the floor, reached the screen.
    if (form->GetPresentCount() - presents_before < rounds * frames ||
        floor_presents < rounds * frames + 1) {
      fwprintf(stderr, L"main render bench: %ls painted %d of %d frames, the floor %d\n",
               language.c_str(), form->GetPresentCount() - presents_before, rounds * frames,
               floor_presents);
      all = false;
    }
    const double scene_median = bench_timing::Median(scene_ms),
                 floor_median = bench_timing::Median(floor_ms);
    wprintf(
        L"render-main-%ls-%d%%: launcher min %.3f ms median %.3f ms, peer min %.3f ms median "
        L"%.3f ms, ratio %.2f (goal <= 1)\n",
        language.c_str(), ui::DpiManager::GetInstance()->GetScale(),
        *std::min_element(scene_ms.begin(), scene_ms.end()), scene_median,
        *std::min_element(floor_ms.begin(), floor_ms.end()), floor_median,
        scene_median / floor_median);
    fflush(stdout);
    all = tools::SaveRender(form, shots.out() + L"\\main-" + language + L".png") && all;
    ::DestroyWindow(window);
    tools::Pump(50);
  }
  return shots.Finish(all);
}
