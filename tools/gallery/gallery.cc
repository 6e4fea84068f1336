// Draws the render layer's fixed gallery scene into a memory bitmap through
// the render context and saves it as a PNG, for a person to look at: colours
// with fade, a nine-grid image at 100 % and 150 %, a tiled image, text in
// every alignment with ellipsis, gradient and outlined text, Thai and Arabic
// text, the two frames of a GIF side by side, and a clipped fill.
//
//   tvl_gallery OUTPUT.png FIXTURE_IMAGE_FOLDER
//
// Exit status 0 when the PNG was written. One thread; GDI+ runs for main's
// duration and every drawing object is gone before it stops.
#include <windows.h>

#include <stdio.h>

#include <memory>
#include <string>

#include "ui/core/dpi_manager.h"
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

// The drawing functions place everything at fixed pixel positions inside this canvas, so a new
// size here does not move or stretch the scene. Run uses the same pair for the context size, and
// the image calls pass it as their first rectangle.
constexpr int kWidth = 960;
constexpr int kHeight = 720;
constexpr uint32_t kLabel = 0xFFD8DCE0u;

// Returns null after naming the path on stderr. A missing fixture does not stop the scene: the
// drawing functions skip a null image, and Run turns it into exit status 2 once the PNG is
// written.
std::unique_ptr<ui::ImageInfo> LoadImage(const std::wstring& folder, const wchar_t* name) {
  const std::wstring path = folder + L"\\" + name;
  std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(path.c_str()));
  std::unique_ptr<ui::ImageInfo> image = ui::ImageInfo::LoadFromBitmap(bitmap, path);
  if (!image)
    fwprintf(stderr, L"gallery: cannot load %ls\n", path.c_str());
  return image;
}

// The text box runs from x to 10 pixels short of the right edge and is 16 pixels high, enough for
// one line. The font id "label" must have been added by Run first.
void Label(ui::IRenderContext* context, int x, int y, const std::wstring& text) {
  context->DrawText(Rect(x, y, kWidth - 10, y + 16), text, kLabel, L"label", DT_SINGLELINE, 255,
                    false);
}

void DrawFades(ui::IRenderContext* context) {
  Label(context, 20, 12, L"DrawColor 0xFF3080F0 at fade 255, 200, 147, 100, 50, 0");
  // A checker behind the swatches shows what the fade lets through.
  for (int i = 0; i < 12; ++i) {
    // Each pass paints one white cell in the upper row and one in the lower row, shifted right by
    // a cell. For i = 0 these are x 20 to 40 above and 40 to 60 below; the 40 pixel step leaves
    // the dark background showing as the other cells.
    context->DrawColor(Rect(20 + i * 40, 32, 40 + i * 40, 52), 0xFFFFFFFFu, 255);
    context->DrawColor(Rect(40 + i * 40, 52, 60 + i * 40, 72), 0xFFFFFFFFu, 255);
  }
  const uint8_t fades[] = {255, 200, 147, 100, 50, 0};
  for (int i = 0; i < 6; ++i) {
    // Swatches are 70 wide on an 80 pixel step, so i = 1 covers x 100 to 170. The last one ends at
    // 490, just inside the checker, which ends at 500.
    context->DrawColor(Rect(20 + i * 80, 32, 90 + i * 80, 72), 0xFF3080F0u, fades[i]);
  }
}

