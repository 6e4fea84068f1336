// Event names of skin files: every markup name gives its fixed code, and
// anything else (other case, other words, blanks, "click") gives kEvNone.
#include "ui/core/event_type.h"

#include <string>

#include "gtest/gtest.h"

namespace {

TEST(EventTypeTest, EveryMarkupNameGivesItsFixedCode) {
  // The codes as numbers: they are a contract with the handler maps.
  const struct {
    const wchar_t* name;
    int code;
  } kNames[] = {
      {L"all", 6},           {L"keydown", 8},      {L"keyup", 9},        {L"char", 10},
      {L"syskey", 11},       {L"setfocus", 36},    {L"killfocus", 37},   {L"setcursor", 40},
      {L"mousemove", 14},    {L"mouseenter", 15},  {L"mouseleave", 16},  {L"mousehover", 17},
      {L"buttondown", 18},   {L"buttonup", 19},    {L"rbuttondown", 20}, {L"doubleclick", 22},
      {L"select", 42},       {L"unselect", 43},    {L"menu", 23},        {L"scrollwheel", 24},
      {L"scrollchange", 50}, {L"valuechange", 51}, {L"return", 45},      {L"tab", 46},
      {L"windowclose", 39},
  };
  for (const auto& entry : kNames) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(entry.code, ui::EventTypeFromName(entry.name));
  }
}

TEST(EventTypeTest, UnknownNamesGiveNone) {
  for (const wchar_t* name :
       {L"click", L"KeyDown", L"ALL", L"size", L"", L"all ", L" all", L"rbuttonup", L"textchange",
        L"touchdown", L"windowclos", L"windowclosed"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(4, ui::EventTypeFromName(name));
  }
  // An embedded terminator is part of the name, not its end.
  EXPECT_EQ(ui::kEvNone, ui::EventTypeFromName(std::wstring(L"all\0x", 5)));
}

}  // namespace
