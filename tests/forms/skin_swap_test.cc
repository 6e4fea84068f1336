// The outside skin archive dropped while the main window exists, through a
// language switch and through the reload after an update: the window is
// built again from the embedded skin. Its tree and texts, as the test seam
// describes them, are then those of a main window started with the embedded
// skin; the native window stays where and as it was.
//
// The outside archive is the skin this executable carries with every text
// marked and one control of its own in the main window's layout, so either
// shows which skin a tree came from.
#include <windows.h>

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "app/startup_load.h"
#include "gtest/gtest.h"
#include "tests/app/carried_skin.h"
#include "tests/app/test_paths.h"
#include "tests/forms/main_window_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/zip_builder.h"
#include "ui/core/test_seam.h"
#include "ui/core/ui_globals.h"

namespace {

const char kMainSkin[] = "resources/themes/default/main/skin.xml";

bool IsLanguageFile(const test::ZipMember& member) {
  return member.name.rfind("resources/lang/", 0) == 0;
}

// Every "id=text" line with its text marked.
std::string MarkTexts(const std::string& file) {
  std::string marked;
  size_t start = 0;
  while (start < file.size()) {
    size_t end = file.find('\n', start);
    if (end == std::string::npos)
      end = file.size();
    std::string line = file.substr(start, end - start);
    const size_t equals = line.find('=');
    if (equals != std::string::npos && line[0] != ';')
      line.insert(equals + 1, "Outside: ");
    marked += line + "\n";
    start = end + 1;
  }
  return marked;
}

// The carried skin with its texts marked and a control of its own in the
// main window's layout, as the last child of the layout's root box.
std::vector<test::ZipMember> OutsideSkin() {
  std::vector<test::ZipMember> members = test::CarriedSkin();
  for (test::ZipMember& member : members) {
    if (IsLanguageFile(member))
      member.data = MarkTexts(member.data);
    if (member.name == kMainSkin) {
      const size_t root_end = member.data.rfind("</", member.data.rfind("</Window>") - 1);
      member.data.insert(root_end, "<Control name=\"outside_only\" width=\"1\" height=\"1\"/>");
    }
  }
  return members;
}

test::ZipMember* Find(std::vector<test::ZipMember>* members, const std::string& name) {
  for (test::ZipMember& member : *members) {
    if (member.name == name)
      return &member;
  }
  return nullptr;
}

class SkinSwapTest : public test::MainWindowTest {
 protected:
  void SetUp() override {
    // The outside archive is read through a copy in the update folder.
    dir_.WriteFile(L"update\\keep.txt", "");
  }

  // The main window over the outside archive `members`, in `language`.
  void StartOver(const std::vector<test::ZipMember>& members, const std::wstring& language) {
    dir_.WriteFile(L"resources.zip", test::BuildZip(members));
    StartWindow(L"resources\\", [this] { store_.OpenSkinArchive(); }, language);
    ASSERT_EQ(SkinArchiveSource::kExternalCopy, store_.skinSource);
  }

  // The window's tree as the seam gives it, after the store's refreshes
  // every main window gets.
  std::string SettledTree() {
    Send(LauncherMessage::kRefreshState);
    Send(LauncherMessage::kReloadAll);
    threads_->Drain(0);
    std::string tree;
    threads_->RunOn(0, [&] {
      form_->Paint();
      tree = ui::TestSeam::DescribeTree(form_);
    });
    return tree;
  }

  // The tree of a main window started now, with the skin the framework
  // holds; the window it replaces is destroyed first.
  std::string FreshTree() {
    threads_->RunOn(0, [this] { ::DestroyWindow(hwnd_); });
    threads_->Drain(0);
    OpenWindow();
    return SettledTree();
  }

  RECT Rect() {
    RECT rect = {};
    ::GetWindowRect(hwnd_, &rect);
    return rect;
  }

