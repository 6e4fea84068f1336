// Times repaints of the launcher's real main window (the download page under
// way, the pre-download offered beside it) at the scale given, against its
// floor: the least any repaint of that window costs. The floor takes a
// picture of the window already prepared, copies it into a surface like the
// window's own with one BitBlt and hands it to the system through the same
// layered window with the same call as every repaint does: under Wine that
// hand-over costs more than most drawing, so a floor without it would
// measure Wine, and a floor that draws (a GDI+ DrawImage, say) would hide
// part of the window's own cost in its own.
//
//   tvl_main_render_bench RESOURCES_DIR OUT_DIR [--scale=PERCENT]
//                         [--exact-scale] [--switch] LANGUAGE...
//
// (the arguments of the theme's screenshot tools, theme_shots.h; OUT_DIR
// takes one picture per language, the window as the last round painted it).
//
// Per language, each round times FRAMES frames (TVL_BENCH_FRAMES, 20) of
// each scene and of the floor, alternating; ROUNDS rounds (TVL_BENCH_RUNS,
// 7). The scenes:
//   unchanged  the whole window invalidated and repainted as it is: every
//              text's shape and ink and every resized image is kept, so this
//              is the cost of copying what the caches hold (goal: at most
//              1.5 times the floor);
//   figures    the download's sizes, percentage, speed and time left changed
//              every frame through the window's own progress messages, with
//              values never shown before, so every figure is shaped, ordered
//              and drawn anew and the bar moves, then the repaint that
//              follows (goal: at most 2 times the floor).
// The unchanged window is timed against the floor presenting the whole
// window; the figures, of which the window presents only the part that
// changed, against the floor presenting the same parts, frame by frame
// (the figures' floor): a floor handing over more than the window does is
// not the least the same work costs.
// Each line gives the minimum and the median time per frame of the scene and
// of its floor and the ratio of the medians, and how much of the scene's
// median was the hand-over to the system (the present) and, for the figures,
// the messages that set them.
//
// With --switch the tool takes two languages, FROM and TO: it shows the
// window in FROM, warms it and times the floor for one round, then switches
// the launcher to TO as the settings do and times the first frame after it.
// A process switches once: every text of TO is shaped, ordered and drawn for
// the first time and every skin image is loaded and resized again, as in a
// launcher that never showed TO (the run script starts one per round). The
// line gives the switch's own work (the skin and language reload and the
// window's refresh of its texts), the first frame's paint and present, and
// the floor's median.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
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
#include "ui/core/window.h"
#include "ui/render/render_factory.h"

namespace {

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

// The time the window's presents took, through the framework's present hook
// (which calls the system's own present): what part of a repaint is the
// hand-over to the system; and, while `handed` is set, the part of the
// window each present handed over.
struct PresentClock {
  double seconds = 0;
  std::vector<RECT>* handed = nullptr;
};

PresentClock& Presents() {
  static PresentClock clock;
  return clock;
}

void TimeWindowPresents() {
  ui::SetLayeredPresentForTesting([](HWND window, const UPDATELAYEREDWINDOWINFO* info) {
    const double start = bench_timing::Now();
    const BOOL presented = ::UpdateLayeredWindowIndirect(window, info);
    Presents().seconds += bench_timing::Now() - start;
    if (Presents().handed) {
      RECT whole = {0, 0, info->psize ? info->psize->cx : 0, info->psize ? info->psize->cy : 0};
      Presents().handed->push_back(info->prcDirty ? *info->prcDirty : whole);
    }
    return presented;
  });
}

// Download figures that no frame has shown before: each frame a further
// 16 MiB done (more than the 0.01G the sizes show), the speed 0.01M faster
// and so fewer seconds left, on a total that stays ahead of them.
class ChangingFigures {
 public:
  explicit ChangingFigures(int frames)
      : total_(std::max<int64_t>(24ll << 30, kFirstDone + (frames + 2) * kDoneStep)) {}

  // Sends the window the next figures, as the update pipeline does.
  void SendNext(HWND window) {
    ++frame_;
    const int64_t done = kFirstDone + frame_ * kDoneStep;
    const int64_t speed = kFirstSpeed + frame_ * kSpeedStep;
    const int32_t seconds = static_cast<int32_t>((total_ - done) / speed);
    ::SendMessageW(window, LauncherMessage::kDownloadProgress, static_cast<WPARAM>(total_),
                   static_cast<LPARAM>(done));
    ::SendMessageW(window, LauncherMessage::kDownloadSpeed, static_cast<WPARAM>(seconds),
                   static_cast<LPARAM>(speed));
  }

