// The virtual list's two promises, measured in one process under Wine:
//
//   tvl_list_bench scroll [ROUNDS]
//     A virtual list of 100,000 items (12 elements of 30 pixels in a 200 x
//     300 view) and a plain list of 1,000 real elements in the same view are
//     scrolled end to end by whole pages, each step repainted into an
//     offscreen render context, alternately, ROUNDS times. Prints the
//     minimum and median time per step of each, the ratio of the medians
//     (virtual / plain, goal <= 2) and the virtual list's end-to-end time.
//
//   tvl_list_bench memory virtual|plain COUNT
//     Builds a list of COUNT items in the same view (the virtual one with
//     its 12 elements, the plain one with COUNT real elements), scrolls it to
//     the end, and prints the heap bytes it added to the process
//     ("memory <kind> <count> <KiB>"). bench/virtual_list/run compares the
//     counts 1,000 to 100,000.
//
// Both lists are laid out and painted exactly as a window would, through a
// hidden framework window that owns them. One thread.
#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tools/benchtiming/bench_timing.h"
#include "ui/box/layout.h"
#include "ui/box/list_box.h"
#include "ui/box/list_container_element.h"
#include "ui/box/virtual_list_box.h"
#include "ui/core/ui_globals.h"
#include "ui/core/window.h"
#include "ui/markup/markup_builder.h"
#include "ui/render/render_context.h"
#include "ui/render/render_factory.h"

namespace {

using ui::Rect;

constexpr int kWidth = 200;
constexpr int kHeight = 300;
constexpr int kRow = 30;
constexpr int kElements = kHeight / kRow + 2;

// The bytes in use in every heap of the process (the C runtime's among
// them): Wine does not keep a process's private-bytes counter, so the heaps
// are walked.
size_t HeapBytes() {
  std::vector<HANDLE> heaps(64);
  DWORD count = ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (count > heaps.size()) {
    heaps.resize(count);
    count = ::GetProcessHeaps(count, heaps.data());
  }
  size_t used = 0;
  for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
    if (!::HeapLock(heaps[i]))
      continue;
    PROCESS_HEAP_ENTRY entry = {};
    while (::HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
        used += entry.cbData;
    }
    ::HeapUnlock(heaps[i]);
  }
  return used;
}

ui::ListContainerElement* MakeElement() {
  auto* element = new ui::ListContainerElement();
  element->SetFixedHeight(kRow, false);
  element->SetBkColor(L"white");
  return element;
}

class Items : public ui::VirtualListDataProvider {
 public:
  explicit Items(int count) : count_(count) {}
  ui::Control* CreateElement() override { return MakeElement(); }
  void FillElement(ui::Control* control, int32_t index) override {
    static_cast<ui::ListContainerElement*>(control)->SetText(L"Item " + std::to_wstring(index + 1));
  }
  int32_t GetElementCount() override { return count_; }

 private:
  int count_;
};

class BenchWindow : public ui::Window {
 public:
  std::wstring GetWindowClassName() const override { return L"TvlListBench"; }
};

