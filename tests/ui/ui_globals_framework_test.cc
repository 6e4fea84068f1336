// The framework's global state around windows: start-up and shut-down twice
// in one process, the image cache (shared while alive, decoded again after
// release, archive first then disk, hostile members, a reload's newer
// entry), a skin reload under live windows, and fonts across restarts.
#include "ui/core/ui_globals.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "tests/support/file_content.h"
#include "tests/ui/window_fixture.h"
#include "tests/ui/zip_builder.h"
#include "ui/box/box.h"
#include "ui/core/image_info.h"
#include "ui/core/named_fonts.h"
#include "ui/core/zip_archive.h"

namespace {

// Exercises the framework's global image cache, resource archive, skin reload and start-up state,
// mostly by comparing pointers and counting cache entries. The fixture-based tests build absolute
// image names here or put members into an in-memory archive, then ask GetImage for them and use
// FindCachedImage to look without loading. The expected counts depend on which shared_ptrs a test
// still holds, so releasing one earlier or later changes the result. The startup tests use no
// fixture and pair Startup with Shutdown themselves in each round.
std::wstring Fixture(const wchar_t* name) {
  return std::wstring(TVL_FIXTURE_IMAGE_DIR) + L"\\" + name;
}

// The archive is opened over the bytes of archive_, so those bytes are a member rather than a
// local of UseArchive. TearDown closes the archive first, while archive_ still exists.
class UiGlobalsFrameworkTest : public test::UiTest {
 protected:
  void TearDown() override {
    ui::UiGlobals::CloseResourceZip();
    test::UiTest::TearDown();
  }
  void UseArchive(std::vector<test::ZipMember> members) {
    archive_ = test::BuildZip(members);
    auto handle = ui::OpenZipArchive(archive_.data(), static_cast<uint32_t>(archive_.size()),
                                     ui::kZipSourceMemory, "");
    // A failed ASSERT returns from this helper only; the calling test would go on without the
    // archive.
    ASSERT_NE(nullptr, handle);
    ui::UiGlobals::SetResourceZip(std::move(handle));
  }
  std::string archive_;
};

TEST_F(UiGlobalsFrameworkTest, AnImageIsSharedWhileItLivesAndDecodedAgainAfter) {
  const std::wstring path = Fixture(L"opaque.png");
  std::shared_ptr<ui::ImageInfo> first = ui::UiGlobals::GetImage(path);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(32, first->width());
  EXPECT_EQ(first, ui::UiGlobals::GetImage(path));
  // Either separator names the same entry.
  EXPECT_EQ(first, ui::UiGlobals::FindCachedImage(std::wstring(TVL_FIXTURE_IMAGE_DIR) +
                                                  L"//opaque.png"));
  // Watches the image without owning it. Once first is reset the weak pointer must be expired,
  // which shows that the cache itself keeps no owning reference.
  std::weak_ptr<ui::ImageInfo> old = first;
  first.reset();
  EXPECT_TRUE(old.expired());
  EXPECT_EQ(nullptr, ui::UiGlobals::FindCachedImage(path));
  EXPECT_EQ(0u, ui::UiGlobals::ImageCacheSize());
  // Kept in a variable so that the entry stays alive for both counts below: one after the new
  // decode, and still one after the missing file, which must leave no entry.
  std::shared_ptr<ui::ImageInfo> again = ui::UiGlobals::GetImage(path);
  ASSERT_NE(nullptr, again);
  EXPECT_EQ(1u, ui::UiGlobals::ImageCacheSize());

  EXPECT_EQ(nullptr, ui::UiGlobals::GetImage(Fixture(L"missing.png")));
  EXPECT_EQ(1u, ui::UiGlobals::ImageCacheSize());
}

TEST_F(UiGlobalsFrameworkTest, TheArchiveComesFirstThenTheDisk) {
  const std::string png = test::ReadFileContent(Fixture(L"alpha.png"));
  ASSERT_FALSE(png.empty());
  test::ZipMember member;
  member.name = "skin/a.png";
  member.data = png;
  test::ZipMember empty;
  empty.name = "skin/empty.png";
  test::ZipMember cut;
  cut.name = "skin/cut.png";
  // Half of a real PNG: it starts correctly and ends early, so the decoder fails part-way rather
  // than at the first bytes.
  cut.data = png.substr(0, png.size() / 2);
  test::ZipMember garbage;
  garbage.name = "skin/garbage.png";
  garbage.data = std::string(100, '\x89');
  UseArchive({member, empty, cut, garbage});

  // Asked for with a backslash although the member is stored with a slash; path() below returns
  // the slash form.
  std::shared_ptr<ui::ImageInfo> from_archive = ui::UiGlobals::GetImage(L"skin\\a.png");
  ASSERT_NE(nullptr, from_archive);
  EXPECT_TRUE(from_archive->has_alpha());
  EXPECT_EQ(L"skin/a.png", from_archive->path());
  std::shared_ptr<ui::ImageInfo> from_disk = ui::UiGlobals::GetImage(Fixture(L"opaque.png"));
  ASSERT_NE(nullptr, from_disk);
  EXPECT_FALSE(from_disk->has_alpha());
  for (const wchar_t* hostile : {L"skin/empty.png", L"skin/cut.png", L"skin/garbage.png"})
    EXPECT_EQ(nullptr, ui::UiGlobals::GetImage(hostile)) << hostile;
  // Just the two images still held here count; the three failed loads add nothing.
  EXPECT_EQ(2u, ui::UiGlobals::ImageCacheSize());
}

// A reload empties the cache while controls still hold their images; the
// image cached anew under the same path must outlive the old one's deleter.
TEST_F(UiGlobalsFrameworkTest, AnImageCachedAfterAReloadSurvivesTheOldOnesDeleter) {
  const std::wstring path = Fixture(L"pattern.png");
  std::shared_ptr<ui::ImageInfo> old = ui::UiGlobals::GetImage(path);
  ASSERT_NE(nullptr, old);
  ui::UiGlobals::ReloadSkin(L"", nullptr);
  std::shared_ptr<ui::ImageInfo> fresh = ui::UiGlobals::GetImage(path);
  ASSERT_NE(nullptr, fresh);
  // Both images are alive at this point, so different pointers really mean two decodes and not a
  // reused address.
  EXPECT_NE(old, fresh);
  // Drops the last reference to the old image after the new one is cached. A deleter that erased
  // by path alone would remove the new entry here.
  old.reset();
  EXPECT_EQ(fresh, ui::UiGlobals::FindCachedImage(path));
  EXPECT_EQ(fresh, ui::UiGlobals::GetImage(path));
}

TEST_F(UiGlobalsFrameworkTest, AReloadKeepsTheRootsAndTheResourceRoot) {
  ui::UiGlobals::SetResourcePath(L"skin\\root");
  test::CountingWindow window;
  ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 50, 50)));
  auto* root = new ui::VBox();
  root->SetBackgroundImage(L"file='" + Fixture(L"opaque.png") + L"'");
  window.AttachRoot(root);
  bool done = false;
  ui::UiGlobals::ReloadSkin(L"", [&] { done = true; });
  // No messages are pumped in between, so the callback must have run before ReloadSkin returned.
  EXPECT_TRUE(done);
  EXPECT_EQ(L"skin\\root\\", ui::UiGlobals::GetResourcePath());
  EXPECT_EQ(root, window.GetRoot());
  EXPECT_EQ(0u, ui::UiGlobals::ImageCacheSize());
}

