// The skin XML parser: document shapes, attributes and entities, every
// failure text with its location, the nesting cap and the file reader's size
// boundary, byte-order mark and read errors, on real files.
#include "ui/markup/markup_document.h"

#include <windows.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/support/temp_dir.h"
#include "ui/core/ui_globals.h"

namespace {

using ui::MarkupDocument;
using ui::MarkupNode;

// Follows the sibling links from the first child until a node reports itself invalid, so names
// come back in document order and a childless node gives an empty vector.
std::vector<std::wstring> ChildNames(MarkupNode node) {
  std::vector<std::wstring> names;
  for (MarkupNode child = node.GetChild(); child.IsValid(); child = child.GetSibling())
    names.push_back(child.GetName());
  return names;
}

// Searches by index and returns the first match, comparing text, not pointers. The marker for a
// missing name differs from an empty string, so a test can tell an absent attribute from one
// written as `a=""`.
std::wstring Attribute(MarkupNode node, const std::wstring& name) {
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    if (name == node.GetAttributeName(i))
      return node.GetAttributeValue(i);
  }
  return L"<absent>";
}

// Opens every level before closing any, so the depth equals `levels`: 2 gives `<N><N></N></N>`.
// Each level costs seven characters.
std::wstring Nested(int levels) {
  std::wstring text;
  for (int i = 0; i < levels; ++i)
    text += L"<N>";
  for (int i = 0; i < levels; ++i)
    text += L"</N>";
  return text;
}

TEST(MarkupDocumentTest, BuildsTheElementTreeWithSiblingsAndTopLevelFollowers) {
  MarkupDocument doc;
  // The declaration, the comments and the line breaks between tags are mixed in on purpose: none
  // of them may add an element or break a sibling chain.
  ASSERT_TRUE(
      doc.LoadFromMemory(L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                         L"<!-- a skin -->\n"
                         L"<Window size=\"1340,750\" caption=\"0,0,0,40\">\n"
                         L"  <Font id=\"1\" name=\"system\" size=\"12\"/>\n"
                         L"  <!-- between children -->\n"
                         L"  <VBox><Label text=\"a\" /><Button/></VBox>\n"
                         L"</Window>\n"
                         L"<Second/>"))
      << doc.error_message();
  EXPECT_EQ(L"", doc.error_message());
  EXPECT_EQ(7u, doc.element_count());  // the reserved slot and six elements

  MarkupNode root = doc.GetRoot();
  ASSERT_TRUE(root.IsValid());
  EXPECT_STREQ(L"Window", root.GetName());
  ASSERT_EQ(2, root.GetAttributeCount());
  EXPECT_STREQ(L"size", root.GetAttributeName(0));
  EXPECT_STREQ(L"1340,750", root.GetAttributeValue(0));
  EXPECT_STREQ(L"caption", root.GetAttributeName(1));
  EXPECT_STREQ(L"0,0,0,40", root.GetAttributeValue(1));
  // An index just past the end or below zero yields an empty string, not null, which is what lets
  // callers compare the result without checking the index first.
  EXPECT_STREQ(L"", root.GetAttributeName(2));
  EXPECT_STREQ(L"", root.GetAttributeValue(-1));
  // The comment between the two children leaves no node behind, so Font and VBox are direct
  // siblings.
  EXPECT_EQ((std::vector<std::wstring>{L"Font", L"VBox"}), ChildNames(root));

  MarkupNode font = root.GetChild();
  EXPECT_EQ(L"system", Attribute(font, L"name"));
  EXPECT_EQ(L"12", Attribute(font, L"size"));
  MarkupNode vbox = font.GetSibling();
  EXPECT_EQ((std::vector<std::wstring>{L"Label", L"Button"}), ChildNames(vbox));
  EXPECT_EQ(L"a", Attribute(vbox.GetChild(), L"text"));
  EXPECT_EQ(0, vbox.GetChild().GetSibling().GetAttributeCount());
  // The sibling chain ends at the parent's end tag: Button is the last child of VBox, and the walk
  // does not run on into later elements.
  EXPECT_FALSE(vbox.GetChild().GetSibling().GetSibling().IsValid());

  // Text after the root's end tag is more top-level elements.
  MarkupNode second = root.GetSibling();
  ASSERT_TRUE(second.IsValid());
  EXPECT_STREQ(L"Second", second.GetName());
  // Index 0 is the reserved slot, so a parent of 0 marks a top-level element. Second therefore
  // hangs beside Window, not below it.
  EXPECT_EQ(0u, doc.element(second.element()).parent);
}

