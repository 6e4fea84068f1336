// Text helpers, resource path forms and event-handler lists of the UI
// framework.
#include "ui/core/string_util.h"

#include <windows.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ui/core/event_handler_list.h"
#include "ui/core/resource_path.h"

namespace {

using ui::StringUtil;

// Wraps the va_list form so a test can pass plain arguments. The output comes first here, though
// AppendFormatV takes it last, because va_start needs the format to be the last named parameter.
void Append(std::wstring* output, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  StringUtil::AppendFormatV(format, args, output);
  va_end(args);
}

TEST(StringUtil, SplitDropsEmptyPiecesAndCutsAtEverySeparator) {
  // The leading, doubled and trailing "=" would each yield an empty piece; all of them are
  // dropped, which leaves three.
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), StringUtil::Split(L"=a==b=c=", L"="));
  // The second argument is a set of characters, not one delimiter string: ",;" never occurs as a
  // pair in this text, yet both characters cut.
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), StringUtil::Split(L"a,b;c", L",;"));
  EXPECT_TRUE(StringUtil::Split(L"", L"=").empty());
  EXPECT_TRUE(StringUtil::Split(L"===", L"=").empty());
  // With no separators nothing is cut, so the whole text comes back as one piece.
  EXPECT_EQ((std::vector<std::wstring>{L"abc"}), StringUtil::Split(L"abc", L""));
}

// One replacement: `expected` is the text afterwards, `count` the number of matches ReplaceAll
// returns.
struct ReplaceCase {
  const wchar_t* text;
  const wchar_t* find;
  const wchar_t* replacement;
  const wchar_t* expected;
  int count;
};

TEST(StringUtil, ReplaceAllScansLeftToRightWithoutOverlap) {
  // Replaced text is not searched again. "aaaa" with "aa" to "a" matches at 0 and 2 and stays
  // "aa"; a rescan would shrink it to "a". For "a" to "aa" a rescan would never end. An empty
  // search string matches nothing and returns 0.
  const ReplaceCase cases[] = {
      {L"aaaa", L"aa", L"a", L"aa", 2},
      {L"aaa", L"a", L"aa", L"aaaaaa", 3},
      {L"abc", L"", L"x", L"abc", 0},
      {L"aaa", L"aa", L"b", L"ba", 1},
      {L"x\\ny\\n", L"\\n", L"\n", L"x\ny\n", 2},
      {L"ab", L"abc", L"", L"ab", 0},
  };
  for (const ReplaceCase& c : cases) {
    // ReplaceAll edits its last argument in place, so each case needs its own copy.
    std::wstring text = c.text;
    EXPECT_EQ(c.count, StringUtil::ReplaceAll(c.find, c.replacement, text)) << c.text;
    EXPECT_EQ(c.expected, text) << c.text;
  }
  std::string narrow = "aaaa";
  EXPECT_EQ(2, StringUtil::ReplaceAllNarrow("aa", "a", narrow));
  EXPECT_EQ("aa", narrow);
}

TEST(StringUtil, TrimRemovesControlBlanksButKeepsThirtyAndThirtyOne) {
  std::wstring text = L" \t\r\n x y\t\r\n";
  StringUtil::TrimLeft(text);
  EXPECT_EQ(L"x y\t\r\n", text);
  EXPECT_EQ(L"x y", StringUtil::TrimRight(text));
  // Codes 30 and 31 lie just below the blank (32). A trim that took everything up to 32 would
  // remove them too; here only the final blank may go.
  std::wstring kept = std::wstring(L"x") + wchar_t(30) + wchar_t(31) + L" ";
  StringUtil::TrimRight(kept);
  EXPECT_EQ((std::wstring(L"x") + wchar_t(30) + wchar_t(31)), kept);
  // A text of nothing but blanks has no character to stop at and must end up empty.
  std::wstring blanks = L" \t ";
  StringUtil::TrimRight(blanks);
  EXPECT_TRUE(blanks.empty());
}

