// The visible, interactive node of the control tree: events and handlers,
// background and state colours and images, borders, tooltip, state, alpha,
// animations and user data, on top of the geometric PlaceHolder.
//
// The implementation is split by concern:
//   control.cc            construction, destruction, tooltip, data, focus,
//                         enablement, visibility, channel filter
//   control_geometry.cc   measuring, positioning, finding controls
//   control_attributes.cc SetAttribute, style classes, attribute lists
//   control_events.cc     dispatch, default reactions, state steps
//   control_paint.cc      painting paths and steps, images, borders, GIF
//   control_animator.cc   the animation players
//
// Skin attributes read here (values, see control_attributes.cc): class,
// halign, valign, margin, bkcolor, bkcolor1, bordersize, borderround, width,
// height, maxwidth, maxheight, state, cursortype, renderoffset, normalcolor,
// hotcolor, pushedcolor, disabledcolor, bordercolor, left/top/right/
// bottombordersize, bkimage, bkimageadaptlanguage, minwidth, minheight, name,
// tooltiptext, tooltiptextid, dataid, enabled, mouse, keyboard, visible,
// fadevisible, float, menu, cache, nofocus, alpha, normalimage, hotimage,
// pushedimage, disabledimage, forenormalimage, forehotimage,
// forepushedimage, foredisabledimage, fadealpha, fadehot, fadewidth,
// fadeheight, fadeinoutxfromleft/right, fadeinoutyfromtop/bottom,
// receivepointer, channel.
// Events raised: position changed (52) from SetPos, "menu" (23) on a
// context-menu request when "menu" is true; unconsumed events climb to the
// parent.
//
// A control owns its user data, render cache, animation players and
// handlers; decoded images are shared with the image cache. Thread 0 only.
#pragma once

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/weak_callback.h"
#include "ui/control/control_animator.h"
#include "ui/control/place_holder.h"
#include "ui/core/event_args.h"
#include "ui/core/event_handler_list.h"
#include "ui/core/image_descriptor.h"
#include "ui/core/state_image.h"

namespace ui {

enum CursorType : int32_t { kCursorArrow = 0, kCursorHand = 1, kCursorHandIbeam = 2 };

// FindControl flags.
constexpr uint32_t kFindVisible = 0x00000001;
constexpr uint32_t kFindEnabled = 0x00000002;
constexpr uint32_t kFindHitTest = 0x00000004;
constexpr uint32_t kFindTopFirst = 0x00000008;
constexpr uint32_t kFindMeFirst = 0x80000000;

class Control;
using FindControlCallback = std::function<Control*(Control* control, void* data)>;
using EventMap = std::map<EventType, EventHandlerList>;

// Free slot for the program's own data on a control.
class UserDataBase {
 public:
  virtual ~UserDataBase() = default;
};

// The reaction behind a skin Event or BubbledEvent with "applyattribute":
// applies `attributes` to the control named `receiver` (a "./" or ".\" name
// is searched in the sender's own subtree, any other in the window's name
// map). Always true, so handling goes on.
bool ApplyAttributeToReceiver(Control* sender,
                              const std::wstring& receiver,
                              const std::wstring& attributes);

// The name="value" pairs of an attribute list, in order; a malformed pair
// ends the list (the pairs before it are kept).
std::vector<std::pair<std::wstring, std::wstring>> ParseAttributeList(const std::wstring& list);

// The time one GIF frame shows, from its delay in hundredths of a second:
// below 30 ms 100 ms, below 50 ms 50 ms, else the delay (browsers slow down
// the too-fast frames the same way).
int GifFrameDelayMs(uint32_t hundredths);

class Control : public PlaceHolder, public StateImageOwner {
 public:
  Control();
  ~Control() override;

  // StateImageOwner: the control's own image drawing and hot fade.
  bool DrawStateImage(IRenderContext* context,
                      Image& image,
                      const std::wstring& modifier,
                      int fade) override;
  HotFade GetStateImageFade() const override { return GetHotFade(); }

  // Virtual operations, in their fixed order (after PlaceHolder's)
  Size MeasureSize(Size available) override;
  Rect GetPos(bool include_shadow = true) const override;
  void SetPos(Rect rect) override;

