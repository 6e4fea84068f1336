// Seeded mutations of skin documents through the parser: whatever the text,
// a load either fails with a recorded message and an empty document, or
// yields an element table whose links all point forward inside the table and
// whose names and attributes read as terminated strings. No crash, no hang.
#include <windows.h>

#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/markup_mutator.h"
#include "ui/markup/markup_document.h"

namespace {

constexpr int kDocuments = 20000;
// One in this many documents goes through a file instead of memory.
constexpr int kFileEvery = 50;

const char kSkin[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- main window -->\n"
    "<Window size=\"1340,750\" caption=\"0,0,0,40\" shadowattached=\"true\">\n"
    "  <Font id=\"title\" name=\"system\" size=\"14\" bold=\"true\" default=\"true\"/>\n"
    "  <TextColor name=\"white\" value=\"#ffffffff\" />\n"
    "  <Class name=\"btn\" _value=\"0\" height=\"3\"/>\n"
    "  <VBox bkimage=\"file='bk.png' corner='4,4,4,4' fade='200'\">\n"
    "    <Label text=\"a &amp; b &lt; c &copy;\" font=\"title\"/>\n"
    "    <Button name=\"start\" class=\"btn\" text=\"\xE5\xBC\x80\xE5\xA7\x8B\">\n"
    "      <Event type=\"buttondown mouseenter\" receiver=\"start\" applyattribute=\"x\"/>\n"
    "    </Button>\n"
    "    <Include source=\"row.xml\" count=\"3\"/>\n"
    "    <HBox><Control/><Control width=\"10\" /><Progress value=\"50\">text</Progress></HBox>\n"
    "  </VBox>\n"
    "</Window>\n";

// Walks every element and attribute; checks the table's shape.
void Check(ui::MarkupDocument* doc, bool loaded, int* elements) {
  if (!loaded) {
    ASSERT_EQ(0u, doc->element_count());
    ASSERT_FALSE(doc->error_message().empty());
    ASSERT_LE(doc->error_message().size(), 99u);
    ASSERT_LE(doc->error_location().size(), 49u);
    return;
  }
  ASSERT_TRUE(doc->error_message().empty());
  const uint32_t count = doc->element_count();
  ASSERT_GE(count, 1u);
  for (uint32_t i = 1; i < count; ++i) {
    const ui::MarkupElement& e = doc->element(i);
    // Links only ever point forward, so every walk ends.
    ASSERT_TRUE(e.child == 0 || (e.child > i && e.child < count));
    ASSERT_TRUE(e.next == 0 || (e.next > i && e.next < count));
    ASSERT_LT(e.parent, i);
    if (e.child != 0) {
      ASSERT_EQ(i, doc->element(e.child).parent);
    }
    ASSERT_LT(e.start, doc->text_length());
    ASSERT_LE(e.data, doc->text_length());
    ui::MarkupNode node(doc, static_cast<int>(i));
    ASSERT_LT(wcslen(node.GetName()), doc->text_length());
    const int attributes = node.GetAttributeCount();
    ASSERT_LE(attributes, ui::kMaxMarkupAttributes);
    for (int a = 0; a < attributes; ++a) {
      ASSERT_LT(wcslen(node.GetAttributeName(a)) + wcslen(node.GetAttributeValue(a)),
                static_cast<size_t>(doc->text_length()));
    }
  }
  *elements += static_cast<int>(count - 1);
}

TEST(MarkupMutationTest, MutatedSkinsNeverCrashOrHang) {
  test::TempDir dir;
  std::mt19937 random(20261212);
  int loaded = 0;
  int elements = 0;
  for (int n = 0; n < kDocuments; ++n) {
    std::string bytes = kSkin;
    test::MutateMarkup(random, &bytes);
    ui::MarkupDocument doc;
    doc.set_preserve_whitespace(n % 2 == 0);
    bool ok;
    if (n % kFileEvery == 0) {
      // Files may carry a byte-order mark; the reader drops it.
      dir.WriteFile(L"skin.xml", (n % 100 == 0 ? "\xEF\xBB\xBF" : "") + bytes);
      ok = doc.LoadFromFile(dir.Join(L"skin.xml"));
    } else {
      ok = doc.LoadFromMemory(test::Utf8ToWideLenient(bytes).c_str());
    }
    SCOPED_TRACE(n);
    ASSERT_NO_FATAL_FAILURE(Check(&doc, ok, &elements));
    loaded += ok ? 1 : 0;
  }
  // The mutations must leave both outcomes common, or they test nothing.
  EXPECT_GT(loaded, kDocuments / 20);
  EXPECT_LT(loaded, kDocuments - kDocuments / 20);
  EXPECT_GT(elements, loaded);
}

}  // namespace