TEST(MarkupDocumentTest, DeclarationAndCommentsAloneMakeAnEmptyDocument) {
  MarkupDocument doc;
  ASSERT_TRUE(doc.LoadFromMemory(L"<?xml version=\"1.0\"?>\n<!-- nothing -->\n"));
  // Markup without elements is a successful load. The count of 1 is the reserved slot alone, which
  // is why the root is invalid although nothing failed.
  EXPECT_EQ(1u, doc.element_count());
  EXPECT_FALSE(doc.GetRoot().IsValid());
  doc.Release();
  // Releasing drops the reserved slot as well, so 0 means nothing is loaded while 1 means an empty
  // document is.
  EXPECT_EQ(0u, doc.element_count());
}

// Every spelling of an empty element closes it: a following element is its
// sibling, never its child.
TEST(MarkupDocumentTest, EmptyElementsCloseWithOrWithoutABlank) {
  for (const wchar_t* text : {L"<R><A/><B/></R>", L"<R><A /><B /></R>", L"<R><A\t/><B/></R>",
                              L"<R><A x=\"1\"/><B/></R>", L"<R><A x=\"1\" /><B/></R>"}) {
    SCOPED_TRACE(text);
    MarkupDocument doc;
    ASSERT_TRUE(doc.LoadFromMemory(text)) << doc.error_message();
    MarkupNode a = doc.GetRoot().GetChild();
    EXPECT_STREQ(L"A", a.GetName());
    // If the slash were missed, A would stay open and B would turn up here as its child.
    EXPECT_FALSE(a.GetChild().IsValid());
    EXPECT_STREQ(L"B", a.GetSibling().GetName());
  }
}