void DrawImages(ui::IRenderContext* context,
                const ui::ImageInfo* grid,
                const ui::ImageInfo* pattern) {
  Label(context, 20, 88, L"Nine-grid at 100 % and 150 % (corners 8), tiled pattern");
  if (grid) {
    const Rect source(0, 0, grid->width(), grid->height());
    // The corners stay at 8 in both nine-grid calls. Scaling them here for the second call as well
    // would apply the 150 % twice.
    const Rect corners(8, 8, 8, 8);
    const Rect at100(20, 110, 220, 170);
    context->DrawImage(Rect(0, 0, kWidth, kHeight), grid->GetFrame(0), grid->has_alpha(), at100,
                       source, corners, 255, false, false);
    // At 150 % the caller scales the destination once; the corners are scaled
    // by the context.
    ui::DpiManager* dpi = ui::DpiManager::GetInstance();
    // The DPI manager is a shared instance, so this changes the scale for other code that reads it
    // too. It has to be in force both for ScaleRect and for the DrawImage call, where the context
    // scales the corners.
    dpi->SetDpiAware(true);
    dpi->SetScaleFromDpi(144);
    RECT at150 = {0, 0, 200, 60};
    dpi->ScaleRect(&at150);
    // 144 / 96 is 1.5, so the 200 by 60 rectangle has become 300 by 90. Moving it only after
    // scaling keeps its origin at (240, 110); moved first, x would have become 360. It now ends at
    // x 540, clear of the pattern at 560.
    OffsetRect(&at150, 240, 110);
    context->DrawImage(Rect(0, 0, kWidth, kHeight), grid->GetFrame(0), grid->has_alpha(),
                       Rect(at150), source, corners, 255, false, false);
    // Back to 100 % before anything else is drawn, since the rest of the scene is laid out in
    // unscaled pixels.
    dpi->SetScaleFromDpi(96);
    dpi->SetDpiAware(false);
  }
  if (pattern) {
    context->DrawImage(Rect(0, 0, kWidth, kHeight), ui::NativeImage(pattern->GetFrameImage(0)),
                       Rect(560, 110, 760, 200), Rect(0, 0, pattern->width(), pattern->height()),
                       Rect(), 255, true, true);
    // The same tiling again at fade 128, to compare with the opaque one on its left.
    context->DrawImage(Rect(0, 0, kWidth, kHeight), ui::NativeImage(pattern->GetFrameImage(0)),
                       Rect(780, 110, 940, 200), Rect(0, 0, pattern->width(), pattern->height()),
                       Rect(), 128, true, true);
  }
}

void DrawAlignments(ui::IRenderContext* context) {
  Label(context, 20, 210, L"DrawText: left/centre/right x top/middle/bottom, end ellipsis");
  // Rows pick the vertical flag and columns the horizontal one. DT_LEFT and DT_TOP are zero, so
  // the top left cell adds no alignment bits. DT_VCENTER and DT_BOTTOM count only together with
  // DT_SINGLELINE, which is why the call below always sets it.
  const uint32_t horizontal[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  const uint32_t vertical[] = {DT_TOP, DT_VCENTER, DT_BOTTOM};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Boxes are 140 by 38 with gaps of 10 and 6. Row 2, column 1 gives x 170 to 310 and y 320 to
      // 358, drawn centred at the bottom.
      const Rect box(20 + column * 150, 232 + row * 44, 160 + column * 150, 270 + row * 44);
      context->DrawRect(box, 1, 0xFF607080u);
      // Only the middle cell gets a text too long for its box, so that one shows the ellipsis and
      // the other eight show the alignment.
      const bool long_text = row == 1 && column == 1;
      context->DrawText(box, long_text ? L"A caption far too long for its box" : L"Tarnvale",
                        0xFFFFFFFFu, L"text",
                        horizontal[column] | vertical[row] | DT_SINGLELINE | DT_END_ELLIPSIS, 255,
                        false);
    }
  }
  context->DrawText(Rect(480, 232, 940, 270), L"Faded text (fade 128)", 0xFFFFFFFFu, L"text",
                    DT_SINGLELINE | DT_VCENTER, 128, false);
  // The measured size is painted as a faint panel and the same text, font and flags are drawn from
  // the same corner. A wrong measurement shows as text that overruns the panel or falls short of
  // it; the text's own box is wider, so it does not hide the difference.
  const Rect measured = context->MeasureText(L"Measured width", L"text", DT_SINGLELINE, -1);
  context->DrawColor(Rect(480, 280, 480 + measured.Width(), 280 + measured.Height()), 0x40FFFFFFu,
                     255);
  context->DrawText(Rect(480, 280, 940, 320), L"Measured width", 0xFFFFFFFFu, L"text",
                    DT_SINGLELINE, 255, false);
}

