// The launcher's own skin, checked as the framework reads it: global.xml
// loaded through the framework's start-up (its colours, fonts and classes
// as the windows need them), and every skin file's references resolved:
// each image exists and decodes, each font id, colour name and class is
// defined, and each text id exists in all 18 language files.
#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/data/language_tables.h"
#include "gtest/gtest.h"
#include "tests/support/contrast_ratio.h"
#include "tests/support/file_content.h"
#include "tests/ui/scoped_dpi_scale.h"
#include "ui/control/control.h"
#include "ui/core/image_descriptor.h"
#include "ui/core/image_info.h"
#include "ui/markup/markup_builder.h"
#include "ui/markup/markup_document.h"
#include "ui/core/named_fonts.h"
#include "ui/core/string_util.h"
#include "ui/core/ui_globals.h"

namespace {

// The resources folder of the source tree, ending with a separator.
std::wstring Resources() {
  return std::wstring(TVL_RESOURCES_DIR) + L"\\";
}
std::wstring Theme() {
  return Resources() + L"themes\\default\\";
}

// The skin names this colour without defining it; like any unknown colour
// it paints nothing.
constexpr wchar_t kUndefinedColourAllowed[] = L"splitline_level1";

// Relative paths under `folder` (ending with a separator) of the files whose
// names end with `suffix`, in every subfolder.
void FindFiles(const std::wstring& folder,
               const std::wstring& relative,
               const std::wstring& suffix,
               std::vector<std::wstring>* found) {
  WIN32_FIND_DATAW data;
  HANDLE find = ::FindFirstFileW((folder + relative + L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE)
    return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..")
      continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      FindFiles(folder, relative + name + L"\\", suffix, found);
    else if (name.size() > suffix.size() &&
             _wcsicmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0)
      found->push_back(relative + name);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The folder part of a relative path, with its separator ("msgbox\").
std::wstring FolderOf(const std::wstring& relative) {
  const size_t slash = relative.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"" : relative.substr(0, slash + 1);
}

// Names and values of an element's attributes, in document order.
using Attributes = std::vector<std::pair<std::wstring, std::wstring>>;

Attributes AttributesOf(ui::MarkupNode node) {
  Attributes attributes;
  for (int i = 0; i < node.GetAttributeCount(); ++i)
    attributes.emplace_back(node.GetAttributeName(i), node.GetAttributeValue(i));
  return attributes;
}

// The pairs of a style class's attribute list (name="value" blank ...).
Attributes ParseAttributeList(const std::wstring& list) {
  Attributes attributes;
  size_t pos = 0;
  while (pos < list.size()) {
    const size_t equals = list.find(L'=', pos);
    if (equals == std::wstring::npos || equals + 1 >= list.size())
      break;
    const wchar_t quote = list[equals + 1];
    const size_t end = list.find(quote, equals + 2);
    if (end == std::wstring::npos)
      break;
    attributes.emplace_back(list.substr(pos, equals - pos),
                            list.substr(equals + 2, end - equals - 2));
    pos = end + 2;
  }
  return attributes;
}

// One reference a skin makes, with where it was made for the failure text.
struct Reference {
  std::wstring where;
  std::wstring value;
};

struct References {
  std::vector<Reference> images;  // paths relative to the theme
  std::vector<Reference> fonts;
  std::vector<Reference> colours;
  std::vector<Reference> classes;
  std::vector<Reference> text_ids;
};

// Sorts the attributes of one element (or class) into references. Image
// paths resolve against `folder`, the skin file's folder.
void Collect(const Attributes& attributes,
             const std::wstring& folder,
             const std::wstring& where,
             References* out) {
  static const std::wregex kTextId(L"STRING_[A-Z0-9_]+");
  for (const auto& [name, value] : attributes) {
    const std::wstring at = where + L" " + name + L"=\"" + value + L"\"";
    for (std::wsregex_iterator it(value.begin(), value.end(), kTextId), end; it != end; ++it)
      out->text_ids.push_back({at, it->str()});
    if (name == L"class") {
      for (const std::wstring& one : ui::StringUtil::Split(value, L" "))
        if (!one.empty())
          out->classes.push_back({at, one});
    } else if (name == L"font") {
      out->fonts.push_back({at, value});
    } else if (EndsWith(name, L"color")) {
      out->colours.push_back({at, value});
    } else if (EndsWith(name, L"image")) {
      ui::ImageDescriptor descriptor;
      descriptor.Reset();
      descriptor.file = value;
      descriptor.Parse(value);
      out->images.push_back({at, folder + descriptor.file});
    }
  }
}

void CollectTree(ui::MarkupNode node,
                 const std::wstring& folder,
                 const std::wstring& file,
                 std::set<std::wstring>* own_classes,
                 References* out) {
  for (ui::MarkupNode child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
    const std::wstring tag = child.GetName();
    Attributes attributes = AttributesOf(child);
    if (tag == L"Class") {
      for (const auto& [name, value] : attributes)
        if (name == L"name")
          own_classes->insert(value);
    }
    Collect(attributes, folder, file + L" <" + tag + L">", out);
    CollectTree(child, folder, file, own_classes, out);
  }
}

// The text ids of one language file ("ID=text" lines).
std::set<std::string> TextIdsOf(const std::string& code) {
  std::set<std::string> ids;
  const std::string text = test::ReadFileContent(Resources() + L"lang\\" +
                                                 std::wstring(code.begin(), code.end()) + L".ini");
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = text.substr(pos, end - pos);
    const size_t equals = line.find('=');
    if (line.compare(0, 7, "STRING_") == 0 && equals != std::string::npos)
      ids.insert(line.substr(0, equals));
    pos = end + 1;
  }
  return ids;
}

std::string Narrow(const std::wstring& wide) {
  std::string narrow;
  ui::StringUtil::WideToUtf8(wide.c_str(), &narrow);
  return narrow;
}

// The framework started on the launcher's own theme, as the launcher starts
// it: global.xml built through the markup builder.
class LauncherSkin : public testing::Test {
 protected:
  void SetUp() override {
    ui::MarkupBuilder::InstallGlobalResourceLoader();
    ui::UiGlobals::Startup(Resources(), nullptr, L"themes\\default\\", L"en");
    ASSERT_TRUE(global_.LoadFromFile(Theme() + L"global.xml")) << "global.xml parses";
  }
  void TearDown() override { ui::UiGlobals::Shutdown(); }

  // The global.xml elements of `tag`, by their "name" attribute ("id" for a
  // font), in file order.
  std::vector<std::wstring> GlobalNames(const wchar_t* tag) {
    const std::wstring key = std::wstring(tag) == L"Font" ? L"id" : L"name";
    std::vector<std::wstring> names;
    for (ui::MarkupNode node = global_.GetRoot().GetChild(); node.IsValid();
         node = node.GetSibling()) {
      if (std::wstring(node.GetName()) != tag)
        continue;
      for (const auto& [name, value] : AttributesOf(node))
        if (name == key)
          names.push_back(value);
    }
    return names;
  }

  ui::MarkupDocument global_;
};

TEST_F(LauncherSkin, GlobalXmlHoldsTheColoursInOrderWithTheValuesTheWindowsUse) {
  const std::vector<std::wstring> order = {L"transbkblack_p5",
                                           L"transbkblack_p10",
                                           L"transbkblack_p30",
                                           L"transbkblack_p80",
                                           L"transbkwhite_p40",
                                           L"transbkwhite_p80",
                                           L"white",
                                           L"black",
                                           L"graydb",
                                           L"gray80",
                                           L"gray98",
                                           L"gray95",
                                           L"gray84",
                                           L"gray81",
                                           L"gray7f",
                                           L"graya2",
                                           L"grayba",
                                           L"grayb4",
                                           L"grayb0",
                                           L"graye5",
                                           L"gray3c",
                                           L"gray34",
                                           L"gray66",
                                           L"gray62",
                                           L"gray52",
                                           L"gray44",
                                           L"brown",
                                           L"yellow",
                                           L"blue",
                                           L"red",
                                           L"lightblue",
                                           L"brown1",
                                           L"bluebrown",
                                           L"browndisable",
                                           L"lightblueC3",
                                           L"yellow5e",
                                           L"yellow59",
                                           L"yellow30",
                                           L"green02",
                                           L"apricot_8d",
                                           L"apricot_ca",
                                           L"darkcolor",
                                           L"lightcolor",
                                           L"gray",
                                           L"light_gray",
                                           L"dark_gray",
                                           L"green",
                                           L"light_green",
                                           L"blue",
                                           L"textdefaultcolor",
                                           L"textdefaultdisablecolor",
                                           L"bk_main_wnd_title",
                                           L"bk_main_wnd_search",
                                           L"bk_wnd_darkcolor",
                                           L"bk_wnd_lightcolor",
                                           L"bk_menuitem_hovered",
                                           L"bk_menuitem_selected",
                                           L"bk_listitem_hovered",
                                           L"bk_listitem_selected",
                                           L"bk_topitem_normal",
                                           L"bk_topitem_hovered",
                                           L"bk_topitem_selected",
                                           L"bk_progress_bk",
                                           L"bk_progress_progress",
                                           L"transbkblack",
                                           L"transbkgray",
                                           L"color_palette1",
                                           L"color_palette2",
                                           L"color_palette3",
                                           L"color_palette4",
                                           L"color_palette5",
                                           L"color_palette6",
                                           L"color_palette7",
                                           L"color_palette8",
                                           L"color_palette9",
                                           L"brown_dark"};
  EXPECT_EQ(order, GlobalNames(L"TextColor"));

  // "blue" comes twice; the later value is the one that paints.
  const std::map<std::wstring, uint32_t> values = {
      {L"blue", 0xff006DD9},
      {L"transbkblack", 0x80000000},
      {L"transbkblack_p5", 0x0d000000},
      {L"transbkblack_p10", 0x19000000},
      {L"transbkblack_p30", 0x4c000000},
      {L"transbkblack_p80", 0xcc000000},
      {L"transbkwhite_p40", 0x66ffffff},
      {L"transbkgray", 0x808e99a6},
      {L"white", 0xffffffff},
      {L"black", 0xff000000},
      {L"brown", 0xffc57c00},
      {L"brown_dark", 0xff4a2a00},
      {L"yellow", 0xffffb900},
      {L"yellow30", 0xfffedb30},
      {L"yellow59", 0xffa58359},
      {L"green02", 0xff02ed02},
      {L"gray34", 0xff343434},
      {L"gray52", 0xff525252},
      {L"gray66", 0xff666666},
      {L"gray7f", 0xff7f7f7f},
      {L"red", 0xffC63535},
      {L"gray80", 0xffa49280},
      {L"gray81", 0xff818181},
      {L"gray84", 0xff848484},
      {L"gray95", 0xff959595},
      {L"graya2", 0xffa2a2a2},
      {L"grayb4", 0xffb4b4b4},
      {L"grayba", 0xffbababa},
      {L"graydb", 0xfffcecdb},
      {L"gray", 0xff8e99a6},
      {L"dark_gray", 0xff72797f},
      {L"darkcolor", 0xff333333},
      {L"lightcolor", 0xff888888},
      {L"light_green", 0xff21c7a6},
      {L"textdefaultcolor", 0xff333333},
      // Darker than the grey-blue first given, so disabled captions are read.
      {L"textdefaultdisablecolor", 0xff5b6775},
      {L"bk_wnd_lightcolor", 0xffffffff},
      {L"bk_listitem_hovered", 0xfff0f2f5},
      {L"bk_listitem_selected", 0xffe4e7eb},
  };
  for (const auto& [name, argb] : values)
    EXPECT_EQ(argb, ui::UiGlobals::GetTextColor(name)) << Narrow(name);
}

TEST_F(LauncherSkin, GlobalXmlDefinesEveryFontIdOfThePattern) {
  struct Family {
    const wchar_t* prefix;
    std::vector<int> sizes;
    bool bold;
    bool underline;
  };
  const Family families[] = {
      {L"system_", {12, 14, 16, 17, 18, 20, 22, 24, 28, 30, 34, 56, 64}, false, false},
      {L"system_bold_", {12, 14, 16, 18, 20, 22, 24, 28, 30, 34, 56, 64}, true, false},
      {L"system_underline_", {12, 14, 16, 18, 20, 22, 24, 28, 30, 56, 64}, false, true},
      {L"system_bold_underline_", {18}, true, true},
      {L"system_button_", {12, 14, 16, 17, 18, 20, 22, 24, 28, 30, 56, 64}, false, false},
      {L"system_button_bold_", {12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 56, 64}, true, false},
      {L"system_button_underline_", {12, 14, 16, 18, 20, 22, 24, 28, 30, 56, 64}, false, true},
      {L"system_button_bold_underline_", {18}, true, true},
  };
  std::set<std::wstring> expected;
  for (const Family& family : families) {
    for (int size : family.sizes) {
      const std::wstring id = family.prefix + std::to_wstring(size);
      expected.insert(id);
      const ui::FontEntry* font = ui::UiGlobals::GetFont(id);
      ASSERT_NE(nullptr, font) << Narrow(id);
      EXPECT_EQ(size, font->size) << Narrow(id);
      EXPECT_EQ(family.bold, font->bold) << Narrow(id);
      EXPECT_EQ(family.underline, font->underline) << Narrow(id);
    }
  }
  const std::vector<std::wstring> ids = GlobalNames(L"Font");
  EXPECT_EQ(expected, std::set<std::wstring>(ids.begin(), ids.end()));
  EXPECT_EQ(expected.size(), ids.size()) << "no id twice";
  // The default font (an empty id) is a plain 12.
  const ui::FontEntry* fallback = ui::UiGlobals::GetFont(L"");
  ASSERT_NE(nullptr, fallback);
  EXPECT_EQ(12, fallback->size);
  EXPECT_FALSE(fallback->bold);
}

TEST_F(LauncherSkin, GlobalXmlHoldsTheSixteenClassesAndTheProgressLook) {
  const std::vector<std::wstring> classes = {L"caption",
                                             L"btn_continue",
                                             L"btn_pause",
                                             L"btn_download_predlc",
                                             L"btn_continue_predlc",
                                             L"btn_pause_predlc",
                                             L"btn_close",
                                             L"progress_white",
                                             L"progress_yellow",
                                             L"btn_radio",
                                             L"btn_check",
                                             L"vscrollbar",
                                             L"hscrollbar",
                                             L"language_list",
                                             L"language_item",
                                             L"font_title"};
  EXPECT_EQ(classes, GlobalNames(L"Class"));
  std::wstring list;
  ASSERT_TRUE(ui::UiGlobals::GetClassAttributes(L"progress_white", &list));
  const Attributes expected = {{L"valign", L"center"},
                               {L"height", L"3"},
                               {L"width", L"stretch"},
                               {L"hor", L"true"},
                               {L"max", L"100"},
                               {L"min", L"0"},
                               {L"bkcolor", L"transbkwhite_p40"},
                               {L"progresscolor", L"white"},
                               {L"value", L"0"}};
  EXPECT_EQ(expected, ParseAttributeList(list));

  // Through a control: 3 pixels high and stretching at 100 %, 5 at 150 %.
  for (const auto& [dpi, height] : {std::pair<int, int>{96, 3}, {144, 5}}) {
    test::ScopedDpiScale scale(dpi);
    ui::Control control;
    control.SetClass(L"progress_white");
    EXPECT_EQ(height, control.GetFixedHeight()) << dpi;
    EXPECT_EQ(-1, control.GetFixedWidth()) << dpi;
  }
  // A hard switch to the hovered close image: "fadehot" false comes last.
  ASSERT_TRUE(ui::UiGlobals::GetClassAttributes(L"btn_close", &list));
  const Attributes close = ParseAttributeList(list);
  ASSERT_FALSE(close.empty());
  EXPECT_EQ(std::make_pair(std::wstring(L"fadehot"), std::wstring(L"false")), close.back());
}

TEST_F(LauncherSkin, EverySkinFileNamesOnlyWhatExists) {
  std::vector<std::wstring> skins;
  FindFiles(Theme(), L"", L".xml", &skins);
  ASSERT_FALSE(skins.empty());
  References refs;
  std::set<std::wstring> window_classes;
  for (const std::wstring& skin : skins) {
    ui::MarkupDocument document;
    ASSERT_TRUE(document.LoadFromFile(Theme() + skin)) << Narrow(skin);
    if (skin == L"global.xml") {
      // The classes' images resolve against a window's folder, so
      // "../public/" is the theme's shared folder.
      for (ui::MarkupNode node = document.GetRoot().GetChild(); node.IsValid();
           node = node.GetSibling()) {
        if (std::wstring(node.GetName()) == L"Class")
          Collect(AttributesOf(node), L"msgbox\\", skin, &refs);
      }
      continue;
    }
    Collect(AttributesOf(document.GetRoot()), FolderOf(skin), skin, &refs);
    CollectTree(document.GetRoot(), FolderOf(skin), skin, &window_classes, &refs);
  }
  // The boxes' skins are among them and name images.
  EXPECT_NE(skins.end(), std::find(skins.begin(), skins.end(), L"msgbox\\skin.xml"));
  EXPECT_NE(skins.end(), std::find(skins.begin(), skins.end(), L"optionsbox\\skin.xml"));
  ASSERT_FALSE(refs.images.empty());

  for (const Reference& image : refs.images) {
    std::shared_ptr<ui::ImageInfo> info = ui::UiGlobals::GetImage(Theme() + image.value);
    EXPECT_TRUE(info && info->width() > 0 && info->height() > 0)
        << Narrow(image.where) << " -> " << Narrow(image.value);
  }
  for (const Reference& font : refs.fonts)
    EXPECT_NE(nullptr, ui::UiGlobals::GetFont(font.value)) << Narrow(font.where);
  const std::vector<std::wstring> colours = GlobalNames(L"TextColor");
  const std::set<std::wstring> defined(colours.begin(), colours.end());
  // An empty value clears a colour a class gave (the settings page's combo
  // shows its image without the class's background).
  for (const Reference& colour : refs.colours)
    EXPECT_TRUE(defined.count(colour.value) || colour.value == kUndefinedColourAllowed ||
                colour.value.empty())
        << Narrow(colour.where);
  std::wstring unused;
  for (const Reference& name : refs.classes)
    EXPECT_TRUE(ui::UiGlobals::GetClassAttributes(name.value, &unused) ||
                window_classes.count(name.value))
        << Narrow(name.where);
  for (int i = 0; i < kLanguageCount; ++i) {
    const std::set<std::string> ids = TextIdsOf(kLanguageCodes[i]);
    ASSERT_FALSE(ids.empty()) << kLanguageCodes[i];
    for (const Reference& id : refs.text_ids)
      EXPECT_TRUE(ids.count(Narrow(id.value))) << kLanguageCodes[i] << ": " << Narrow(id.where);
  }
}

// The drawn images at the sizes the skins lay them out at: a fixed-size
// button shows its image whole, a nine-grid image is larger than its
// corners, and every picture in the theme decodes.
TEST_F(LauncherSkin, ImagesHaveTheSizesTheSkinsLayOut) {
  struct Size {
    const wchar_t* file;
    int width;
    int height;
  };
  const Size sizes[] = {
      {L"msgbox\\bg.png", 504, 320},
      {L"optionsbox\\bg.png", 504, 320},
      {L"public\\img_btn_blue_156x52_normal.png", 156, 52},
      {L"public\\img_btn_gray_156x52_disabled.png", 156, 52},
      {L"public\\img_btn_Close_17x16_normal.png", 17, 16},
      {L"public\\img_btn_Close_17x16_hovered.png", 17, 16},
      {L"public\\img_btn_Radio_normal.png", 24, 24},
      {L"public\\img_btn_Radio_pushed.png", 24, 24},
      {L"public\\img_btn_Check_normal.png", 26, 26},
      {L"public\\img_btn_Check_pushed.png", 26, 26},
      {L"main\\dot_empty.png", 20, 20},
      {L"main\\dot_filled.png", 20, 20},
      {L"main\\logo_18x18.png", 18, 18},
  };
  for (const Size& size : sizes) {
    std::shared_ptr<ui::ImageInfo> info = ui::UiGlobals::GetImage(Theme() + size.file);
    ASSERT_NE(nullptr, info) << Narrow(size.file);
    EXPECT_EQ(size.width, info->width()) << Narrow(size.file);
    EXPECT_EQ(size.height, info->height()) << Narrow(size.file);
  }
  // Scroll bars: 14 across; along, longer than both corners.
  const struct {
    const wchar_t* file;
    bool vertical;
    int corner;
  } bars[] = {{L"img_vscrollbar_thumb_normal.png", true, 8},
              {L"img_vscrollbar_thumb_hovered.png", true, 8},
              {L"img_vscrollbar_bk_hovered.png", true, 4},
              {L"img_hscrollbar_thumb_normal.png", false, 8},
              {L"img_hscrollbar_thumb_hovered.png", false, 8},
              {L"img_hscrollbar_bk_hovered.png", false, 4}};
  for (const auto& bar : bars) {
    std::shared_ptr<ui::ImageInfo> info = ui::UiGlobals::GetImage(Theme() + L"public\\" + bar.file);
    ASSERT_NE(nullptr, info) << Narrow(bar.file);
    EXPECT_EQ(14, bar.vertical ? info->width() : info->height()) << Narrow(bar.file);
    EXPECT_GT(bar.vertical ? info->height() : info->width(), 2 * bar.corner) << Narrow(bar.file);
  }
  std::shared_ptr<ui::ImageInfo> shadow =
      ui::UiGlobals::GetImage(Theme() + L"public\\bk_shadow.png");
  ASSERT_NE(nullptr, shadow);
  EXPECT_GT(shadow->width(), 60);
  EXPECT_GT(shadow->height(), 60);

  std::vector<std::wstring> pictures;
  FindFiles(Theme(), L"", L".png", &pictures);
  ASSERT_FALSE(pictures.empty());
  for (const std::wstring& picture : pictures)
    EXPECT_NE(nullptr, ui::UiGlobals::GetImage(Theme() + picture)) << Narrow(picture);
}

// The opaque pixels of the middle of an image's first frame, where a
// control's centred caption lies (a fifth in from each side, a quarter from
// the top and bottom: the rounded rims and highlights stay out).
std::vector<uint32_t> MiddlePixels(const ui::ImageInfo& image) {
  std::vector<uint32_t> pixels;
  const int width = image.width(), height = image.height();
  BITMAPINFO header = {};
  header.bmiHeader.biSize = sizeof(header.bmiHeader);
  header.bmiHeader.biWidth = width;
  header.bmiHeader.biHeight = -height;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> all(static_cast<size_t>(width) * height);
  HDC dc = ::CreateCompatibleDC(nullptr);
  const int lines = ::GetDIBits(dc, image.GetFrame(0), 0, height, all.data(), &header,
                                DIB_RGB_COLORS);
  ::DeleteDC(dc);
  if (lines != height)
    return pixels;
  for (int y = height / 4; y < height - height / 4; ++y) {
    for (int x = width / 5; x < width - width / 5; ++x) {
      const uint32_t p = all[static_cast<size_t>(y) * width + x];
      if ((p >> 24) >= 250)
        pixels.push_back(p);
    }
  }
  return pixels;
}

TEST(ContrastRatio, KnownPairs) {
  const struct {
    uint32_t a, b;
    double ratio;
  } cases[] = {{0xFF000000, 0xFFFFFFFF, 21.0},
               {0xFFFFFFFF, 0xFF000000, 21.0},
               {0xFF777777, 0xFF777777, 1.0},
               {0xFFFFFFFF, 0xFF767676, 4.54},  // the lightest grey that reads on white
               {0xFFFFFFFF, 0xFF006DD9, 5.01}};
  for (const auto& c : cases)
    EXPECT_NEAR(c.ratio, test::ContrastRatio(c.a, c.b), 0.01) << std::hex << c.a << " " << c.b;
  EXPECT_EQ(3.0, test::RequiredContrast(true, 19));
  EXPECT_EQ(4.5, test::RequiredContrast(true, 18));
  EXPECT_EQ(4.5, test::RequiredContrast(false, 30));
}

// Every control of every window skin that writes its caption on a face image
// of its own (the buttons), in each state a player sees it (normal, hot,
// pushed, disabled, each falling back as the control does), reads against
// every opaque pixel in the middle of that face: enabled 4.5:1, or 3:1 for
// bold text from 19 px; disabled at least 2.5:1 (the caption of a button
// that cannot be pressed is still read), yet plainly unlike the enabled
// look: fainter than the normal caption on its face, in another colour.
TEST_F(LauncherSkin, CaptionsStandOutFromTheirFaces) {
  std::vector<std::wstring> skins;
  FindFiles(Theme(), L"", L".xml", &skins);
  std::set<std::wstring> checked;
  std::set<std::wstring> checked_disabled;
  for (const std::wstring& skin : skins) {
    if (skin == L"global.xml")
      continue;
    ui::MarkupDocument document;
    ASSERT_TRUE(document.LoadFromFile(Theme() + skin)) << Narrow(skin);
    std::vector<ui::MarkupNode> pending = {document.GetRoot()};
    while (!pending.empty()) {
      ui::MarkupNode node = pending.back();
      pending.pop_back();
      for (ui::MarkupNode child = node.GetChild(); child.IsValid(); child = child.GetSibling())
        pending.push_back(child);
      std::map<std::wstring, std::wstring> a;
      for (const auto& [name, value] : AttributesOf(node))
        a[name] = value;
      if (a[L"normalimage"].empty() || a[L"normaltextcolor"].empty())
        continue;
      const ui::FontEntry* font = ui::UiGlobals::GetFont(a[L"font"]);
      ASSERT_NE(nullptr, font) << Narrow(skin) << " " << Narrow(a[L"name"]);
      const double enabled_required = test::RequiredContrast(font->bold, font->units);
      // Empty hot and pushed looks fall back to hot, then normal; an empty
      // disabled image to the normal one, an empty disabled colour to the
      // theme's default disabled text colour.
      const wchar_t* states[] = {L"normal", L"hot", L"pushed", L"disabled"};
      constexpr int kDisabled = 3;
      std::wstring image_of[4], colour_of[4];
      double worst_of[4] = {};
      for (int i = 0; i < 4; ++i) {
        image_of[i] = a[std::wstring(states[i]) + L"image"];
        colour_of[i] = a[std::wstring(states[i]) + L"textcolor"];
        if (i == kDisabled) {
          if (image_of[i].empty())
            image_of[i] = image_of[0];
          if (colour_of[i].empty())
            colour_of[i] = ui::UiGlobals::GetDefaultDisabledTextColor();
          continue;
        }
        if (i > 0 && image_of[i].empty())
          image_of[i] = image_of[i - 1];
        if (i > 0 && colour_of[i].empty())
          colour_of[i] = colour_of[i - 1];
      }
      for (int i = 0; i < 4; ++i) {
        ui::ImageDescriptor descriptor;
        descriptor.Reset();
        descriptor.file = image_of[i];
        descriptor.Parse(image_of[i]);
        std::shared_ptr<ui::ImageInfo> face =
            ui::UiGlobals::GetImage(Theme() + FolderOf(skin) + descriptor.file);
        ASSERT_NE(nullptr, face) << Narrow(descriptor.file);
        const uint32_t colour = ui::UiGlobals::GetTextColor(colour_of[i]);
        const std::vector<uint32_t> pixels = MiddlePixels(*face);
        ASSERT_FALSE(pixels.empty()) << Narrow(descriptor.file);
        double worst = 21;
        for (uint32_t p : pixels)
          worst = std::min(worst, test::ContrastRatio(colour, p));
        worst_of[i] = worst;
        const double required = i == kDisabled ? 2.5 : enabled_required;
        EXPECT_GE(worst, required) << Narrow(skin) << " " << Narrow(a[L"name"]) << " "
                                   << Narrow(states[i]) << ": " << Narrow(colour_of[i])
                                   << " on " << Narrow(descriptor.file);
      }
      // A control the skin lets be disabled (it has a disabled look) shows it.
      if (!a[L"disabledimage"].empty() || !a[L"disabledtextcolor"].empty()) {
        const uint32_t normal = ui::UiGlobals::GetTextColor(colour_of[0]);
        const uint32_t disabled = ui::UiGlobals::GetTextColor(colour_of[kDisabled]);
        EXPECT_GE(test::ContrastRatio(normal, disabled), 1.5)
            << Narrow(skin) << " " << Narrow(a[L"name"]) << ": the disabled caption "
            << Narrow(colour_of[kDisabled]) << " is too like the enabled "
            << Narrow(colour_of[0]);
        EXPECT_LT(worst_of[kDisabled], worst_of[0])
            << Narrow(skin) << " " << Narrow(a[L"name"]) << ": disabled reads as enabled";
        checked_disabled.insert(a[L"name"]);
      }
      checked.insert(a[L"name"]);
    }
  }
  // The settings window's update buttons, disabled while an update runs.
  for (const wchar_t* name : {L"btn_launcher_update", L"btn_game_update", L"btn_confirm"})
    EXPECT_TRUE(checked_disabled.count(name)) << Narrow(name);
  // The buttons a player meets first are among those checked.
  for (const wchar_t* name : {L"btn_game", L"btn_yes", L"btn_no", L"btn_confirm", L"btn_cancel"})
    EXPECT_TRUE(checked.count(name)) << Narrow(name);
}

}  // namespace
