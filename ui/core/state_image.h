// A control's pictures and colours per state (normal, hot, pushed,
// disabled), with the fallbacks for states a skin leaves out and the
// cross-fade between the normal and hot pictures while the pointer enters or
// leaves ("fadehot").
//
// Which pictures are drawn, in which order and with which fade is decided by
// the plain functions PlanStatusImage and PlanStatusColor; the Paint
// operations only carry the plan out through the owning control's drawing
// (StateImageOwner, which also knows the hot alpha). Each set belongs to one
// control, which a map's SetControl makes the owner of its four sets; thread
// 0 only.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/core/image_descriptor.h"

namespace ui {

enum ControlState : int32_t {
  kControlStateNormal = 0,
  kControlStateHot = 1,
  kControlStatePushed = 2,
  kControlStateDisabled = 3,
};

enum StateImageType : int32_t {
  kStateImageBackground = 0,
  kStateImageForeground = 1,
  kStateImageSelectedBackground = 2,
  kStateImageSelectedForeground = 3,
};

// The hot cross-fade of a control that has one: its current hot alpha
// (0 = showing normal, 255 = showing hot).
struct HotFade {
  bool active = false;
  int alpha = 0;
};

class IRenderContext;
class Image;

// The control a set of pictures belongs to: it draws each picture (with its
// own image drawing) and knows its hot cross-fade.
class StateImageOwner {
 public:
  // (context, image, modifier, fade) -> whether it drew.
  virtual bool DrawStateImage(IRenderContext* context,
                              Image& image,
                              const std::wstring& modifier,
                              int fade) = 0;
  virtual HotFade GetStateImageFade() const = 0;

 protected:
  ~StateImageOwner() = default;
};

// One draw of a plan: the state whose picture is drawn and the fade to draw
// it with.
struct StatusImageDraw {
  ControlState state;
  int fade;
};

class StateImage {
 public:
  // Draws one picture with the owning control's image drawing: (image,
  // modifier, fade) -> whether it drew.
  using DrawImageFunction = std::function<bool(Image&, const std::wstring&, int)>;

  // The image of `state`, made (empty) when absent.
  Image& operator[](ControlState state) { return images_[state]; }
  bool Has(ControlState state) const { return images_.count(state) != 0; }
  // The image of `state` or null.
  Image* Find(ControlState state);

  // Which pictures stand for `state`, in drawing order. May change the hot
  // image's fade: a missing pushed picture shows the hot one at full
  // opacity, and keeps it so.
  std::vector<StatusImageDraw> PlanStatusImage(ControlState state, const HotFade& hot);
  // Draws the plan; the result of the last draw (false when nothing drew).
  bool PaintStatusImage(ControlState state,
                        const std::wstring& modifier,
                        const HotFade& hot,
                        const DrawImageFunction& draw);
  // Draws the pictures for `state` through the owner, with the owner's hot
  // fade; false (nothing drawn) without an owner.
  bool PaintStatusImage(IRenderContext* context, ControlState state, const std::wstring& modifier);
  // Each picture follows a change of the process's scale
  // (Image::FollowScaleChange).
  void FollowScaleChange();
  void SetOwner(StateImageOwner* owner) { owner_ = owner; }
  StateImageOwner* GetOwner() const { return owner_; }
  void ClearCache();

 private:
  std::map<ControlState, Image> images_;
  StateImageOwner* owner_ = nullptr;
};

class StateImageMap {
 public:
  // Creates the four sets and makes `control` their owner (the control's
  // constructor does this). A set first named by SetImage gets the same
  // owner.
  void SetControl(StateImageOwner* control);

  // Replaces the picture of one state: a descriptor without keys is taken as
  // a plain file name.
  void SetImage(StateImageType type, ControlState state, const std::wstring& descriptor);
  StateImage* Get(StateImageType type);
  // The first of the normal, hot, pushed and disabled pictures that names a
  // file, to size a control by; null when none does.
  Image* GetEstimateImage(StateImageType type);
  void ClearCache();
  void FollowScaleChange();

 private:
  std::map<StateImageType, StateImage> sets_;
  StateImageOwner* control_ = nullptr;
};

// One colour fill of a colour plan: a colour name and the alpha to fill with.
struct StatusColorDraw {
  std::wstring color;
  int alpha;
};

class StateColorMap {
 public:
  using DrawColorFunction = std::function<void(const std::wstring& color, int alpha)>;

  std::wstring& operator[](ControlState state) { return colors_[state]; }

  // Which colours stand for `state`, in filling order; an empty name fills
  // nothing when drawn.
  std::vector<StatusColorDraw> PlanStatusColor(ControlState state, const HotFade& hot) const;
  void PaintStatusColor(ControlState state,
                        const HotFade& hot,
                        const DrawColorFunction& fill) const;

 private:
  std::wstring Color(ControlState state) const;

  std::map<ControlState, std::wstring> colors_;
};

}  // namespace ui