TEST(StringUtil, ConversionsRoundTripAndKeepEmbeddedZeros) {
  std::wstring wide;
  // The "e" is written as \x65 because a hex escape takes every hex digit that follows: "\x9Fe"
  // would be read as one longer escape.
  ASSERT_TRUE(StringUtil::Utf8ToWide("Gr\xC3\xBC\xC3\x9F\x65 \xE6\x80\x9D", &wide));
  EXPECT_EQ(L"Grüße 思", wide);
  std::string utf8;
  ASSERT_TRUE(StringUtil::WideToUtf8(wide.c_str(), &utf8));
  EXPECT_EQ("Gr\xC3\xBC\xC3\x9F\x65 \xE6\x80\x9D", utf8);

  // The explicit length keeps the zero in the string; built from the pointer alone it would end
  // after "a". Both conversions must therefore go by size, not by a terminator.
  const std::string with_zero("a\0b", 3);
  ASSERT_TRUE(StringUtil::MultiByteToWide(with_zero, &wide, CP_UTF8));
  EXPECT_EQ(std::wstring(L"a\0b", 3), wide);
  ASSERT_TRUE(StringUtil::WideToMultiByte(wide, &utf8, CP_UTF8));
  EXPECT_EQ(with_zero, utf8);

  // The old content shows that empty input succeeds and still overwrites the output.
  wide = L"stale";
  EXPECT_TRUE(StringUtil::Utf8ToWide("", &wide));
  EXPECT_TRUE(wide.empty());
}

TEST(StringUtil, PrintfTakesWideStringsForBothPercentSAndPercentLs) {
  // With MinGW's ANSI stdio "%s" would read a narrow string here.
  EXPECT_EQ(L"Current version: 1.2.3", StringUtil::Printf(L"Current version: %s", L"1.2.3"));
  EXPECT_EQ(L"Time remaining: 5 s", StringUtil::Printf(L"Time remaining: %ls", L"5 s"));
  // In a wide format "%S" takes the opposite width, a narrow string.
  EXPECT_EQ(L"narrow 7", StringUtil::Printf(L"%S %d", "narrow", 7));
}

TEST(StringUtil, PrintfGrowsItsBufferForLongResults) {
  // The lengths straddle 1024: 1023 characters and a terminator just fill a buffer of that size,
  // while 1024 no longer fit.
  for (size_t length : {1023u, 1024u, 1025u, 5000u}) {
    const std::wstring long_text(length, L'x');
    EXPECT_EQ(long_text, StringUtil::Printf(L"%s", long_text.c_str())) << length;
  }
  // Formatting must add to the text already there, not replace it.
  std::wstring appended = L"head:";
  Append(&appended, L"%s-%d", L"tail", 2);
  EXPECT_EQ(L"head:tail-2", appended);
}

TEST(ResourcePath, NormalizeUsesSingleBackslashes) {
  EXPECT_EQ(L"a\\b\\c.png", ui::ResourcePath::Normalize(L"a/b//c.png"));
  // Escapes double the count in the source: three backslashes go in and two come out, as one pass
  // over non-overlapping pairs gives.
  EXPECT_EQ(L"a\\\\b", ui::ResourcePath::Normalize(L"a\\\\\\b"));
  EXPECT_EQ(L"", ui::ResourcePath::Normalize(L""));
}

TEST(ResourcePath, ZipEntryNamesHaveNoDotSegmentsOrLeadingSlash) {
  // A ".." removes the segment before it, or is dropped when there is none: in "a/../../b" the
  // first takes "a", the second nothing, leaving "b". Repeated slashes merge, but a trailing one
  // stays.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"a/./b/../c.png", L"a/c.png"}, {L"\\\\a\\b", L"a/b"},
      {L"x/y/../../z", L"z"},          {L"resources\\lang\\en.ini", L"resources/lang/en.ini"},
      {L"../../etc/x", L"etc/x"},      {L"a/../../b", L"b"},
      {L"./a//b/", L"a/b/"},           {L"", L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.second, ui::ResourcePath::ToZipEntryName(c.first)) << c.first;
}