TEST(MarkupDocumentTest, AttributeValuesDecodeTheFiveEntitiesOnly) {
  // An ampersand that starts no complete entity stays as written. In `&&amp;` the first one is
  // kept and the second begins a real entity, giving `&&`; `&amp` without its semicolon is left
  // alone. Line breaks, tabs and surrogate pairs inside a value pass through unchanged.
  struct Case {
    const wchar_t* value;
    const wchar_t* decoded;
  } const cases[] = {
      {L"a &amp; b &lt; c", L"a & b < c"},
      {L"&gt;&quot;&apos;", L">\"'"},
      {L"&copy;", L"&copy;"},
      {L"&&amp;", L"&&"},
      {L"&amp", L"&amp"},
      {L"x&", L"x&"},
      {L"", L""},
      {L"line\nbreak  and\ttab", L"line\nbreak  and\ttab"},
      {L"\xD83D\xDE00 pair", L"\xD83D\xDE00 pair"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    MarkupDocument doc;
    // A second attribute and a child follow the value because decoding can shorten it:
    // `&gt;&quot;&apos;` shrinks from 16 characters to 3, and the parser must still resume after
    // the original closing quote.
    const std::wstring text = std::wstring(L"<A v=\"") + c.value + L"\" after=\"kept\"><B/></A>";
    ASSERT_TRUE(doc.LoadFromMemory(text.c_str())) << doc.error_message();
    MarkupNode root = doc.GetRoot();
    ASSERT_EQ(2, root.GetAttributeCount());
    EXPECT_STREQ(c.decoded, root.GetAttributeValue(0));
    // A value that became shorter still lets the scan find the next one.
    EXPECT_STREQ(L"after", root.GetAttributeName(1));
    EXPECT_STREQ(L"kept", root.GetAttributeValue(1));
    EXPECT_STREQ(L"B", root.GetChild().GetName());
  }
}

TEST(MarkupDocumentTest, ElementDataIsDecodedInPlaceAndWhitespaceCollapsesOnRequest) {
  MarkupDocument keep;
  ASSERT_TRUE(keep.LoadFromMemory(L"<A>x  &lt;y&gt;\t z</A>"));
  // Slot 0 is reserved, so the first element is number 1. Its `data` is an offset into the
  // document's text, not a pointer, and has to be added to `text()`. The comparison also needs the
  // decoded data to end in a zero there, ahead of the end tag.
  const auto& a = keep.element(1);
  EXPECT_STREQ(L"x  <y>\t z", keep.text() + a.data);

  MarkupDocument collapse;
  // Set before loading, because the text is already rewritten when the load returns. The first
  // document leaves the setting alone, which shows that blanks are kept by default; here the run
  // of two spaces, a tab and a space becomes one space.
  collapse.set_preserve_whitespace(false);
  ASSERT_TRUE(collapse.LoadFromMemory(L"<A>x  \t y</A>"));
  EXPECT_STREQ(L"x y", collapse.text() + collapse.element(1).data);
}

TEST(MarkupDocumentTest, SixtyFourAttributesAreVisibleAndLaterOnesIgnored) {
  // 64 fills the limit exactly, 65 is the first count beyond it and 100 is well past it. Values
  // are seven times the index, so `a3` holds 21 and a value paired with the wrong name shows up.
  for (int count : {64, 65, 100}) {
    SCOPED_TRACE(count);
    std::wstring text = L"<A";
    for (int i = 0; i < count; ++i)
      text += L" a" + std::to_wstring(i) + L"=\"" + std::to_wstring(i * 7) + L"\"";
    text += L"><B/></A>";
    MarkupDocument doc;
    ASSERT_TRUE(doc.LoadFromMemory(text.c_str())) << doc.error_message();
    MarkupNode root = doc.GetRoot();
    ASSERT_EQ(64, root.GetAttributeCount());
    for (int i = 0; i < 64; ++i) {
      EXPECT_EQ(L"a" + std::to_wstring(i), root.GetAttributeName(i));
      EXPECT_EQ(std::to_wstring(i * 7), root.GetAttributeValue(i));
    }
    // Index 64 reads as out of range even when the text holds a 65th attribute.
    EXPECT_STREQ(L"", root.GetAttributeName(64));
    // Ignored attributes still have to be scanned past, or the parser would never reach the tag's
    // end and the child behind it.
    EXPECT_STREQ(L"B", root.GetChild().GetName());
  }
}

TEST(MarkupDocumentTest, MissingEndTagsAreForgivenOnlyForTheTopTwoLevels) {
  MarkupDocument doc;
  // Two elements are open when the text ends, and the load still succeeds with both in the tree.
  // One more open level, as in `<A><B><C>` below, turns the same ending into an error.
  ASSERT_TRUE(doc.LoadFromMemory(L"<A x=\"1\">\n<B>text"));
  EXPECT_STREQ(L"A", doc.GetRoot().GetName());
  EXPECT_STREQ(L"B", doc.GetRoot().GetChild().GetName());
  EXPECT_STREQ(L"1", doc.GetRoot().GetAttributeValue(0));
  EXPECT_FALSE(doc.LoadFromMemory(L"<A><B><C>"));
  EXPECT_EQ(ui::kMarkupErrorExpectedEndTag, doc.error_message());
}

// Each failure text, exactly, with where the parser stood.
TEST(MarkupDocumentTest, EveryParseFailureHasItsTextAndLocation) {
  // `location` is the text left from where the parser stopped, which is often after the offending
  // character: `<A b=1/>` reports `/>` because the 1 has been consumed. An empty location means
  // the input ran out. The messages are spelled out here, so a changed wording fails the test.
  struct Case {
    const wchar_t* text;
    const wchar_t* message;
    const wchar_t* location;
  } const cases[] = {
      {L"text", L"Expected start tag", L"text"},
      {L"<A/> stray", L"Expected start tag", L"stray"},
      {L"<A><B/>text</A>", L"Expected start tag", L"text</A>"},
      {L"<A", L"Error parsing element name", L""},
      {L"<A b>", L"Error while parsing attributes", L">"},
      {L"<A b c=\"1\"/>", L"Error while parsing attributes", L"c=\"1\"/>"},
      {L"<A b='1'/>", L"Expected attribute value", L"1'/>"},
      {L"<A b=1/>", L"Expected attribute value", L"/>"},
      {L"<A b=\"1/>", L"Error while parsing attribute string", L""},
      {L"<A b=\"1\"/ >", L"Expected start-tag closing", L"/ >"},
      {L"<A b=\"1\" c=\"2\" <B/>", L"Error while parsing attributes", L"<B/>"},
      {L"<A><B><C>", L"Expected end-tag start", L""},
      {L"<A></B>", L"Unmatched closing tag", L"B>"},
      {L"<Ab></A>", L"Unmatched closing tag", L"A>"},
      {L"<A></AB>", L"Unmatched closing tag", L">"},
      {L"<A></A x>", L"Unmatched closing tag", L">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MarkupDocument doc;
    EXPECT_FALSE(doc.LoadFromMemory(c.text));
    EXPECT_EQ(c.message, doc.error_message());
    EXPECT_EQ(c.location, doc.error_location());
    // A failed load leaves not even the reserved slot, unlike an empty document, which counts 1.
    EXPECT_EQ(0u, doc.element_count());
    EXPECT_FALSE(doc.GetRoot().IsValid());
  }
  // A success afterwards clears the record.
  MarkupDocument doc;
  EXPECT_FALSE(doc.LoadFromMemory(L"x"));
  EXPECT_TRUE(doc.LoadFromMemory(L"<A/>"));
  EXPECT_EQ(L"", doc.error_message());
  EXPECT_EQ(L"", doc.error_location());
}

TEST(MarkupDocumentTest, ErrorLocationKeepsAtMostFortyNineCharacters) {
  MarkupDocument doc;
  // The leading element parses, then the 200 stray characters fail where a start tag is expected.
  // All 200 remain at that point, so the expected 49 come from the cut, not from the input's
  // length.
  const std::wstring text = L"<A/>" + std::wstring(200, L'x');
  EXPECT_FALSE(doc.LoadFromMemory(text.c_str()));
  EXPECT_EQ(std::wstring(49, L'x'), doc.error_location());
}

TEST(MarkupDocumentTest, NestingStopsAtTheCapWithItsOwnMessage) {
  MarkupDocument doc;
  ASSERT_TRUE(doc.LoadFromMemory(Nested(ui::kMaxMarkupNesting).c_str())) << doc.error_message();
  // One element per level plus the reserved slot. The cast keeps the comparison with the unsigned
  // count unsigned on both sides.
  EXPECT_EQ(static_cast<uint32_t>(ui::kMaxMarkupNesting) + 1, doc.element_count());

  // The first depth is one past the cap; the second, 700,000 characters of tags, must be refused
  // in the same way. The document still holds the tree loaded above, so the zero count also shows
  // that a failed load discards earlier contents.
  for (int levels : {ui::kMaxMarkupNesting + 1, 100000}) {
    SCOPED_TRACE(levels);
    EXPECT_FALSE(doc.LoadFromMemory(Nested(levels).c_str()));
    EXPECT_EQ(L"Elements nested too deeply", doc.error_message());
    EXPECT_EQ(0u, doc.element_count());
  }
  // Empty elements and comments at the cap's depth are no deeper.
  std::wstring flat = Nested(ui::kMaxMarkupNesting - 1);
  // The first `</N>` found closes the innermost element, so the insertion lands inside level cap -
  // 1 and both E elements sit exactly at the cap.
  flat.insert(flat.find(L"</N>"), L"<!-- c --><E/><E />");
  EXPECT_TRUE(doc.LoadFromMemory(flat.c_str())) << doc.error_message();
}

// The framework builds a new fixture object for each test, so each one works with its own
// `TempDir` and file names may repeat between tests.
class MarkupFileTest : public testing::Test {
 protected:
  test::TempDir dir_;
};

// A document of exactly `size` bytes: a root element padded with a comment.
std::string DocumentOfSize(size_t size) {
  const std::string head = "<Window a=\"1\"><!--";
  const std::string tail = "--><Label/></Window>\n";
  // `size` must be at least 39, the 18 bytes of `head` plus the 21 of `tail`; below that the
  // unsigned subtraction wraps to a huge count. For 4194304 the padding is 4194265 bytes.
  return head + std::string(size - head.size() - tail.size(), 'p') + tail;
}

TEST_F(MarkupFileTest, FourMebibytesAreReadAndOneByteMoreIsRefused) {
  // 4194304 is 4 * 1024 * 1024, and the limit is inclusive.
  dir_.WriteFile(L"exact.xml", DocumentOfSize(4194304));
  dir_.WriteFile(L"over.xml", DocumentOfSize(4194305));
  MarkupDocument doc;
  ASSERT_TRUE(doc.LoadFromFile(dir_.Join(L"exact.xml"))) << doc.error_message();
  // Label stands behind the padding, so finding it shows that the file was read through to its end
  // and not cut short.
  EXPECT_STREQ(L"Label", doc.GetRoot().GetChild().GetName());
  EXPECT_FALSE(doc.LoadFromFile(dir_.Join(L"over.xml")));
  EXPECT_EQ(L"File too large", doc.error_message());
  // The refusal comes from the file's size, not from parsing, so there is no position to report.
  EXPECT_EQ(L"", doc.error_location());
  EXPECT_EQ(0u, doc.element_count());
}

TEST_F(MarkupFileTest, AByteOrderMarkIsSkippedAndTextIsUtf8) {
  const std::string body = "<Window text=\"\xE5\xBE\xAE\xE8\xBD\xAF \xC3\xA9\"/>";
  dir_.WriteFile(L"bom.xml", "\xEF\xBB\xBF" + body);
  dir_.WriteFile(L"plain.xml", body);
  for (const wchar_t* name : {L"bom.xml", L"plain.xml"}) {
    SCOPED_TRACE(name);
    MarkupDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(dir_.Join(name))) << doc.error_message();
    MarkupNode root = doc.GetRoot();
    EXPECT_STREQ(L"Window", root.GetName());
    // Each three-byte sequence becomes one UTF-16 unit and the two-byte one becomes E9, so nine
    // bytes of value give four characters. A mark that was not skipped would stand before the
    // first tag.
    EXPECT_STREQ(L"\x5FAE\x8F6F \xE9", root.GetAttributeValue(0));
  }
  // A mark alone is an empty document.
  dir_.WriteFile(L"markonly.xml", "\xEF\xBB\xBF");
  MarkupDocument doc;
  EXPECT_TRUE(doc.LoadFromFile(dir_.Join(L"markonly.xml")));
  // Three bytes of mark count as content: this loads with just the reserved slot, whereas a file
  // of zero bytes is an error.
  EXPECT_EQ(1u, doc.element_count());
}

// A zero byte or bytes that are not UTF-8 make the whole text malformed,
// read from a file or from memory: a damaged skin file must not pass as a
// shorter one or one with replacement characters.
TEST_F(MarkupFileTest, AZeroByteOrBytesThatAreNotUtf8AreMalformed) {
  struct Case {
    const char* label;
    // A string, not a character pointer, so that zero bytes survive. Rows containing one pass an
    // explicit length, since construction from a bare literal stops at the first zero:
    // `<Window><A/>` followed by a zero would shrink to 12 bytes and load as something else.
    std::string bytes;
    bool loads;
  };
  const Case cases[] = {
      {"FF FE 00 after the root's start", std::string("<Global>\xFF\xFE\x00<Font/></Global>", 25),
       false},
      {"a zero byte between elements", std::string("<Window><A/>\0<B/></Window>", 26), false},
      {"a zero byte at the end", std::string("<Window/>\0", 10), false},
      {"a lone continuation byte", "<Window a=\"\x80\"/>", false},
      {"a cut sequence", "<Window a=\"\xE5\xBE\"/>", false},
      {"an overlong slash", "<Window a=\"\xC0\xAF\"/>", false},
      {"an encoded surrogate", "<Window a=\"\xED\xA0\x80\"/>", false},
      {"Latin-1 text", "<Window a=\"caf\xE9\"/>", false},
      {"a mark and UTF-8", "\xEF\xBB\xBF<Window a=\"\xC3\xA9\xF0\x9F\x98\x80\"/>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.WriteFile(L"case.xml", c.bytes);
    MarkupDocument from_file;
    EXPECT_EQ(c.loads, from_file.LoadFromFile(dir_.Join(L"case.xml")));
    MarkupDocument from_memory;
    // The size is passed separately, so a zero byte in the middle reaches the decoder instead of
    // ending the text.
    EXPECT_EQ(c.loads, from_memory.LoadFromUtf8(c.bytes.data(), c.bytes.size()));
    if (!c.loads) {
      EXPECT_EQ(L"Text is not UTF-8", from_memory.error_message());
      EXPECT_EQ(0u, from_memory.element_count());
    } else {
      // C3 A9 becomes E9, and the four-byte F0 9F 98 80 lies above FFFF, so it becomes the
      // surrogate pair D83D DE00. The leading mark is skipped for memory input too.
      EXPECT_STREQ(L"\xE9\xD83D\xDE00", from_memory.GetRoot().GetAttributeValue(0));
    }
  }
}

TEST_F(MarkupFileTest, RelativePathsAreTakenBelowTheResourceRoot) {
  dir_.WriteFile(L"main\\skin.xml", "<Window><Label/></Window>");
  // The resource root is global to the process, not part of the document, so it must be put back
  // at the end of the test.
  ui::UiGlobals::SetResourcePath(dir_.path());
  MarkupDocument doc;
  EXPECT_TRUE(doc.LoadFromFile(L"main\\skin.xml")) << doc.error_message();
  EXPECT_STREQ(L"Label", doc.GetRoot().GetChild().GetName());
  // An absolute path inside the root is used as it is; one outside it is
  // never opened.
  EXPECT_TRUE(doc.LoadFromFile(dir_.Join(L"main\\skin.xml")));
  // The file still exists at its absolute path, so the failure that follows comes from the changed
  // root and not from a missing file.
  ui::UiGlobals::SetResourcePath(L"Z:\\nowhere\\");
  EXPECT_FALSE(doc.LoadFromFile(dir_.Join(L"main\\skin.xml")));
  EXPECT_EQ(L"Error opening file", doc.error_message());
  EXPECT_FALSE(doc.LoadFromFile(L"main\\skin.xml"));
  EXPECT_EQ(L"Error opening file", doc.error_message());
  // With the other root left in place, later tests that load by absolute path from their temporary
  // folders would be refused. The checks above are EXPECTs, which continue after a failure; an
  // ASSERT would return early and skip this reset.
  ui::UiGlobals::SetResourcePath(L"");
}

TEST_F(MarkupFileTest, FileFailuresHaveTheirTextsAndNoLocation) {
  dir_.WriteFile(L"empty.xml", "");
  dir_.WriteFile(L"bad.xml", "<A b='1'/>");
  MarkupDocument doc;
  EXPECT_FALSE(doc.LoadFromFile(dir_.Join(L"missing.xml")));
  EXPECT_EQ(L"Error opening file", doc.error_message());
  EXPECT_EQ(L"", doc.error_location());
  EXPECT_FALSE(doc.LoadFromFile(dir_.Join(L"empty.xml")));
  EXPECT_EQ(L"File is empty", doc.error_message());
  // The file opens and reads well, so the message is the parser's own and matches what the same
  // markup gives from memory.
  EXPECT_FALSE(doc.LoadFromFile(dir_.Join(L"bad.xml")));
  EXPECT_EQ(L"Expected attribute value", doc.error_message());
  EXPECT_EQ(0u, doc.element_count());

  // A pipe would open like a file, but a device path is never opened.
  const std::wstring pipe_name =
      L"\\\\.\\pipe\\tvl_markup_" + std::to_wstring(::GetCurrentProcessId());
  // The pipe really exists and its outbound direction lets a client read, so the error below
  // cannot be blamed on a missing name. The process id in the name keeps test processes running
  // side by side from colliding.
  HANDLE pipe = ::CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND, 0, 1, 0, 0, 0, nullptr);
  // `CreateNamedPipeW` reports failure with this value, not null. Stopping here matters, because
  // without a pipe the open would fail anyway and the check would prove nothing.
  ASSERT_NE(INVALID_HANDLE_VALUE, pipe);
  EXPECT_FALSE(doc.LoadFromFile(pipe_name));
  EXPECT_EQ(L"Error opening file", doc.error_message());
  EXPECT_EQ(L"", doc.error_location());
  ::CloseHandle(pipe);
}

}  // namespace