  virtual Image* GetMeasureImage();
  virtual CursorType GetCursorType() const { return cursor_type_; }
  virtual std::wstring GetToolTipText() const;
  virtual std::string GetUTF8ToolTipText() const;
  virtual void SetToolTipText(const std::wstring& text);
  virtual void SetUTF8ToolTipText(const std::string& text);
  virtual void SetToolTipTextId(const std::wstring& id);
  virtual void SetUTF8ToolTipTextId(const std::string& id);
  virtual void SetToolTipWidth(int32_t width);
  virtual int32_t GetToolTipWidth() const { return tooltip_width_; }
  virtual bool IsContextMenuUsed() const { return menu_used_; }
  virtual void SetContextMenuUsed(bool used) { menu_used_ = used; }
  virtual std::wstring GetDataId() const { return data_id_; }
  virtual std::string GetUTF8DataId() const;
  virtual void SetDataId(const std::wstring& id) { data_id_ = id; }
  virtual void SetUTF8DataId(const std::string& id);
  virtual UserDataBase* GetUserData() const { return user_data_.get(); }
  virtual void SetUserData(UserDataBase* data) { user_data_.reset(data); }
  virtual void SetVisibleAnimated(bool visible);
  virtual void SetInheritedVisible(bool visible);
  virtual void SetVisible(bool visible);
  virtual bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  virtual bool IsMouseEnabled() const { return mouse_enabled_; }
  virtual void SetMouseEnabled(bool enabled) { mouse_enabled_ = enabled; }
  virtual bool IsKeyboardEnabled() const { return keyboard_enabled_; }
  virtual void SetKeyboardEnabled(bool enabled) { keyboard_enabled_ = enabled; }
  virtual bool IsFocused() const { return focused_; }
  virtual void SetFocus();
  virtual bool CanTakeFocus() const { return true; }
  virtual bool IsPressed() const { return pressed_; }
  virtual void SetPressed(bool pressed) { pressed_ = pressed; }
  virtual bool CanActivate() const { return IsVisible() && IsEnabled(); }
  virtual void Activate() {}
  virtual void Deactivate() {}
  // `flags`: kFind*; with kFindHitTest `data` points to a Point in window
  // coordinates. `offset` is added to that point for a box's children.
  virtual Control* FindControl(const FindControlCallback& match,
                               void* data,
                               uint32_t flags,
                               Point offset = Point());
  virtual Rect GetMargin() const { return margin_; }
  virtual void SetMargin(Rect margin, bool scale_dpi = true);
  virtual Size MeasureText(Size available, bool needs_measure);
  virtual bool ContainsPoint(Point point) const;
  virtual void DispatchEvent(EventArgs* args);
  virtual bool HasHotAppearance();
  virtual void SetAttribute(const std::wstring& name, const std::wstring& value);
  virtual void PaintBlended(IRenderContext* context, const Rect& rect);
  virtual void Paint(IRenderContext* context, const Rect& rect);
  virtual void PaintChildren(IRenderContext* context, const Rect& rect);
  // Whether a paint of this control covers every pixel of its rectangle
  // with an opaque one, but for its rounded corners: drawn unfaded with an
  // opaque background colour, or an opaque, still background image that is
  // stretched over the whole rectangle. False whenever that is not known.
  bool PaintsOpaqueBackground() const;
  virtual void LoadBackgroundImage();
  virtual void ReleaseRenderCache();
  virtual void ClearImageCache();
  virtual void HandleEvent(EventArgs* args);
  virtual bool OnMouseEnter(EventArgs* args);
  virtual bool OnMouseLeave(EventArgs* args);
  virtual bool OnButtonDown(EventArgs* args);
  virtual bool OnButtonUp(EventArgs* args);
  virtual void PaintBackgroundColor(IRenderContext* context);
  virtual void PaintBackgroundImage(IRenderContext* context);
  virtual void PaintStateColor(IRenderContext* context);
  virtual void PaintStateImage(IRenderContext* context);
  virtual void PaintText(IRenderContext* context);
  virtual void PaintBorder(IRenderContext* context);
  void FollowScaleChange(const ScaleChange& change) override;

  // Events
  // Builds a record with this control as sender and dispatches it.
  void SendEvent(EventType type,
                 WPARAM wparam = 0,
                 LPARAM lparam = 0,
                 wchar_t key = 0,
                 Point mouse_point = Point(),
                 float pressure = 0.0f);
  // Handlers run in attaching order; returning false stops the event.
  void AttachEvent(EventType type, EventCallback handler);
  // Handlers the skin's Event elements bind (the markup builder).
  void AttachXmlEvent(EventType type, EventCallback handler);
  void DetachEvent(EventType type);
  // Applies `attributes` to `receiver` (see ApplyAttributeToReceiver).
  bool OnApplyAttributeList(const std::wstring& receiver,
                            const std::wstring& attributes,
                            EventArgs* args);

  // Attributes
  void SetClass(const std::wstring& classes);
  void ApplyAttributeList(const std::wstring& list);