// Every sample gets its own effect object, so an outline, gradient or spacing set for one cannot
// carry over to the next. The context is lent a raw pointer; the unique_ptr here keeps the effect
// alive through the call.
void DrawEffects(ui::RenderFactory_GdiPlus* factory, ui::IRenderContext* context) {
  Label(context, 20, 370, L"Text effects: gradient, outline (n = 4), gradient outline, spaced");
  std::unique_ptr<ui::ITextEffect> gradient = factory->CreateTextEffect();
  gradient->SetGradient(0xFFFFE060u, 0xFFFF4020u, 1.0f, 1.0f);
  context->DrawTextWithEffect(Rect(20, 390, 300, 440), L"Gradient", 0xFFFFFFFFu, L"big", 0,
                              gradient.get(), false);
  std::unique_ptr<ui::ITextEffect> outline = factory->CreateTextEffect();
  outline->AddOutline(0xFF2040FFu, 0xFF000000u, 4, false);
  context->DrawTextWithEffect(Rect(300, 390, 560, 440), L"Outline", 0xFFFFFFFFu, L"big", 0,
                              outline.get(), false);
  std::unique_ptr<ui::ITextEffect> both = factory->CreateTextEffect();
  both->AddOutline(0xFF00C0FFu, 0xFF8000FFu, 5, true);
  both->SetGradient(0xFFFFFFFFu, 0xFFA0A0A0u, 1.0f, 1.0f);
  context->DrawTextWithEffect(Rect(560, 390, 940, 440), L"Both", 0xFFFFFFFFu, L"big", 0, both.get(),
                              false);
  std::unique_ptr<ui::ITextEffect> spaced = factory->CreateTextEffect();
  spaced->SetCharacterSpacing(6);
  spaced->AddOutline(0xFF000000u, 0xFF000000u, 2, false);
  context->DrawTextWithEffect(Rect(20, 440, 460, 480), L"Spaced out", 0xFFFFD040u, L"text", 0,
                              spaced.get(), false);
}

void DrawScripts(ui::RenderFactory_GdiPlus* factory, ui::IRenderContext* context) {
  Label(context, 20, 490, L"Thai and Arabic: plain, and spaced by clusters and joining runs");
  const std::wstring thai = L"\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35\u0e04\u0e23\u0e31\u0e1a";
  const std::wstring arabic = L"\u0645\u0631\u062d\u0628\u0627 \u0628\u0643\u0645";
  context->DrawText(Rect(20, 510, 240, 545), thai, 0xFFFFFFFFu, L"thai", DT_SINGLELINE, 255, false);
  context->DrawText(Rect(240, 510, 460, 545), arabic, 0xFFFFFFFFu, L"arabic",
                    DT_SINGLELINE | DT_RIGHT, 255, false);
  // Thai vowel and tone marks sit on their consonant and Arabic letters join to their neighbours,
  // so spacing put between single characters would tear them apart. The plain drawings on the left
  // are there for comparison.
  std::unique_ptr<ui::ITextEffect> spaced = factory->CreateTextEffect();
  spaced->SetCharacterSpacing(4);
  context->DrawTextWithEffect(Rect(480, 510, 700, 545), thai, 0xFF80FF80u, L"thai", 0, spaced.get(),
                              false);
  std::unique_ptr<ui::ITextEffect> spaced_rtl = factory->CreateTextEffect();
  spaced_rtl->SetCharacterSpacing(4);
  context->DrawTextWithEffect(Rect(700, 510, 940, 545), arabic, 0xFF80FF80u, L"arabic", DT_RIGHT,
                              spaced_rtl.get(), false);
}

void DrawFramesAndClip(ui::IRenderContext* context, const ui::ImageInfo* gif) {
  Label(context, 20, 560, L"Both frames of the GIF; a fill clipped to a rounded rectangle");
  if (gif) {
    // There is room for two frames only: they start at x 20 and 110, and a third at 200 would run
    // into the clipped fill, which begins at 240.
    for (size_t k = 0; k < gif->frame_count() && k < 2; ++k) {
      const int x = 20 + static_cast<int>(k) * 90;
      context->DrawImage(Rect(0, 0, kWidth, kHeight), gif->GetFrame(k), gif->has_alpha(),
                         Rect(x, 580, x + 80, 660), Rect(0, 0, gif->width(), gif->height()), Rect(),
                         255, false, false);
      context->DrawText(Rect(x, 664, x + 80, 680),
                        std::to_wstring(gif->GetFrameDelay(k) * 10) + L" ms", kLabel, L"label",
                        DT_SINGLELINE | DT_CENTER, 255, false);
    }
  }
  // The fill below covers the whole canvas, so the clips alone give it its shape. The two overlap
  // in x 240 to 420 and y 580 to 680, which leaves rounded corners on the left and a straight cut
  // on the right. Two clips are set, so ClearClip is called twice; the shapes after it lie outside
  // that area.
  context->SetRoundClip(Rect(240, 580, 440, 680), 40, 40);
  context->SetClip(Rect(200, 560, 420, 700));
  context->DrawColor(Rect(0, 0, kWidth, kHeight), 0xFF40C070u, 255);
  context->ClearClip();
  context->ClearClip();
  context->FillEllipse(Rect(470, 580, 570, 680), 0xC0F06040u);
  context->DrawRoundRect(Rect(590, 580, 760, 680), SIZE{30, 30}, 3, 0xFFFFFFFFu);
  context->DrawLine(Rect(780, 580, 940, 680), 2, 0xFFFFD040u);
}