TEST(UiGlobalsStartup, StartsAndShutsDownTwiceInOneProcess) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ui::UiGlobals::Startup(L"resources\\", nullptr, L"themes\\default", L"en");
    ASSERT_TRUE(ui::UiGlobals::IsStarted());
    ASSERT_NE(nullptr, ui::UiGlobals::GetRenderFactory());
    // The root and the theme folder are joined and a closing separator is added: "resources\" and
    // "themes\default" give "resources\themes\default\".
    EXPECT_EQ(L"resources\\themes\\default\\", ui::UiGlobals::GetResourcePath());
    {
      test::CountingWindow window;
      ASSERT_NE(nullptr, window.CreateAndBind(ui::Rect(0, 0, 60, 60)));
      window.AttachRoot(new ui::VBox());
      window.ShowWindow(true, false);
      ASSERT_TRUE(test::PumpUntil([&] { return window.GetPresentCount() > 0; }));
      std::shared_ptr<ui::ImageInfo> image = ui::UiGlobals::GetImage(Fixture(L"opaque.png"));
      EXPECT_NE(nullptr, image);
    }
    // Comes after the inner scope, so the window and the image are already destroyed before the
    // pumping and the shutdown.
    test::PumpFor(20);
    ui::UiGlobals::Shutdown();
    EXPECT_FALSE(ui::UiGlobals::IsStarted());
    EXPECT_TRUE(ui::UiGlobals::GetWindows().empty());
    EXPECT_EQ(0u, ui::UiGlobals::ImageCacheSize());
  }
}