// File names a skin gives: relative ones are taken in their folder below the
// root and may not climb out of it with ".."; UNC and device forms never;
// drive-absolute ones only inside the root, after their "." and ".."
// segments are resolved.
TEST(ResourcePath, SkinFileNamesStayOffUncDevicesAndOtherFolders) {
  // The root ends in a backslash, yet the same path without it is allowed and "defaultx" is
  // refused, so the comparison must respect whole segments. It also ignores case.
  const wchar_t kRoot[] = L"C:\\Game\\resources\\themes\\default\\";
  struct Case {
    const wchar_t* name;
    // The folder counts as the starting depth, with or without its trailing backslash. From
    // "main", "sub/../../public/img.png" goes down to main\sub, up to the root and into public, so
    // it is allowed; "../.." goes one level too far. A folder of ".." already fails by itself.
    const wchar_t* folder;
    bool allowed;
  } const cases[] = {
      {L"main\\skin.xml", L"", true},
      {L"main/sub/../skin.xml", L"", true},
      {L"./main/./skin.xml", L"", true},
      {L"../public/img.png", L"main\\", true},
      {L"..\\public\\img.png", L"main", true},
      {L"sub/../../public/img.png", L"main\\", true},
      {L"../public/img.png", L"", false},
      {L"..\\..\\..\\windows\\win.ini", L"main\\", false},
      {L"../../other/img.png", L"main\\", false},
      {L"main/../../x.xml", L"", false},
      {L"a/./../../x.xml", L"", false},
      {L"..", L"main\\", true},
      {L"../..", L"main\\", false},
      {L"img.png", L"..\\", false},
      {L"C:\\Game\\resources\\themes\\default\\main\\a.png", L"", true},
      {L"c:/game/RESOURCES/themes/default/a.png", L"", true},
      {L"C:\\Game\\resources\\themes\\default", L"", true},
      {L"C:\\Game\\resources\\themes\\default\\..\\other\\a.png", L"", false},
      {L"C:\\Game\\resources\\themes\\defaultx\\a.png", L"", false},
      {L"C:\\Windows\\win.ini", L"", false},
      {L"D:\\Game\\resources\\themes\\default\\a.png", L"", false},
      {L"\\\\host\\share\\a.xml", L"", false},
      {L"//host/share/a.xml", L"", false},
      {L"\\\\?\\C:\\Game\\resources\\themes\\default\\a.png", L"", false},
      {L"\\\\.\\C:\\Game\\resources\\themes\\default\\a.png", L"", false},
      {L"\\\\.\\pipe\\x", L"", false},
      {L"\\Windows\\win.ini", L"", false},
      {L"C:win.ini", L"", false},
      {L"main\\a.xml:stream", L"", false},
      {L"CON", L"", false},
      {L"main\\nul.xml", L"", false},
      {L"com1", L"", false},
      {L"lpt9.png", L"", false},
      {L"console.xml", L"", true},
      {L"com10.png", L"", true},
      // The system trims trailing dots and blanks: "..." opens as "..".
      {L"...\\...\\...\\windows\\win.ini", L"", false},
      {L"main\\...\\a.png", L"", false},
      {L"public\\.... \\a.png", L"", false},
      {L"main.\\a.png", L"", false},
      {L"main \\a.png", L"", false},
      {L"a.png.", L"", false},
      {L"a.png ", L"", false},
      {L"main\\a b.png", L"", true},
      {L".hidden\\a.png", L"", true},
      {L"C:\\Game\\resources\\themes\\default\\main.\\a.png", L"", false},
      {L"", L"", false},
  };
  for (const Case& c : cases) {
    // Device names are matched on the whole part before the extension: "nul.xml" is refused, while
    // "console.xml" and "com10.png" pass.
    EXPECT_EQ(c.allowed, ui::ResourcePath::IsAllowedSkinFile(c.name, kRoot, c.folder))
        << c.name << " in " << c.folder;
  }
  // Without a root, drive-absolute names have nothing to be held to; the
  // forms are refused all the same, and ".." still may not climb.
  EXPECT_TRUE(ui::ResourcePath::IsAllowedSkinFile(L"C:\\Windows\\a.png", L""));
  EXPECT_FALSE(ui::ResourcePath::IsAllowedSkinFile(L"\\\\host\\share\\a.png", L""));
  // Without a folder argument the name starts at the root, so a single ".." already climbs out.
  EXPECT_FALSE(ui::ResourcePath::IsAllowedSkinFile(L"..\\a.png", L""));
}

TEST(EventHandlerList, StopsAtTheFirstCallbackThatReturnsFalse) {
  // With no callback to object, Invoke returns true.
  ui::EventHandlerList empty;
  EXPECT_TRUE(empty.Invoke(nullptr));

  // Declared before the list, so it outlives the callbacks that hold a reference to it.
  std::vector<int> calls;
  ui::EventHandlerList list;
  list.Add([&](ui::EventArgs*) {
    calls.push_back(1);
    return true;
  });
  // A null callback is not stored: four Add calls leave a size of 3.
  list.Add(nullptr);
  list.Add([&](ui::EventArgs*) {
    calls.push_back(2);
    return false;
  });
  // Must not run, since the callback before it returns false; a 3 in `calls` would show that it
  // did.
  list.Add([&](ui::EventArgs*) {
    calls.push_back(3);
    return true;
  });
  EXPECT_EQ(3u, list.size());
  EXPECT_FALSE(list.Invoke(nullptr));
  EXPECT_EQ((std::vector<int>{1, 2}), calls);
}

}  // namespace
