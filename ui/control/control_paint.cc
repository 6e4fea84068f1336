// How a control paints: the blended, cached and direct paths, the fixed
// order of the paint steps, image lookup and drawing, borders, and the GIF
// playback of the background image on the timer manager.
#include <windows.h>

#include <shlwapi.h>

#include <algorithm>

#include "ui/box/box.h"
#include "ui/control/control.h"
#include "ui/control/control_image_source.h"
#include "ui/core/image_info.h"
#include "ui/core/resource_path.h"
#include "ui/core/timer_manager.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"
#include "ui/render/auto_clip.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"

namespace ui {
namespace {

// An alpha or fade value as the byte a render context takes.
uint8_t ToByte(int value) {
  return static_cast<uint8_t>(std::min(255, std::max(0, value)));
}

}  // namespace

int GifFrameDelayMs(uint32_t hundredths) {
  const uint64_t ms = static_cast<uint64_t>(hundredths) * 10;
  if (ms < 30)
    return 100;
  if (ms < 50)
    return 50;
  return static_cast<int>(std::min<uint64_t>(ms, INT32_MAX));
}

IRenderContext* Control::GetRenderCache() {
  if (!render_cache_)
    if (IRenderFactory* factory = UiGlobals::GetRenderFactory())
      render_cache_ = factory->CreateRenderContext();
  return render_cache_.get();
}

void Control::PaintBlended(IRenderContext* context, const Rect& rect) {
  if (alpha_ == 0)
    return;
  const Rect clip = rect.Intersect(pos_);
  if (clip.IsEmpty())
    return;
  const bool round_clip = border_round_.width > 0 || border_round_.height > 0;
  const uint8_t alpha = ToByte(alpha_);
  const int32_t width = pos_.Width();
  const int32_t height = pos_.Height();

  // Renders the own content into the cache at (0, 0).
  auto render_into_cache = [&](IRenderContext* cache, bool with_children) {
    cache->Clear();
    {
      const AutoClip bounds_clip(cache, Rect(0, 0, width, height), clip_);
      const AutoClip corner_clip(cache, Rect(0, 0, width, height), border_round_.width,
                                 border_round_.height, round_clip);
      const bool old_mode = context->SetRenderTransparent(true);
      const Point old_origin =
          cache->OffsetWindowOrg(Point{pos_.left + render_offset_.x, pos_.top + render_offset_.y});
      Paint(cache, pos_);
      if (with_children)
        PaintChildren(context, rect);
      cache->SetWindowOrg(old_origin);
      context->SetRenderTransparent(old_mode);
    }
    cache_dirty_ = false;
  };

  if (alpha < 255) {
    IRenderContext* cache = GetRenderCache();
    if (cache == nullptr)
      return;
    cache->Resize(width, height);
    std::weak_ptr<pbase::WeakFlag> alive = GetWeakFlag();
    render_into_cache(cache, true);
    if (alive.expired())
      return;
    context->AlphaBlend(clip.left, clip.top, clip.Width(), clip.Height(), cache->GetDC(),
                        clip.left - pos_.left, clip.top - pos_.top, clip.Width(), clip.Height(),
                        alpha);
    // A fading control renders afresh on every paint.
    render_cache_.reset();
    return;
  }
  if (use_cache_) {
    IRenderContext* cache = GetRenderCache();
    if (cache == nullptr)
      return;
    if (cache->Resize(width, height))
      cache_dirty_ = true;
    if (cache_dirty_)
      render_into_cache(cache, false);
    context->AlphaBlend(clip.left, clip.top, clip.Width(), clip.Height(), cache->GetDC(),
                        clip.left - pos_.left, clip.top - pos_.top, clip.Width(), clip.Height(),
                        255);
    PaintChildren(context, rect);
    return;
  }
  const AutoClip bounds_clip(context, pos_, clip_);
  const AutoClip corner_clip(context, pos_, border_round_.width, border_round_.height,
                             round_clip);
  const Point old_origin = context->OffsetWindowOrg(render_offset_);
  Paint(context, rect);
  PaintChildren(context, rect);
  context->SetWindowOrg(old_origin);
}

void Control::Paint(IRenderContext* context, const Rect& rect) {
  paint_rect_ = rect.Intersect(pos_);
  if (paint_rect_.IsEmpty())
    return;
  PaintBackgroundColor(context);
  PaintBackgroundImage(context);
  PaintStateColor(context);
  PaintStateImage(context);
  PaintText(context);
  PaintBorder(context);
}

void Control::PaintChildren(IRenderContext*, const Rect&) {}

void Control::PaintBackgroundColor(IRenderContext* context) {
  if (bk_color_.empty())
    return;
  const uint32_t color = UiGlobals::GetTextColor(bk_color_);
  if (color == 0)
    return;
  // A translucent colour fills the whole control: filling only the
  // repainted part would stack its alpha where parts overlap.
  const bool opaque = (color >> 24) == 0xFF;
  context->DrawColor(opaque ? paint_rect_ : pos_, color, 255);
}

bool Control::PaintsOpaqueBackground() const {
  if (alpha_ != 255 || !IsVisible() || render_offset_.x != 0 || render_offset_.y != 0)
    return false;
  if (!bk_color_.empty() && (UiGlobals::GetTextColor(bk_color_) >> 24) == 0xFF)
    return true;
  const ImageDescriptor& image = background_image_.descriptor;
  const ImageInfo* info = background_image_.image.get();
  if (image.file.empty() || info == nullptr || info->has_alpha() || info->IsAnimated() ||
      image.fade != 255 || image.xtiled || image.ytiled || image.corner.left != 0 ||
      image.corner.top != 0 || image.corner.right != 0 || image.corner.bottom != 0) {
    return false;
  }
  // A source reaching past the picture draws nothing where it does.
  const Rect source = ImageSource(image, info->width(), info->height());
  if (source.IsEmpty() || source.left < 0 || source.top < 0 || source.right > info->width() ||
      source.bottom > info->height()) {
    return false;
  }
  const Rect dest = ImageDestination(image, pos_);
  return dest.left <= pos_.left && dest.top <= pos_.top && dest.right >= pos_.right &&
         dest.bottom >= pos_.bottom;
}

void Control::PaintBackgroundImage(IRenderContext* context) {
  DrawImage(context, background_image_);
}

void Control::PaintStateColor(IRenderContext* context) {
  state_colors_.PaintStatusColor(state_, GetHotFade(),
                                 [this, context](const std::wstring& name, int alpha) {
                                   if (name.empty())
                                     return;
                                   const uint32_t color = UiGlobals::GetTextColor(name);
                                   if (color != 0)
                                     context->DrawColor(paint_rect_, color, ToByte(alpha));
                                 });
}

void Control::PaintStateImage(IRenderContext* context) {
  for (StateImageType type : {kStateImageBackground, kStateImageForeground}) {
    if (StateImage* set = state_images_.Get(type))
      set->PaintStatusImage(context, state_, std::wstring());
  }
}

void Control::PaintStateImagesOf(IRenderContext* context,
                                 ControlState state,
                                 const HotFade& fade) {
  auto draw = [this, context](Image& image, const std::wstring& modifier, int alpha) {
    return DrawImage(context, image, modifier, alpha);
  };
  for (StateImageType type : {kStateImageBackground, kStateImageForeground}) {
    if (StateImage* set = state_images_.Get(type))
      set->PaintStatusImage(state, std::wstring(), fade, draw);
  }
}

void Control::PaintText(IRenderContext*) {}

void Control::PaintBorder(IRenderContext* context) {
  if (border_color_.empty())
    return;
  const uint32_t color = UiGlobals::GetTextColor(border_color_);
  if (color == 0)
    return;
  const Rect& sides = side_border_sizes_;
  const Rect& p = pos_;
  if (sides.left > 0) {
    const int32_t x = p.left + sides.left / 2;
    context->DrawLine(Rect(x, p.top, x, p.bottom - (sides.left == 1 ? 1 : 0)), sides.left, color);
  }
  if (sides.top > 0) {
    const int32_t y = p.top + sides.top / 2;
    context->DrawLine(Rect(p.left, y, p.right - (sides.top == 1 ? 1 : 0), y), sides.top, color);
  }
  if (sides.right > 0) {
    const int32_t x = p.right - (sides.right + 1) / 2;
    context->DrawLine(Rect(x, p.top, x, p.bottom - (sides.right == 1 ? 1 : 0)), sides.right, color);
  }
  if (sides.bottom > 0) {
    const int32_t y = p.bottom - (sides.bottom + 1) / 2;
    context->DrawLine(Rect(p.left, y, p.right - (sides.bottom == 1 ? 1 : 0), y), sides.bottom,
                      color);
  }
  if (sides.left < 1 && sides.top < 1 && sides.right < 1 && sides.bottom < 1 && border_size_ >= 1) {
    const int32_t inset = border_size_ / 2;
    const int32_t odd = border_size_ % 2;
    const Rect box(p.left + inset, p.top + inset, p.right - inset - odd, p.bottom - inset - odd);
    if (border_round_.width > 0 || border_round_.height > 0)
      context->DrawRoundRect(box, SIZE{border_round_.width, border_round_.height}, border_size_,
                             color);
    else
      context->DrawRect(box, border_size_, color);
  }
}

std::wstring Control::ResolveImageFile(const std::wstring& file) const {
  // A UNC or device path, or one outside the resource root, is never opened;
  // a relative name is taken in the window's folder.
  const std::wstring folder = window_ != nullptr ? window_->GetResourcePath() : std::wstring();
  if (!UiGlobals::IsSkinFileAllowed(file, folder))
    return std::wstring();
  std::wstring path = file;
  if (::PathIsRelativeW(path.c_str()))
    path = UiGlobals::GetResourcePath() + folder + L"\\" + path;
  path = ResourcePath::Normalize(path);
  const std::wstring language = UiGlobals::GetImageLanguage();
  if (adapt_language_ && !language.empty()) {
    const size_t dot = path.rfind(L'.');
    if (dot != std::wstring::npos) {
      const std::wstring candidate =
          path.substr(0, dot) + L"_" + language + L"." + path.substr(dot + 1);
      bool exists = false;
      if (UiGlobals::HasResourceZip()) {
        exists =
            UiGlobals::FindZipEntry(ResourcePath::ToZipEntryName(candidate), nullptr, nullptr) == 0;
      } else {
        exists = ::GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES;
      }
      if (exists)
        path = candidate;
    }
  }
  return path;
}

void Control::ResolveImagePath(Image& image) {
  if (image.image)
    return;
  const std::wstring path = ResolveImageFile(image.descriptor.file);
  if (!path.empty())
    image.image = GetControlImage(path);
}

bool Control::DrawImage(IRenderContext* context,
                        Image& image,
                        const std::wstring& modifier,
                        int fade) {
  if (image.descriptor.file.empty())
    return false;
  // An image drawn fully transparent (a hover or pushed picture while its
  // fade stands at 0) is neither decoded nor drawn: buttons carry several
  // such pictures each, and decoding them would only slow the first paint.
  // It counts as drawn, as it would have been. A background keeps its path
  // so that a GIF still starts playing.
  if (&image != &background_image_) {
    int effective = fade;
    if (effective == -1) {
      effective = image.descriptor.fade;
      if (!modifier.empty()) {
        ImageDescriptor modified = image.descriptor;
        modified.Parse(modifier);
        effective = modified.fade;
      }
    }
    if (effective <= 0)
      return true;
  }
  ResolveImagePath(image);
  if (!image.image) {
    // Not tried again until the skin names a file anew.
    image.descriptor.Reset();
    return false;
  }
  // A GIF background that may play starts on its first paint; the timer
  // repaints it frame by frame.
  if (background_image_.image && background_image_.image->IsAnimated() && gif_play_allowed_ && !background_image_.playing) {
    GifPlay();
    return true;
  }
  ImageDescriptor copy = image.descriptor;
  if (!modifier.empty())
    copy.Parse(modifier);
  const Rect dest = ImageDestination(copy, pos_);
  const Rect source = ImageSource(copy, image.image->width(), image.image->height());
  const size_t frame = static_cast<size_t>(std::max(0, image.current_frame));
  HBITMAP bitmap = image.image->GetFrame(frame);
  if (bitmap == nullptr)
    return true;
  const uint8_t draw_fade = fade == -1 ? copy.fade : ToByte(fade);
  context->DrawImage(paint_rect_, bitmap, image.image->has_alpha(), dest, source, Rect(copy.corner),
                     draw_fade, copy.xtiled, copy.ytiled);
  return true;
}

namespace {

// How long frame `index` stays on the screen: its own delay and those of the
// frames after it that show the same pixels, up to one round of the loop.
// A GIF's frames that change nothing then cost no timer of their own.
int64_t GifShownForMs(const ImageInfo& image, size_t index) {
  const size_t frames = image.frame_count();
  int64_t shown = GifFrameDelayMs(image.GetFrameDelay(index));
  for (size_t step = 1; step < frames; ++step) {
    const size_t next = (index + step) % frames;
    if (!image.RepeatsPreviousFrame(next))
      break;
    shown += GifFrameDelayMs(image.GetFrameDelay(next));
  }
  return std::min<int64_t>(shown, INT32_MAX);
}

// Whether every frame shows what the one before it showed: the animation is
// a still picture.
bool GifShowsOnePicture(const ImageInfo& image) {
  for (size_t k = 0; k < image.frame_count(); ++k) {
    if (!image.RepeatsPreviousFrame(k))
      return false;
  }
  return true;
}

}  // namespace

void Control::GifPlay() {
  Image& image = background_image_;
  const int32_t play_count = image.descriptor.play_count;
  if (!image.image || !image.image->IsAnimated() || (play_count == 0 && !image.playing) ||
      (play_count > 0 && image.played_loops >= play_count)) {
    image.playing = false;
    gif_timer_flag_.Cancel();
    return;
  }
  const size_t frames = image.image->frame_count();
  auto arm = [this](int64_t delay_ms) {
    gif_timer_flag_.Cancel();
    TimerManager::GetInstance().AddTimer(gif_timer_flag_.GetWeakFlag(),
                                         ToWeakCallback([this] { GifPlay(); }),
                                         static_cast<uint32_t>(delay_ms), -1);
  };
  if (!image.playing) {
    image.current_frame = 0;
    gif_timer_flag_.Cancel();
    image.playing = true;
    // Frames that all show one picture have nothing to play: the first
    // stays, with no timer.
    if (!GifShowsOnePicture(*image.image))
      arm(GifShownForMs(*image.image, 0));
    InvalidateBackgroundImage();
    return;
  }
  const int64_t old_delay = GifShownForMs(*image.image, static_cast<size_t>(image.current_frame));
  // On to the next frame that shows something new; the frames between
  // were shown in the time the last one was held.
  for (size_t step = 0; step < frames; ++step) {
    image.current_frame += 1;
    if (static_cast<size_t>(image.current_frame) >= frames) {
      image.current_frame = 0;
      image.played_loops += 1;
    }
    if (!image.image->RepeatsPreviousFrame(static_cast<size_t>(image.current_frame)))
      break;
  }
  if (play_count > 0 && image.played_loops >= play_count) {
    FinishGifPlay();
    InvalidateBackgroundImage();
    return;
  }
  const int64_t new_delay = GifShownForMs(*image.image, static_cast<size_t>(image.current_frame));
  if (old_delay != new_delay)
    arm(new_delay);
  InvalidateBackgroundImage();
}

void Control::StopGifPlay(int frame) {
  Image& image = background_image_;
  if (!image.image || !image.image->IsAnimated())
    return;
  image.playing = false;
  gif_timer_flag_.Cancel();
  if (frame == 0xFFFF)
    image.current_frame = static_cast<int32_t>(image.image->frame_count()) - 1;
  else if (frame >= 0 && static_cast<size_t>(frame) < image.image->frame_count())
    image.current_frame = frame;
  InvalidateBackgroundImage();
}

void Control::InvalidateBackgroundImage() {
  // A frame changes only where the picture lies: a small animation on a
  // large control (the window's root) must not repaint the whole window.
  InvalidatePart(ImageDestination(background_image_.descriptor, pos_));
}

void Control::FinishGifPlay() {
  gif_play_allowed_ = false;
  StopGifPlay(0xFFFF);
}

void Control::LoadBackgroundImage() {
  if (background_image_.descriptor.file.empty() || background_image_.image)
    return;
  background_image_.image = FindCachedControlImage(ResolveImageFile(background_image_.descriptor.file));
}

void Control::ReleaseRenderCache() {
  background_image_.ClearCache();
}

void Control::ClearImageCache() {
  state_images_.ClearCache();
  background_image_.ClearCache();
}

}  // namespace ui