// A hidden window owning one list of `count` items.
struct ListScene {
  ListScene(bool is_virtual, int count) : items(count) {
    window.Create(nullptr, L"list bench", WS_POPUP, 0, false, Rect(0, 0, kWidth, kHeight));
    window.InitWindow(window.GetHWND());
    if (is_virtual) {
      auto* virtual_list = new ui::VirtualListBox();
      list = virtual_list;
      list->SetAttribute(L"vscrollbar", L"true");
      window.AttachRoot(list);
      virtual_list->SetDataProvider(&items);
      virtual_list->SetElementHeight(kRow);
      virtual_list->InitElements(kElements);
    } else {
      list = new ui::ListBox(new ui::VLayout());
      list->SetAttribute(L"vscrollbar", L"true");
      window.AttachRoot(list);
      for (int i = 0; i < count; ++i) {
        ui::ListContainerElement* element = MakeElement();
        list->Add(element);
        items.FillElement(element, i);
      }
    }
    list->SetPos(Rect(0, 0, kWidth, kHeight));
    context = ui::UiGlobals::GetRenderFactory()->CreateRenderContext();
    context->Resize(kWidth, kHeight);
  }
  ~ListScene() {
    context.reset();
    ::DestroyWindow(window.GetHWND());
  }
  // Scrolls from the top to the bottom by pages, painting each; the steps.
  int ScrollEndToEnd() {
    const int range = list->GetScrollRange().height;
    int steps = 0;
    for (int y = 0;; y += kHeight) {
      list->SetScrollPosY(std::min(y, range));
      context->Clear();
      list->PaintBlended(context.get(), Rect(0, 0, kWidth, kHeight));
      ++steps;
      if (y >= range)
        break;
    }
    list->SetScrollPosY(0);
    return steps;
  }

  Items items;
  BenchWindow window;
  ui::ListBox* list = nullptr;
  std::unique_ptr<ui::IRenderContext> context;
};

int Scroll(int rounds) {
  ListScene virtual_list(true, 100000);
  ListScene plain_list(false, 1000);
  std::vector<double> virtual_step, plain_step, virtual_total;
  for (int round = 0; round < rounds; ++round) {
    double start = bench_timing::Now();
    int steps = virtual_list.ScrollEndToEnd();
    const double total = bench_timing::Now() - start;
    virtual_total.push_back(total);
    virtual_step.push_back(total / steps);
    start = bench_timing::Now();
    steps = plain_list.ScrollEndToEnd();
    plain_step.push_back((bench_timing::Now() - start) / steps);
  }
  const double v = bench_timing::Median(virtual_step) * 1e6;
  const double p = bench_timing::Median(plain_step) * 1e6;
  printf(
      "virtual_list_scroll: virtual (100,000 items) min %.1f median %.1f us/page, "
      "plain (1,000 elements) min %.1f median %.1f us/page, ratio %.2f (goal <= 2)\n",
      bench_timing::Min(virtual_step) * 1e6, v, bench_timing::Min(plain_step) * 1e6, p, v / p);
  printf("virtual_list_end_to_end: 100,000 items, 3,000,000 pixels in %d pages: median %.3f s\n",
         100000 * kRow / kHeight, bench_timing::Median(virtual_total));
  return 0;
}

int Memory(bool is_virtual, int count) {
  // Everything the first list of a process sets up once (fonts, GDI+,
  // window class) is made before the measure starts.
  { ListScene warm(is_virtual, 10); }
  const size_t before = HeapBytes();
  auto scene = std::make_unique<ListScene>(is_virtual, count);
  scene->list->SetScrollPosY(scene->list->GetScrollRange().height);
  scene->context->Clear();
  scene->list->PaintBlended(scene->context.get(), Rect(0, 0, kWidth, kHeight));
  const size_t after = HeapBytes();
  printf("memory %s %d %lld\n", is_virtual ? "virtual" : "plain", count,
         (static_cast<long long>(after) - static_cast<long long>(before)) / 1024);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  ui::UiGlobals::Startup(L"", nullptr, L"", L"en");
  ui::MarkupBuilder::InstallGlobalResourceLoader();
  ui::UiGlobals::AddTextColor(L"white", 0xFFFFFFFF);
  int status = 2;
  if (mode == L"scroll") {
    status = Scroll(argc > 2 ? std::max(1, _wtoi(argv[2])) : 3);
  } else if (mode == L"memory" && argc == 4) {
    status = Memory(std::wstring(argv[2]) == L"virtual", std::max(0, _wtoi(argv[3])));
  } else {
    fwprintf(stderr, L"usage: tvl_list_bench scroll [ROUNDS] | memory virtual|plain COUNT\n");
  }
  ui::UiGlobals::Shutdown();
  return status;
}