 private:
  static constexpr int64_t kFirstDone = 1ll << 30;
  static constexpr int64_t kDoneStep = 16ll << 20;
  static constexpr int64_t kFirstSpeed = 5505024;  // 5.25M
  static constexpr int64_t kSpeedStep = 10600;     // a little over 0.01M
  const int64_t total_;
  int64_t frame_ = 0;
};

// The floor: the window's prepared picture, copied into a surface like the
// window's with one BitBlt, then handed to the system through the window with
// the same present as a repaint, of the whole window or of the part given.
class Floor {
 public:
  Floor(HWND window, ui::IRenderContext* painted) : window_(window) {
    ::GetClientRect(window, &client_);
    width_ = painted->GetWidth();
    height_ = painted->GetHeight();
    picture_ = factory_.CreateRenderContext();
    surface_ = factory_.CreateRenderContext();
    picture_->Resize(width_, height_);
    surface_->Resize(width_, height_);
    ::BitBlt(picture_->GetDC(), 0, 0, width_, height_, painted->GetDC(), 0, 0, SRCCOPY);
  }

  // One frame of the whole window; false when the system refused the
  // present.
  bool Draw() { return Draw(client_); }

  // One frame that changes `part` of the window alone, copied and handed
  // over as the window hands over a repaint of it.
  bool Draw(const RECT& part) {
    ::BitBlt(surface_->GetDC(), part.left, part.top, part.right - part.left,
             part.bottom - part.top, picture_->GetDC(), part.left, part.top, SRCCOPY);
    RECT placed = {};
    ::GetWindowRect(window_, &placed);
    POINT destination{placed.left, placed.top};
    SIZE size{client_.right, client_.bottom};
    POINT source{0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    RECT handed = part;
    UPDATELAYEREDWINDOWINFO info = {};
    info.cbSize = sizeof(info);
    info.pptDst = &destination;
    info.psize = &size;
    info.hdcSrc = surface_->GetDC();
    info.pptSrc = &source;
    info.pblend = &blend;
    info.dwFlags = ULW_ALPHA;
    info.prcDirty = &handed;
    const double start = bench_timing::Now();
    const bool presented = ::UpdateLayeredWindowIndirect(window_, &info) != FALSE;
    present_seconds_ += bench_timing::Now() - start;
    presents_ += presented ? 1 : 0;
    return presented;
  }

  int presents() const { return presents_; }
  double present_seconds() const { return present_seconds_; }

 private:
  HWND window_;
  RECT client_ = {};
  int width_ = 0;
  int height_ = 0;
  ui::RenderFactory_GdiPlus factory_;
  std::unique_ptr<ui::IRenderContext> picture_;
  std::unique_ptr<ui::IRenderContext> surface_;
  int presents_ = 0;
  double present_seconds_ = 0;
};

// Times per frame of a scene over the rounds, with the part of each round
// spent presenting and in the scene's messages.
struct SceneTimes {
  std::vector<double> frame_ms;
  std::vector<double> present_ms;
  std::vector<double> message_ms;
};

void PrintScene(const std::wstring& name,
                const SceneTimes& scene,
                const SceneTimes& floor,
                double goal) {
  const double scene_median = bench_timing::Median(scene.frame_ms);
  const double floor_median = bench_timing::Median(floor.frame_ms);
  wprintf(
      L"%ls: launcher min %.3f ms median %.3f ms, peer min %.3f ms median %.3f ms, ratio %.2f "
      L"(goal <= %g); present %.3f ms of it, the floor's %.3f ms",
      name.c_str(), bench_timing::Min(scene.frame_ms), scene_median,
      bench_timing::Min(floor.frame_ms), floor_median,
      scene_median / floor_median, goal, bench_timing::Median(scene.present_ms),
      bench_timing::Median(floor.present_ms));
  if (!scene.message_ms.empty())
    wprintf(L"; messages %.3f ms", bench_timing::Median(scene.message_ms));
  wprintf(L"\n");
  fflush(stdout);
}

// A window of the launcher in `language`, shown on the download page, laid
// out and painted once; null when it never came.
MainForm* ShowLauncherWindow(tools::ThemeShots* shots,
                             LauncherStore* store,
                             const std::wstring& language,
                             const std::string& common) {
  shots->UseLanguage(language);
  tools::shot_state::Fill(store);
  {
    pbase::AutoLock hold(store->lock);
    store->envConfig.language.assign(language.begin(), language.end());
    store->envConfig.languageType = tools::LanguageTypeOf(language);
  }
  store->ApplyCommonConfig(common);
  auto* form = new MainForm(store);
  HWND window = form->CreateAndShow();
  if (!window)
    return nullptr;
  ShowDownloadPage(window, store);
  if (!tools::WaitPresented(form)) {
    ::DestroyWindow(window);
    return nullptr;
  }
  tools::Pump(300);
  return form;
}

std::wstring SceneName(const std::wstring& language, const wchar_t* scene) {
  return L"render-main-" + language + L"-" +
         std::to_wstring(ui::DpiManager::GetInstance()->GetScale()) + L"%-" + scene;
}

// The unchanged window and the changing figures against the floor, in one
// language; false when a frame did not reach the screen.
bool TimeScenes(tools::ThemeShots* shots,
                const std::wstring& language,
                const std::string& common,
                int rounds,
                int frames) {
  LauncherStore store;
  MainForm* form = ShowLauncherWindow(shots, &store, language, common);
  if (!form)
    return false;
  HWND window = form->GetHWND();
  RECT client = {};
  ::GetClientRect(window, &client);
  const ui::Rect whole(client);
  ChangingFigures figures(rounds * frames + 1);

  auto repaint_unchanged = [&] {
    form->Invalidate(whole);
    form->Paint();
  };
  SceneTimes unchanged, changing, floor_times, figures_floor_times;
  double message_seconds = 0;
  // The parts of the window each figures frame of the current round handed
  // over, which the figures' floor hands over in turn.
  std::vector<std::vector<RECT>> handed(static_cast<size_t>(frames));
  size_t frame_index = 0;
  auto repaint_figures = [&] {
    const double start = bench_timing::Now();
    figures.SendNext(window);
    message_seconds += bench_timing::Now() - start;
    std::vector<RECT>& parts = handed[frame_index++ % handed.size()];
    parts.clear();
    Presents().handed = &parts;
    form->Paint();
    Presents().handed = nullptr;
  };
  // One of each first: lazy set-up is not measured. The floor's picture is
  // the window as it then stands.
  repaint_unchanged();
  repaint_figures();
  repaint_unchanged();
  Floor floor(window, form->GetOffscreen());
  floor.Draw();
  ::GdiFlush();

  const int presents_before = form->GetPresentCount();
  const int floor_before = floor.presents();
  int floor_frames = 0;
  // A round of `frames` frames, with the part of it `presented` (seconds so
  // far) grew by.
  auto time_round = [&](const std::function<void()>& frame,
                        const std::function<double()>& presented, SceneTimes* times) {
    const double presented_before = presented();
    message_seconds = 0;
    times->frame_ms.push_back(bench_timing::FrameMs(frames, frame));
    times->present_ms.push_back((presented() - presented_before) * 1000.0 / frames);
  };
  auto window_presented = [] { return Presents().seconds; };
  for (int round = 0; round < rounds; ++round) {
    time_round(repaint_unchanged, window_presented, &unchanged);
    frame_index = 0;
    time_round(repaint_figures, window_presented, &changing);
    changing.message_ms.push_back(message_seconds * 1000.0 / frames);
    time_round([&] { floor.Draw(); }, [&] { return floor.present_seconds(); }, &floor_times);
    floor_frames += frames;
    frame_index = 0;
    time_round(
        [&] {
          for (const RECT& part : handed[frame_index++ % handed.size()]) {
            floor.Draw(part);
            ++floor_frames;
          }
        },
        [&] { return floor.present_seconds(); }, &figures_floor_times);
    fwprintf(stderr,
             L"  %ls round %d: unchanged %.3f ms (present %.3f), figures %.3f ms (present %.3f, "
             L"messages %.3f), floor %.3f ms (present %.3f), figures' floor %.3f ms (present "
             L"%.3f) per frame\n",
             language.c_str(), round + 1, unchanged.frame_ms.back(), unchanged.present_ms.back(),
             changing.frame_ms.back(), changing.present_ms.back(), changing.message_ms.back(),
             floor_times.frame_ms.back(), floor_times.present_ms.back(),
             figures_floor_times.frame_ms.back(), figures_floor_times.present_ms.back());
  }
  bool all = true;
  // Every repaint, and every frame of the floor, reached the screen: a frame
  // whose figures changed nothing would present nothing.
  const int painted = form->GetPresentCount() - presents_before;
  if (painted < 2 * rounds * frames || floor.presents() - floor_before < floor_frames) {
    fwprintf(stderr, L"main render bench: %ls presented %d of %d frames, the floor %d of %d\n",
             language.c_str(), painted, 2 * rounds * frames, floor.presents() - floor_before,
             floor_frames);
    all = false;
  }
  PrintScene(SceneName(language, L"unchanged"), unchanged, floor_times, 1.5);
  PrintScene(SceneName(language, L"figures"), changing, figures_floor_times, 2);
  all = tools::SaveRender(form, shots->out() + L"\\main-" + language + L".png") && all;
  ::DestroyWindow(window);
  tools::Pump(50);
  return all;
}

// The first frame after a switch from `from` to `to` (see the header), with
// the floor's median of one round before it; false when the switch's frame
// did not reach the screen.
bool TimeSwitch(tools::ThemeShots* shots,
                const std::wstring& from,
                const std::wstring& to,
                const std::string& common,
                int frames) {
  LauncherStore store;
  MainForm* form = ShowLauncherWindow(shots, &store, from, common);
  if (!form)
    return false;
  HWND window = form->GetHWND();
  RECT client = {};
  ::GetClientRect(window, &client);
  form->Invalidate(ui::Rect(client));
  form->Paint();
  Floor floor(window, form->GetOffscreen());
  floor.Draw();
  ::GdiFlush();
  std::vector<double> floor_ms, floor_present_ms;
  for (int f = 0; f < frames; ++f) {
    const double present_before = floor.present_seconds();
    floor_ms.push_back(bench_timing::FrameMs(1, [&] { floor.Draw(); }));
    floor_present_ms.push_back((floor.present_seconds() - present_before) * 1000.0);
  }

  // The switch as the settings make it: the store's language, then its
  // switch (fonts, skin and language file, the common texts), then the
  // reload the store asks the main window for.
  const int presents_before = form->GetPresentCount();
  const double start = bench_timing::Now();
  {
    pbase::AutoLock hold(store.lock);
    store.envConfig.language.assign(to.begin(), to.end());
    store.envConfig.languageType = tools::LanguageTypeOf(to);
  }
  const bool switched = store.ApplyLanguage(to);
  ::SendMessageW(window, LauncherMessage::kReloadAll, 0, 0);
  const double switched_at = bench_timing::Now();
  const double present_before = Presents().seconds;
  form->Paint();
  ::GdiFlush();
  const double painted_at = bench_timing::Now();
  const double present_ms = (Presents().seconds - present_before) * 1000.0;
  const bool presented = form->GetPresentCount() > presents_before;
  const double switch_ms = (switched_at - start) * 1000.0;
  const double frame_ms = (painted_at - switched_at) * 1000.0;
  const double floor_median = bench_timing::Median(floor_ms);
  wprintf(
      L"%ls: switch %.3f ms, first frame %.3f ms (present %.3f ms), floor median %.3f ms "
      L"(present %.3f ms), frame ratio %.2f\n",
      SceneName(from + L"-to-" + to, L"switch").c_str(), switch_ms, frame_ms, present_ms,
      floor_median, bench_timing::Median(floor_present_ms), frame_ms / floor_median);
  fflush(stdout);
  if (!switched || !presented) {
    fwprintf(stderr, L"main render bench: the switch from %ls to %ls %ls\n", from.c_str(),
             to.c_str(), switched ? L"presented nothing" : L"did not happen");
  }
  bool all = switched && presented;
  all = tools::SaveRender(form, shots->out() + L"\\main-" + from + L"-to-" + to + L".png") && all;
  ::DestroyWindow(window);
  tools::Pump(50);
  return all;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // "--switch" is this tool's own; the rest are the screenshot tools'.
  bool switch_mode = false;
  std::vector<wchar_t*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::wstring(argv[i]) == L"--switch")
      switch_mode = true;
    else
      args.push_back(argv[i]);
  }
  tools::ThemeShots shots(L"tvl_main_render_bench");
  if (!shots.Start(static_cast<int>(args.size()), args.data()))
    return tools::kUsageError;
  if (switch_mode && shots.languages().size() != 2) {
    fwprintf(stderr, L"tvl_main_render_bench: --switch takes two languages, FROM and TO\n");
    return shots.Finish(false);
  }
  const int rounds = EnvInt("TVL_BENCH_RUNS", 7);
  const int frames = EnvInt("TVL_BENCH_FRAMES", 20);
  std::string common;
  FileUtil::ReadTextFile(shots.resources() + L"\\themes\\default\\common_config.json", &common);
  TimeWindowPresents();
  bool all = true;
  if (switch_mode) {
    all = TimeSwitch(&shots, shots.languages()[0], shots.languages()[1], common, frames);
  } else {
    for (const std::wstring& language : shots.languages())
      all = TimeScenes(&shots, language, common, rounds, frames) && all;
  }
  ui::SetLayeredPresentForTesting(nullptr);
  return shots.Finish(all);
}
