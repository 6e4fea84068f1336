// The geometric node of every control tree: name, owning window, parent box,
// sizes with their limits, position, alignment, floating, and the flags that
// say a measure or an arrange pass is due. Control adds everything visible
// and interactive on top.
//
// Sizes: -1 stretch ("stretch"), -2 auto ("auto"), 0 or more pixels, already
// scaled for DPI. A negative maximum means no limit.
//
// A node does not own its window or parent; a box owns its children. Every
// node derives (virtually) from pbase::SupportWeakCallback: callbacks bound
// through it lapse with the node. Thread 0 only.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "base/weak_callback.h"
#include "ui/render/geometry.h"

namespace ui {

class Box;
struct ScaleChange;
class IRenderContext;
class Window;

constexpr int32_t kSizeStretch = -1;
constexpr int32_t kSizeAuto = -2;
constexpr int32_t kDefaultMaxSize = 9999999;

enum HorAlignType : int32_t { kHorAlignLeft = 0, kHorAlignCenter = 1, kHorAlignRight = 2 };
enum VerAlignType : int32_t { kVerAlignTop = 0, kVerAlignCenter = 1, kVerAlignBottom = 2 };

class PlaceHolder : public virtual pbase::SupportWeakCallback {
 public:
  PlaceHolder();
  ~PlaceHolder() override;
  PlaceHolder(const PlaceHolder&) = delete;
  PlaceHolder& operator=(const PlaceHolder&) = delete;

  // Virtual operations, in their fixed order
  virtual Window* GetWindow() const { return window_; }
  // Binds a control to its window without a parent (the markup builder).
  virtual void SetWindow(Window* window) { window_ = window; }
  virtual void SetWindowAndParent(Window* window, Box* parent, bool init);
  virtual void Init();
  virtual void OnInit() {}
  virtual bool IsVisible() const { return visible_ && inherited_visible_; }
  virtual Size MeasureSize(Size available);
  virtual Rect GetPos(bool include_shadow = true) const;
  virtual void SetPos(Rect rect);
  virtual void Relayout();
  virtual void RelayoutAncestor();
  virtual void Invalidate();
  virtual void RelayoutSelf();
  // Every length this node keeps in pixels follows `change`, a change of the
  // process's scale already made (what is parsed again from a skin text comes
  // out at the new scale); a box passes it on to its layout and children.
  // The next layout measures the node again.
  virtual void FollowScaleChange(const ScaleChange& change);

  // Plain operations
  const std::wstring& GetName() const { return name_; }
  void SetName(const std::wstring& name) { name_ = name; }
  Box* GetParent() const { return parent_; }

  int32_t GetFixedWidth() const { return fixed_width_; }
  int32_t GetFixedHeight() const { return fixed_height_; }
  // Below -2 ignored; positive values scaled for DPI when `scale_dpi`; an
  // equal value ignored; then RelayoutAncestor when `arrange`, else only the
  // needs-measure flag.
  void SetFixedWidth(int32_t width, bool arrange = true, bool scale_dpi = true);
  // The same, always followed by RelayoutAncestor.
  void SetFixedHeight(int32_t height, bool scale_dpi = true);

  int32_t GetMinWidth() const { return min_width_; }
  int32_t GetMinHeight() const { return min_height_; }
  int32_t GetMaxWidth() const { return max_width_; }
  int32_t GetMaxHeight() const { return max_height_; }
  void SetMinWidth(int32_t value) { min_width_ = value; }
  void SetMinHeight(int32_t value) { min_height_ = value; }
  void SetMaxWidth(int32_t value) { max_width_ = value; }
  void SetMaxHeight(int32_t value) { max_height_ = value; }

  HorAlignType GetHorAlignType() const { return hor_align_; }
  VerAlignType GetVerAlignType() const { return ver_align_; }
  void SetHorAlignType(HorAlignType type) { hor_align_ = type; }
  void SetVerAlignType(VerAlignType type) { ver_align_ = type; }

  bool IsFloat() const { return float_; }
  void SetFloat(bool value) { float_ = value; }
  bool IsUseCache() const { return use_cache_; }
  void SetUseCache(bool value) { use_cache_ = value; }
  bool IsCacheDirty() const { return cache_dirty_; }
  void SetCacheDirty(bool value) { cache_dirty_ = value; }

  // Set while the control must be laid out; cleared by SetPos.
  bool IsArranged() const { return needs_arrange_; }
  bool NeedsMeasure() const { return needs_measure_; }
  void SetNeedsMeasure(bool value) { needs_measure_ = value; }

  // The content offset of the nearest scrolling ancestor (0,0 when none, and
  // for a floating child of a box that scrolls).
  virtual Point GetScrollOffset() const;

 protected:
  // Invalidates `rect` (window coordinates) in the owning window: no erase,
  // and a posted WM_PAINT for a layered window.
  void InvalidateWindowRect(const Rect& rect) const;
  // Invalidates the part of the control's rectangle inside `part` (control
  // coordinates, as GetPos), as Invalidate does the whole.
  void InvalidatePart(const Rect& part);

  std::wstring name_;
  Window* window_ = nullptr;
  Box* parent_ = nullptr;
  int32_t fixed_width_ = kSizeStretch;
  int32_t fixed_height_ = kSizeStretch;
  int32_t min_width_ = -1;
  int32_t min_height_ = -1;
  int32_t max_width_ = kDefaultMaxSize;
  int32_t max_height_ = kDefaultMaxSize;
  Rect pos_;
  HorAlignType hor_align_ = kHorAlignLeft;
  VerAlignType ver_align_ = kVerAlignTop;
  bool float_ = false;
  bool needs_measure_ = true;
  bool visible_ = true;
  bool inherited_visible_ = true;
  bool needs_arrange_ = true;
  bool use_cache_ = false;
  bool cache_dirty_ = false;
  std::unique_ptr<IRenderContext> render_cache_;
};

}  // namespace ui