// Wraps the context's own pixels instead of copying them, so the context must stay alive and
// unchanged until the save is done. The row step is width times 4, 3840 bytes here, and is
// positive because the top row comes first.
bool SavePng(ui::IRenderContext* context, const std::wstring& path) {
  // The DIB holds premultiplied pixels, top row first.
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (G::GdipCreateBitmapFromScan0(context->GetWidth(), context->GetHeight(),
                                   context->GetWidth() * 4, PixelFormat32bppPARGB,
                                   context->GetBits(), &bitmap) != Gdiplus::Ok) {
    return false;
  }
  ui::ScopedImage image(bitmap);
  // The PNG encoder's class id.
  const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
  return G::GdipSaveImageToFile(bitmap, path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

// Returns 0 on success, 1 when the canvas cannot be made or the PNG cannot be written, and 2 when
// the PNG was written but a fixture image was missing from it.
int Run(const std::wstring& output, const std::wstring& fixtures) {
  ui::g_textAntiAlias = true;
  // The drawing functions refer to fonts by these ids, so they must be added before the first Draw
  // call.
  ui::UiGlobals::AddFont(L"label", L"Tahoma", 12, false, false, false, false);
  ui::UiGlobals::AddFont(L"text", L"Tahoma", 14, false, false, false, true);
  ui::UiGlobals::AddFont(L"big", L"Tahoma", 34, true, false, false, false);
  ui::UiGlobals::AddFont(L"thai", L"Loma", 18, false, false, false, false);
  ui::UiGlobals::AddFont(L"arabic", L"DejaVu Sans", 18, false, false, false, false);

  std::unique_ptr<ui::ImageInfo> grid = LoadImage(fixtures, L"nine_grid.png");
  std::unique_ptr<ui::ImageInfo> pattern = LoadImage(fixtures, L"pattern.png");
  std::unique_ptr<ui::ImageInfo> gif = LoadImage(fixtures, L"two_frames.gif");

  ui::RenderFactory_GdiPlus factory;
  std::unique_ptr<ui::IRenderContext> context = factory.CreateRenderContext();
  if (!context->Resize(kWidth, kHeight))
    return 1;
  context->Clear();
  // An opaque background over the full canvas is what lets the alpha be restored everywhere at the
  // end.
  context->DrawColor(Rect(0, 0, kWidth, kHeight), 0xFF23272Eu, 255);
  DrawFades(context.get());
  DrawImages(context.get(), grid.get(), pattern.get());
  DrawAlignments(context.get());
  DrawEffects(&factory, context.get());
  DrawScripts(&factory, context.get());
  DrawFramesAndClip(context.get(), gif.get());
  // GDI blits leave alpha bytes undefined; the scene is opaque throughout.
  context->RestoreAlpha(Rect(0, 0, kWidth, kHeight), Rect(), 0);

  const bool saved = SavePng(context.get(), output);
  // Done whether or not the save worked, and while the caller's GDI+ session is still running.
  ui::UiGlobals::RemoveAllNamedResources();
  if (!saved) {
    fwprintf(stderr, L"gallery: cannot write %ls\n", output.c_str());
    return 1;
  }
  wprintf(L"gallery: wrote %ls (%dx%d)\n", output.c_str(), kWidth, kHeight);
  return (grid && pattern && gif) ? 0 : 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    fwprintf(stderr, L"usage: tvl_gallery OUTPUT.png FIXTURE_IMAGE_FOLDER\n");
    return 64;
  }
  // Declared before Run is called, so it outlives the images, effects and context, which are all
  // locals of Run and the functions below it.
  ui::GdiplusSession session;
  if (!session.started())
    return 1;
  return Run(argv[1], argv[2]);
}