  // State and appearance
  ControlState GetState() const { return state_; }
  void SetState(ControlState state);
  int32_t GetAlpha() const { return alpha_; }
  void SetAlpha(int32_t alpha);
  int32_t GetHotAlpha() const { return hot_alpha_; }
  void SetHotAlpha(int32_t alpha);
  Point GetRenderOffset() const { return render_offset_; }
  void SetRenderOffset(Point offset);
  void SetRenderOffsetX(int32_t x);
  void SetRenderOffsetY(int32_t y);
  const std::wstring& GetBkColor() const { return bk_color_; }
  void SetBkColor(const std::wstring& color);
  std::wstring GetStateColor(ControlState state) { return state_colors_[state]; }
  void SetStateColor(ControlState state, const std::wstring& color);
  const std::wstring& GetBorderColor() const { return border_color_; }
  void SetBorderColor(const std::wstring& color);
  int32_t GetBorderSize() const { return border_size_; }
  void SetBorderSize(int32_t size);
  Rect GetBorderSizes() const { return side_border_sizes_; }
  void SetBorderSizes(Rect sizes);
  Size GetBorderRound() const { return border_round_; }
  void SetBorderRound(Size round);
  bool IsClip() const { return clip_; }
  void SetClip(bool clip) { clip_ = clip; }
  void SetCursorType(CursorType type) { cursor_type_ = type; }
  bool IsNoFocus() const { return no_focus_; }
  void SetNoFocus() { no_focus_ = true; }
  bool IsReceivePointer() const { return receive_pointer_; }
  void SetReceivePointer(bool receive) { receive_pointer_ = receive; }
  // Scroll bars ask the window to release the capture when the focus goes.
  bool IsReleaseOnFocusLoss() const { return release_on_focus_loss_; }
  void SetReleaseOnFocusLoss(bool release) { release_on_focus_loss_ = release; }
  const std::wstring& GetChannel() const { return channel_; }
  // Hides the control unless the blank-separated `channels` name the
  // framework's current channel.
  void SetChannel(const std::wstring& channels);
  ControlAnimator& animator() { return animator_; }

  // Images
  Image& GetBackgroundImage() { return background_image_; }
  void SetBackgroundImage(const std::wstring& descriptor);
  StateImageMap& GetStateImages() { return state_images_; }
  void SetStateImage(StateImageType type, ControlState state, const std::wstring& descriptor);
  bool IsBackgroundImageAdaptLanguage() const { return adapt_language_; }
  void SetBackgroundImageAdaptLanguage(bool adapt) { adapt_language_ = adapt; }
  // Loads the decoded frames of `image` when it holds none.
  void ResolveImagePath(Image& image);
  // The full path `image`'s file resolves to (resource root and the window's
  // skin folder for a relative one; language-adapted when asked); empty for
  // a name the skin may not open (UiGlobals::IsSkinFileAllowed).
  std::wstring ResolveImageFile(const std::wstring& file) const;
  // Draws `image` (its current frame) into `context`; false when it has no
  // file or cannot be loaded. `fade` -1 takes the descriptor's.
  bool DrawImage(IRenderContext* context,
                 Image& image,
                 const std::wstring& modifier = std::wstring(),
                 int fade = -1);
  IRenderContext* GetRenderCache();
  // GIF playback of the background image.
  void GifPlay();
  void StopGifPlay(int frame = -1);
  void FinishGifPlay();
  bool IsGifPlayAllowed() const { return gif_play_allowed_; }
  const Rect& GetPaintRect() const { return paint_rect_; }

  // The event maps (the window base and tests read them).
  const EventMap& code_events() const { return code_events_; }
  const EventMap& xml_events() const { return xml_events_; }

 protected:
  // The hot cross-fade of the state colours and images.
  HotFade GetHotFade() const;
  // Draws the background and foreground state images that stand for
  // `state` with the cross-fade `fade`.
  void PaintStateImagesOf(IRenderContext* context, ControlState state, const HotFade& fade);
  // Stops a playing GIF of the background image on the frame it shows.
  void StopGifOnHide();
  // Repaints where the background image lies, for a new frame.
  void InvalidateBackgroundImage();

  EventMap xml_events_;
  EventMap code_events_;
  std::unique_ptr<UserDataBase> user_data_;
  bool menu_used_ = false;
  bool enabled_ = true;
  bool mouse_enabled_ = true;
  bool keyboard_enabled_ = true;
  bool focused_ = false;
  bool pressed_ = false;
  bool pos_event_guard_ = false;
  bool no_focus_ = false;
  bool clip_ = true;
  bool gif_play_allowed_ = true;
  bool receive_pointer_ = true;
  bool adapt_language_ = false;
  bool release_on_focus_loss_ = false;
  int32_t border_size_ = 0;
  int32_t tooltip_width_ = 300;
  int32_t alpha_ = 255;
  int32_t hot_alpha_ = 0;
  Size measured_size_;
  Point render_offset_;
  Size border_round_;
  Rect margin_;
  Rect paint_rect_;
  Rect side_border_sizes_;
  CursorType cursor_type_ = kCursorArrow;
  ControlState state_ = kControlStateNormal;
  std::wstring tooltip_text_;
  std::wstring tooltip_text_id_;
  std::wstring data_id_;
  std::wstring bk_color_;
  StateColorMap state_colors_;
  Image background_image_;
  StateImageMap state_images_;
  std::wstring border_color_;
  pbase::WeakCallbackFlag gif_timer_flag_;
  ControlAnimator animator_;
  std::wstring channel_ = L"AppStore";
};

}  // namespace ui