// Nothing GDI+ or GDI made for fonts outlives a shut-down: the memory DC is
// deleted, and the sans-serif family (the last resort for a face GDI makes
// no font of) is asked for anew, so text still draws after a restart.
TEST(UiGlobalsStartup, FontsDrawAfterEveryRestartAndLeaveNoDcBehind) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ui::UiGlobals::Startup(L"", nullptr, L"", L"en");
    HFONT font = nullptr;
    ASSERT_TRUE(ui::MakeSansSerifFonts(14, false, false, false, &font));
    int inked = 0;
    {
      BITMAPINFO info = {};
      info.bmiHeader.biSize = sizeof(info.bmiHeader);
      info.bmiHeader.biWidth = 64;
      // A negative height makes the bitmap top-down, with row 0 first in memory.
      info.bmiHeader.biHeight = -32;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      void* bits = nullptr;
      HDC canvas = ::CreateCompatibleDC(nullptr);
      HBITMAP bitmap = ::CreateDIBSection(canvas, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
      ASSERT_NE(nullptr, bitmap);
      // The previous objects are kept to be selected back later, because GDI does not delete a
      // bitmap or font properly while a DC still has it selected.
      HGDIOBJ old_bitmap = ::SelectObject(canvas, bitmap);
      HGDIOBJ old_font = ::SelectObject(canvas, font);
      RECT all = {0, 0, 64, 32};
      ::FillRect(canvas, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
      ::SetTextColor(canvas, RGB(0, 0, 0));
      ::SetBkMode(canvas, TRANSPARENT);
      ::TextOutW(canvas, 2, 2, L"Tvl", 3);
      ::GdiFlush();
      // Read after GdiFlush, since GDI may batch drawing, and before DeleteObject, which frees
      // this memory with the bitmap.
      const uint32_t* pixels = static_cast<const uint32_t*>(bits);
      // At 32 bits a pixel the rows have no padding, so one flat index covers all 2048 pixels.
      // Bits 16 to 23 are red: white paper gives 255 and is skipped, black text gives 0 and is
      // counted.
      for (int i = 0; i < 64 * 32; ++i)
        inked += ((pixels[i] >> 16) & 0xFF) < 128 ? 1 : 0;
      ::SelectObject(canvas, old_font);
      ::SelectObject(canvas, old_bitmap);
      ::DeleteObject(bitmap);
      ::DeleteDC(canvas);
    }
    EXPECT_GT(inked, 0);
    ::DeleteObject(font);
    HDC dc = ui::FontMakingDc();
    ASSERT_NE(nullptr, dc);
    ui::UiGlobals::Shutdown();
    // GetObjectType returns 0 for a handle that is no longer valid, so the old DC value is only
    // queried here, not drawn with.
    EXPECT_EQ(0u, ::GetObjectType(dc));
  }
}

}  // namespace
