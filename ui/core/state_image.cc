/*
 * Decides which pictures and colours stand for a control's state, and carries that decision out
 * through callbacks. A plan is made first, as state and fade pairs or colour and alpha pairs in
 * drawing order; painting then walks it and hands each step on. Both planners treat a running
 * cross-fade first and otherwise fall back from pushed to hot to normal, and from disabled to
 * normal. The map level keeps one set per picture type, gives each its owner and passes cache and
 * scale changes down. Painting through a context draws nothing until an owner is set.
 */
#include "ui/core/state_image.h"

namespace ui {

Image* StateImage::Find(ControlState state) {
  // A lookup must not create an entry, which operator[] would do. The returned pointer stays valid
  // while other states are added, because std::map does not move its elements.
  auto it = images_.find(state);
  return it == images_.end() ? nullptr : &it->second;
}

std::vector<StatusImageDraw> StateImage::PlanStatusImage(ControlState state, const HotFade& hot) {
  Image* normal = Find(kControlStateNormal);
  Image* hot_image = Find(kControlStateHot);
  const int normal_fade = normal ? normal->descriptor.fade : 255;

  if (hot.active && (state == kControlStateNormal || state == kControlStateHot)) {
    const double a = hot.alpha / 255.0;
    const int hot_fade = hot_image ? hot_image->descriptor.fade : 255;
    // The same picture in both states: one draw whose fade moves between the
    // two states' fades.
    if (normal && hot_image && !normal->descriptor.file.empty() &&
        !hot_image->descriptor.file.empty() &&
        normal->descriptor.file == hot_image->descriptor.file &&
        EqualRect(&normal->descriptor.source, &hot_image->descriptor.source)) {
      // With alpha 100, a normal fade of 255 and a hot fade of 100, this gives 155 + 39.2, cut to
      // 194. Two overlaid draws of one translucent picture would come out denser than either
      // state.
      return {{kControlStateHot, static_cast<int>((1 - a) * normal_fade + hot_fade * a)}};
    }
    // The normal picture keeps its full fade underneath while the hot one grows over it: alpha 100
    // with a hot fade of 200 draws hot at 78.
    return {{kControlStateNormal, normal_fade}, {kControlStateHot, static_cast<int>(hot_fade * a)}};
  }

  // An entry made by operator[] but given no descriptor counts as missing, just like an absent
  // one.
  auto missing = [this](ControlState s) {
    Image* image = Find(s);
    return image == nullptr || image->descriptor.descriptor.empty();
  };
  // This test has to come before the hot one: a pushed state turned into hot can then still fall
  // through to normal when hot is missing too.
  if (state == kControlStatePushed && missing(kControlStatePushed)) {
    state = kControlStateHot;
    if (hot_image != nullptr)
      hot_image->descriptor.fade = 255;
  }
  if (state == kControlStateHot && missing(kControlStateHot))
    return {{kControlStateNormal, normal_fade}};
  if (state == kControlStateDisabled && missing(kControlStateDisabled))
    state = kControlStateNormal;
  Image* image = Find(state);
  return {{state, image ? image->descriptor.fade : 255}};
}

bool StateImage::PaintStatusImage(ControlState state,
                                  const std::wstring& modifier,
                                  const HotFade& hot,
                                  const DrawImageFunction& draw) {
  bool result = false;
  for (const StatusImageDraw& step : PlanStatusImage(state, hot)) {
    // A plan may name a state that has no picture; such a step draws nothing and yields false.
    Image* image = Find(step.state);
    result = image != nullptr && draw(*image, modifier, step.fade);
  }
  return result;
}

bool StateImage::PaintStatusImage(IRenderContext* context,
                                  ControlState state,
                                  const std::wstring& modifier) {
  if (owner_ == nullptr)
    return false;
  StateImageOwner* owner = owner_;
  return PaintStatusImage(state, modifier, owner->GetStateImageFade(),
                          [owner, context](Image& image, const std::wstring& m, int fade) {
                            return owner->DrawStateImage(context, image, m, fade);
                          });
}

void StateImage::ClearCache() {
  for (auto& entry : images_)
    entry.second.ClearCache();
}

void StateImageMap::SetControl(StateImageOwner* control) {
  control_ = control;
  for (StateImageType type : {kStateImageBackground, kStateImageForeground,
                              kStateImageSelectedBackground, kStateImageSelectedForeground}) {
    sets_[type].SetOwner(control);
  }
}

void StateImageMap::SetImage(StateImageType type,
                             ControlState state,
                             const std::wstring& descriptor) {
  StateImage& set = sets_[type];
  // Only a set without an owner takes the map's control, so an owner already given stays. If the
  // control is still null here, a later SetControl fills it in.
  if (set.GetOwner() == nullptr)
    set.SetOwner(control_);
  set[state].SetDescriptor(descriptor);
}

StateImage* StateImageMap::Get(StateImageType type) {
  auto it = sets_.find(type);
  return it == sets_.end() ? nullptr : &it->second;
}

Image* StateImageMap::GetEstimateImage(StateImageType type) {
  StateImage* set = Get(type);
  if (set == nullptr)
    return nullptr;
  for (ControlState state :
       {kControlStateNormal, kControlStateHot, kControlStatePushed, kControlStateDisabled}) {
    Image* image = set->Find(state);
    if (image != nullptr && !image->descriptor.file.empty())
      return image;
  }
  return nullptr;
}

void StateImage::FollowScaleChange() {
  for (auto& entry : images_)
    entry.second.FollowScaleChange();
}

void StateImageMap::FollowScaleChange() {
  for (auto& entry : sets_)
    entry.second.FollowScaleChange();
}

void StateImageMap::ClearCache() {
  for (auto& entry : sets_)
    entry.second.ClearCache();
}

// Gives an absent colour and an empty one the same answer, so the fallbacks need a single test.
std::wstring StateColorMap::Color(ControlState state) const {
  auto it = colors_.find(state);
  return it == colors_.end() ? std::wstring() : it->second;
}

std::vector<StatusColorDraw> StateColorMap::PlanStatusColor(ControlState state,
                                                            const HotFade& hot) const {
  const std::wstring hot_color = Color(kControlStateHot);
  if (hot.active && (state == kControlStateNormal || state == kControlStateHot) &&
      !hot_color.empty()) {
    std::vector<StatusColorDraw> plan = {{Color(kControlStateNormal), 255}};
    // At alpha 0 the hot fill would be invisible, so the plan is the normal colour alone.
    if (hot.alpha >= 1)
      plan.push_back({hot_color, hot.alpha});
    return plan;
  }
  // Pushed is resolved before hot, so with neither colour set the state goes pushed, hot, normal
  // within one pass.
  if (state == kControlStatePushed && Color(kControlStatePushed).empty())
    state = kControlStateHot;
  if (state == kControlStateHot && hot_color.empty())
    state = kControlStateNormal;
  if (state == kControlStateDisabled && Color(kControlStateDisabled).empty())
    state = kControlStateNormal;
  return {{Color(state), 255}};
}

void StateColorMap::PaintStatusColor(ControlState state,
                                     const HotFade& hot,
                                     const DrawColorFunction& fill) const {
  for (const StatusColorDraw& step : PlanStatusColor(state, hot))
    fill(step.color, step.alpha);
}

}  // namespace ui