  test::TempDir dir_;
  test::ScopedCurrentDirectory cwd_{dir_.path()};
};

// Drops the places of the controls a player cannot see: those hidden, and
// everything inside them. A hidden control keeps the place of its last
// layout, which depends on whether a paint came between its showing and its
// hiding: the main window shows its empty asset page until the store's first
// refresh picks the page, and laid out in between, the hidden page keeps the
// rectangle of that paint. The place of all that shows is compared in full.
void DropHiddenPlaces(Json::Value* control, bool hidden) {
  if (!control->isObject())
    return;
  hidden = hidden || ((*control)["visible"].isBool() && !(*control)["visible"].asBool());
  if (hidden) {
    control->removeMember("rect");
    control->removeMember("textbox");
  }
  Json::Value& children = (*control)["children"];
  if (children.isArray()) {
    for (Json::Value& child : children)
      DropHiddenPlaces(&child, hidden);
  } else {
    control->removeMember("children");
  }
}

// The seam's tree as a player sees it: what shows, and where.
std::string AsSeen(const std::string& tree) {
  Json::Value root;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  if (!reader->parse(tree.data(), tree.data() + tree.size(), &root, &errors))
    return "unreadable tree: " + errors + "\n" + tree;
  DropHiddenPlaces(&root["root"], false);
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, root);
}

void ExpectEmbeddedSkin(const std::string& tree) {
  EXPECT_EQ(std::string::npos, tree.find("outside_only")) << tree;
  EXPECT_EQ(std::string::npos, tree.find("Outside: ")) << tree;
}

TEST_F(SkinSwapTest, ALanguageWhoseOutsideFileIsDamagedRebuildsTheWindowFromTheEmbeddedSkin) {
  std::vector<test::ZipMember> members = OutsideSkin();
  test::ZipMember* german = Find(&members, "resources/lang/de.ini");
  ASSERT_NE(nullptr, german);
  german->data.assign(4096, '\0');
  for (size_t i = 0; i < german->data.size(); ++i)
    german->data[i] = static_cast<char>((((i * 2654435761u) >> 13) & 0xfe) | 0x80);
  StartOver(members, L"en");
  const std::string outside = SettledTree();
  ASSERT_NE(std::string::npos, outside.find("outside_only"));
  ASSERT_NE(std::string::npos, outside.find("Outside: "));
  const HWND before = hwnd_;
  const RECT place = Rect();

  threads_->RunOn(0, [this] { EXPECT_TRUE(store_.ApplyLanguage(L"de")); });
  EXPECT_EQ(SkinArchiveSource::kEmbedded, store_.skinSource);
  const std::string swapped = SettledTree();
  EXPECT_EQ(before, hwnd_);
  EXPECT_TRUE(::IsWindowVisible(hwnd_));
  const RECT after = Rect();
  EXPECT_TRUE(::EqualRect(&place, &after));
  ExpectEmbeddedSkin(swapped);
  EXPECT_EQ(AsSeen(FreshTree()), AsSeen(swapped));
}

TEST_F(SkinSwapTest, AnUpdatedArchiveThatCannotBeBuiltRebuildsTheWindowFromTheEmbeddedSkin) {
  StartOver(OutsideSkin(), L"en");
  const std::string outside = SettledTree();
  ASSERT_NE(std::string::npos, outside.find("outside_only"));
  const HWND before = hwnd_;
  const RECT place = Rect();

  // The update brings an archive whose main window's layout is cut short.
  std::vector<test::ZipMember> members = OutsideSkin();
  std::string& layout = Find(&members, kMainSkin)->data;
  layout.resize(layout.size() / 2);
  dir_.WriteFile(L"resources.zip", test::BuildZip(members));
  store_.skinArchiveChanged = 1;
  HANDLE continued = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  store_.ReloadResourcesThen([continued] { ::SetEvent(continued); });
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(continued, test::kGuardMs));
  ::CloseHandle(continued);
  EXPECT_EQ(SkinArchiveSource::kEmbedded, store_.skinSource);
  const std::string swapped = SettledTree();
  EXPECT_EQ(before, hwnd_);
  const RECT after = Rect();
  EXPECT_TRUE(::EqualRect(&place, &after));
  ExpectEmbeddedSkin(swapped);
  EXPECT_EQ(AsSeen(FreshTree()), AsSeen(swapped));
}

}  // namespace
