// An outside skin archive ("resources.zip" beside launcher.exe) that opens
// but from which the skin cannot be built: the launcher starts with the skin
// it carries, its texts in place, shows no error box and says why in its
// start-up trace; an intact outside archive is the one shown. Shapes met
// only after the start (child boxes in a settings page, an animated
// background) leave the windows to the player within the memory bound.
//
// Every outside archive is the shipped skin (packed here from the source
// tree) with every language text marked, so the main window's texts tell
// which archive it was built from, and with one damage of its own.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/launcher_message.h"
#include "gtest/gtest.h"
#include "tests/app/late_skin_shapes.h"
#include "tests/app/launcher_process.h"
#include "tests/app/launcher_under_way.h"
#include "tests/app/outside_skin.h"
#include "tests/support/file_content.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/zip_builder.h"
#include "tools/driver/real_input.h"
#include "tools/driver/seam_client.h"
#include "ui/core/skin_limits.h"

namespace {

using test::Find;
using test::IntoMainRootBox;
using test::IsLanguageFile;
using test::kBackground;
using test::kCommonConfig;
using test::kGlobal;
using test::kLateShapes;
using test::kMainSkin;
using test::kOutsideMark;
using test::LateShape;
using test::LauncherProcess;
using test::OutsideSkin;
using test::Remove;
using test::SetOverrideTexts;
using test::WaitUntil;
using test::ZipMember;

constexpr uint64_t kMaxExtraMemory = 256ull * 1024 * 1024;
// The share of one core a launcher whose window rests may use.
constexpr double kMaxIdlePercent = 1.0;

struct Damage {
  const char* what;
  std::function<void(std::vector<ZipMember>*)> apply;
};

const Damage kDamages[] = {
    {"a member whose CRC does not match",
     [](std::vector<ZipMember>* m) { Find(m, kMainSkin)->recorded_crc = 0x12345678; }},
    {"main/skin.xml missing",
     [](std::vector<ZipMember>* m) {
       Remove(m, [](const ZipMember& x) { return x.name == kMainSkin; });
     }},
    {"main/skin.xml malformed",
     [](std::vector<ZipMember>* m) {
       std::string& data = Find(m, kMainSkin)->data;
       data.resize(data.size() / 2);
     }},
    {"main/skin.xml of 60 MiB",
     [](std::vector<ZipMember>* m) {
       std::string& data = Find(m, kMainSkin)->data;
       data.insert(data.rfind("</Window>"), std::string(60u << 20, ' '));
     }},
    {"a build past a bound",
     [](std::vector<ZipMember>* m) {
       // Two levels of a thousand includes: a million expansions.
       ZipMember outer;
       outer.name = "resources/themes/default/main/fan_outer.xml";
       outer.data = "<Window><Include source=\"main/fan_inner.xml\" count=\"1000\"/></Window>";
       ZipMember inner;
       inner.name = "resources/themes/default/main/fan_inner.xml";
       inner.data = "<Window><Control/></Window>";
       m->push_back(outer);
       m->push_back(inner);
       std::string& data = Find(m, kMainSkin)->data;
       const size_t body = data.find('>', data.find("<Window")) + 1;
       data.insert(body, "<Include source=\"main/fan_outer.xml\" count=\"1000\"/>");
     }},
    {"global.xml missing",
     [](std::vector<ZipMember>* m) {
       Remove(m, [](const ZipMember& x) { return x.name == kGlobal; });
     }},
    {"global.xml damaged",
     [](std::vector<ZipMember>* m) {
       std::string& data = Find(m, kGlobal)->data;
       data.resize(data.size() / 3);
     }},
    {"language files missing", [](std::vector<ZipMember>* m) { Remove(m, IsLanguageFile); }},
    {"language files whose CRC does not match",
     [](std::vector<ZipMember>* m) {
       for (ZipMember& member : *m) {
         if (IsLanguageFile(member))
           member.recorded_crc = 0x12345678;
       }
     }},
    {"language files of binary noise",
     [](std::vector<ZipMember>* m) {
       for (ZipMember& member : *m) {
         if (IsLanguageFile(member)) {
           std::string noise(4096, '\0');
           for (size_t i = 0; i < noise.size(); ++i)
             noise[i] = static_cast<char>((i * 2654435761u) >> 13 & 0xfe | 0x80);
           member.data = noise;
         }
       }
     }},
    // The test prefix's locale has no language of its own: the launcher runs
    // in English there.
    {"the English language file of 50 MiB",
     [](std::vector<ZipMember>* m) {
       std::string filler;
       for (int i = 0; filler.size() < (50u << 20); ++i)
         filler += "STRING_FILLER_" + std::to_string(i) + "=" + std::string(200, 'x') + "\n";
       std::string& data = Find(m, "resources/lang/en.ini")->data;
       data = filler + data;
     }},
    {"a ChildBox of 200,000 controls first in main/skin.xml's root box",
     [](std::vector<ZipMember>* m) {
       ZipMember big;
       big.name = "resources/themes/default/main/cb_big.xml";
       big.data = "<Window><VBox>";
       for (int i = 0; i < 200000; ++i)
         big.data += "<Control/>";
       big.data += "</VBox></Window>";
       m->push_back(big);
       IntoMainRootBox(m, "<ChildBox xmlfile=\"main/cb_big.xml\" height=\"1\"/>");
     }},
    {"common_config.json of 60 MiB",
     [](std::vector<ZipMember>* m) {
       std::string& data = Find(m, kCommonConfig)->data;
       data = "{\"x\":[0";
       while (data.size() < (60u << 20))
         data += ",0,0,0,0,0,0,0,0";
       data += "]}";
     }},
    {"common_config.json that does not parse",
     [](std::vector<ZipMember>* m) {
       std::string& data = Find(m, kCommonConfig)->data;
       data.resize(data.size() / 2);
     }},
    {"a text of 1 MiB in the English file",
     [](std::vector<ZipMember>* m) {
       std::string& data = Find(m, "resources/lang/en.ini")->data;
       data += "STRING_GAME_TITLE=" + std::string(1000000, 'x') + "\n";
     }},
    {"a text of 4 KiB and a byte in the English file",
     [](std::vector<ZipMember>* m) {
       std::string& data = Find(m, "resources/lang/en.ini")->data;
       data += "STRING_GAME_TITLE=" + std::string(4097, 'x') + "\n";
     }},
    {"an override of STRING_GAME_TITLE of 1 MB in common_config.json",
     [](std::vector<ZipMember>* m) {
       SetOverrideTexts(m, "{\"key\": \"STRING_GAME_TITLE\", \"value\": \"" +
                               std::string(1000000, 'x') + "\"}");
     }},
    {"an override of 4 KiB and a byte in common_config.json",
     [](std::vector<ZipMember>* m) {
       SetOverrideTexts(m, "{\"key\": \"STRING_START_GAME\", \"value\": \"" +
                               std::string(ui::kMaxLanguageTextSize + 1, 'x') + "\"}");
     }},
    {"a title of 1 MB in common_config.json",
     [](std::vector<ZipMember>* m) {
       std::string& data = Find(m, kCommonConfig)->data;
       const std::string title = "\"title_main\": \"Tarnvale\"";
       data.replace(data.find(title), title.size(),
                    "\"title_main\": \"" + std::string(1000000, 'x') + "\"");
     }},
    {"global.xml with FF FE 00 after <Global>",
     [](std::vector<ZipMember>* m) {
       std::string& data = Find(m, kGlobal)->data;
       data.insert(data.find("<Global>") + 8, std::string("\xFF\xFE\x00", 3));
     }},
    {"main/skin.xml holding bytes that are not UTF-8",
     [](std::vector<ZipMember>* m) {
       std::string& data = Find(m, kMainSkin)->data;
       data.insert(data.find("<VBox"), "\xC0\xAF");
     }},
    {"an image member whose CRC does not match",
     [](std::vector<ZipMember>* m) { Find(m, kBackground)->recorded_crc = 0x12345678; }},
    {"an image member that is no image",
     [](std::vector<ZipMember>* m) { Find(m, kBackground)->data = std::string(3000, '\x5A'); }},
    {"an image member claiming 100,000 pixels a side",
     [](std::vector<ZipMember>* m) {
       // The width and height of the PNG's header chunk, its CRC left as it
       // was: the header is judged by what it claims.
       std::string& data = Find(m, kBackground)->data;
       const char side[4] = {0, 1, static_cast<char>(0x86), static_cast<char>(0xA0)};
       data.replace(16, 4, side, 4);
       data.replace(20, 4, side, 4);
     }},
    {"a font of 40,000 pixels in global.xml",
     [](std::vector<ZipMember>* m) {
       std::string& data = Find(m, kGlobal)->data;
       const size_t font = data.find("id=\"system_16\"");
       const size_t size = data.find("size=\"16\"", font);
       data.replace(size, 9, "size=\"40000\"");
     }},
    {"five theme members of 16 MiB, 80 MiB together",
     [](std::vector<ZipMember>* m) {
       for (int i = 0; i < 5; ++i) {
         ZipMember padding;
         padding.name = "resources/themes/default/public/padding" + std::to_string(i) + ".png";
         padding.data = std::string(16u << 20, '\0');
         m->push_back(padding);
       }
     }},
    {"an include of count 120 of a 4 MiB layout holding one invisible label",
     [](std::vector<ZipMember>* m) {
       ZipMember big;
       big.name = "resources/themes/default/main/big.xml";
       big.data = "<Window><Label visible=\"false\" text=\"x\"/>";
       big.data += std::string(ui::kMaxMarkupFileSize - big.data.size() - 9, ' ') + "</Window>";
       m->push_back(big);
       IntoMainRootBox(m, "<Include source=\"main/big.xml\" count=\"120\"/>");
     }},
    {"100 child boxes of one 4 MiB layout, under 100 spellings",
     [](std::vector<ZipMember>* m) {
       ZipMember big;
       big.name = "resources/themes/default/main/big.xml";
       big.data = "<Window><VBox><Label visible=\"false\" text=\"x\"/></VBox>";
       big.data += std::string(ui::kMaxMarkupFileSize - big.data.size() - 9, ' ') + "</Window>";
       m->push_back(big);
       std::string boxes;
       for (int i = 0; i < 100; ++i) {
         std::string path = "main/";
         for (int dots = 0; dots < i; ++dots)
           path += "./";
         boxes += "<ChildBox xmlfile=\"" + path + "big.xml\" height=\"1\"/>";
       }
       IntoMainRootBox(m, boxes);
     }},
    {"a text attribute of 1 MiB in main/skin.xml",
     [](std::vector<ZipMember>* m) {
       IntoMainRootBox(m, "<Label visible=\"false\" text=\"" + std::string(1 << 20, 'x') + "\"/>");
     }},
    {"100,000 one-byte members before the genuine ones",
     [](std::vector<ZipMember>* m) {
       std::vector<ZipMember> many;
       many.reserve(100000 + m->size());
       for (int i = 0; i < 100000; ++i) {
         ZipMember member;
         member.name = "pad/" + std::to_string(i);
         member.data = "x";
         member.deflate = false;
         many.push_back(member);
       }
       many.insert(many.end(), m->begin(), m->end());
       m->swap(many);
     }},
};

class LauncherSkinFallbackTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(::CopyFileW(TVL_LAUNCHER_EXE, dir_.Join(L"launcher.exe").c_str(), FALSE))
        << "cannot copy " << TVL_LAUNCHER_EXE;
    // The outside archive is read through a copy in the update folder.
    ASSERT_TRUE(::CreateDirectoryW(dir_.Join(L"update").c_str(), nullptr));
  }

  // Starts the launcher beside `archive` (none when empty) and reads its game
  // button's text once laid out; the peak memory and the trace of the run.
  struct Run {
    bool shown = false;
    // From the start to the laid-out window, for the figures a reader asks.
    DWORD window_ms = 0;
    std::string text;
    // The title bar's text, which no state of the update changes.
    std::string title;
    // The settings window laid out after a real click on the gear, and the
    // time from the click.
    bool settings_shown = false;
    DWORD settings_ms = 0;
    // Share of one core the launcher used while idle, 10 s after its window
    // showed, over 10 s; measured only with TVL_MEASURE_IDLE_CPU set.
    double idle_cpu = -1;
    bool error_box = false;
    uint64_t peak = 0;
    std::string trace;
  };
  Run StartWith(const std::string& archive, const std::wstring& arguments = std::wstring()) {
    Run run;
    if (!archive.empty())
      dir_.WriteFile(L"resources.zip", archive);
    const std::wstring trace = dir_.Join(L"trace.txt");
    ::DeleteFileW(trace.c_str());
    LauncherProcess launcher;
    const DWORD started = ::GetTickCount();
    if (!launcher.Start(dir_.path(), arguments, trace, L"launcher.exe", L"TVL_UI_TEST_SEAM",
                        L"1")) {
      run.trace = "the launcher did not start: error " + std::to_string(launcher.StartError());
      return run;
    }
    HWND window = launcher.WaitForShownWindow();
    const std::string start_end = window ? "showed its window" : launcher.EndState();
    run.error_box = test::ShownWindowOf(launcher.pid(), L"#32770") != nullptr;
    if (window) {
      std::string tree;
      seam::ControlInfo button;
      run.shown = WaitUntil([&] {
        return seam::Ask(window, seam::kTree, &tree) &&
               seam::FindVisibleControl(tree, "btn_game", &button) &&
               button.rect.right > button.rect.left &&
               seam::ReadField(tree, "btn_game", "text", &run.text) && !run.text.empty() &&
               seam::ReadField(tree, "wnd_title", "text", &run.title);
      });
      run.window_ms = ::GetTickCount() - started;
      if (run.shown) {
        if (::GetEnvironmentVariableW(L"TVL_MEASURE_IDLE_CPU", nullptr, 0) > 0)
          run.idle_cpu = IdleCpu(launcher.pid());
        const DWORD clicked = ::GetTickCount();
        run.settings_shown = real_input::ClickControl(window, "btn_settings") &&
                             test::WaitForSettings() != nullptr;
        run.settings_ms = ::GetTickCount() - clicked;
      }
    }
    run.error_box = run.error_box || test::ShownWindowOf(launcher.pid(), L"#32770") != nullptr;
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (launcher.QueryMemory(&counters))
      run.peak = std::max<uint64_t>(counters.PeakPagefileUsage, counters.PeakWorkingSetSize);
    if (window)
      ::PostMessageW(window, LauncherMessage::kExitLauncher, 0, 0);
    launcher.WaitForExit();
    run.trace = dir_.ReadFile(L"trace.txt");
    // A window that never showed: how the process ended heads its steps.
    if (!run.shown)
      run.trace = "the launcher " + start_end + "\n" + run.trace;
    ::DeleteFileW(dir_.Join(L"resources.zip").c_str());
    return run;
  }

  // The process's processor time over 10 s, 10 s after the call, as a share
  // of one core.
  static double IdleCpu(DWORD pid) {
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
      return -1;
    auto busy = [process] {
      FILETIME created, ended, kernel, user;
      ::GetProcessTimes(process, &created, &ended, &kernel, &user);
      return (static_cast<uint64_t>(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
             (static_cast<uint64_t>(user.dwHighDateTime) << 32 | user.dwLowDateTime);
    };
    ::Sleep(10000);
    const uint64_t before = busy();
    ::Sleep(10000);
    const uint64_t used = busy() - before;
    ::CloseHandle(process);
    return static_cast<double>(used) / 1e8;  // 100 ns units over 10 s
  }

  // What a run's line of figures says.
  static std::string Figures(const Run& run) {
    std::ostringstream line;
    line << "window after " << run.window_ms << " ms, settings " << run.settings_ms
         << " ms after the click, peak " << (run.peak >> 20) << " MiB";
    if (run.idle_cpu >= 0)
      line << ", idle " << run.idle_cpu * 100 << " % of a core";
    return line.str();
  }

  test::TempDir dir_;
};

bool Marked(const std::string& text) {
  return text.rfind(kOutsideMark, 0) == 0;
}

TEST_F(LauncherSkinFallbackTest, ADamagedOutsideArchiveGivesWayToTheEmbeddedSkin) {
  const Run genuine = StartWith(test::BuildZip(OutsideSkin()));
  ASSERT_TRUE(genuine.shown) << genuine.trace;
  // The intact outside archive is the one shown.
  EXPECT_TRUE(Marked(genuine.text)) << genuine.text << "\n" << genuine.trace;
  EXPECT_FALSE(genuine.error_box);
  EXPECT_EQ(std::string::npos, genuine.trace.find("resources.zip dropped")) << genuine.trace;

  // As many members as an archive may hold, the genuine ones last: found
  // through the archive's index, the intact skin is still the one shown.
  {
    std::vector<ZipMember> members = OutsideSkin();
    std::vector<ZipMember> full;
    for (size_t i = members.size(); i < static_cast<size_t>(ui::kMaxArchiveMembers); ++i) {
      ZipMember pad;
      pad.name = "pad/" + std::to_string(i);
      pad.data = "x";
      pad.deflate = false;
      full.push_back(pad);
    }
    full.insert(full.end(), members.begin(), members.end());
    const Run run = StartWith(test::BuildZip(full));
    EXPECT_TRUE(run.shown) << run.trace;
    EXPECT_TRUE(Marked(run.text)) << run.text << "\n" << run.trace;
    std::cout << "at the member bound: window after " << run.window_ms << " ms, peak "
              << (run.peak >> 20) << " MiB\n";
  }

  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    std::vector<ZipMember> members = OutsideSkin();
    damage.apply(&members);
    const Run run = StartWith(test::BuildZip(members));
    EXPECT_TRUE(run.shown) << run.trace;
    EXPECT_FALSE(run.error_box);
    // The embedded skin's own texts, not none and not the outside ones.
    EXPECT_FALSE(run.text.empty());
    EXPECT_FALSE(Marked(run.text)) << run.text;
    // The outside archive was tried, and the trace says why it was left.
    EXPECT_NE(std::string::npos, run.trace.find("skin: resources.zip")) << run.trace;
    EXPECT_LE(run.peak, genuine.peak + kMaxExtraMemory)
        << "peak " << run.peak << ", genuine " << genuine.peak;
    // The copy the skin was read from went with the archive.
    EXPECT_FALSE(dir_.Exists(L"update\\tmp_resources.zip"));
    EXPECT_TRUE(run.settings_shown);
    std::cout << damage.what << ": " << Figures(run) << " (genuine: " << Figures(genuine)
              << ")\n";
  }
}

// A language file of the outside archive that lacks texts or leaves them
// empty keeps its archive: the missing texts are the carried file's, of the
// same language. One with a text over 4 KiB is refused with its archive.
TEST_F(LauncherSkinFallbackTest, TextsAnOutsideLanguageFileLacksAreTheCarriedOnes) {
  struct Language {
    const wchar_t* arguments;
    const char* file;
  };
  const Language languages[] = {{L"", "resources/lang/en.ini"},
                                {L"set_language de", "resources/lang/de.ini"}};
  for (const Language& language : languages) {
    SCOPED_TRACE(language.file);
    // The outside archive with the carried language files: the genuine
    // texts, in the state an outside archive gives the launcher.
    std::vector<ZipMember> genuine_members = OutsideSkin();
    for (ZipMember& member : genuine_members) {
      if (IsLanguageFile(member)) {
        std::wstring file(member.name.begin() + member.name.rfind('/') + 1, member.name.end());
        member.data = test::ReadFileContent(std::wstring(TVL_SKIN_SOURCE) + L"\\lang\\" + file);
      }
    }
    const Run carried = StartWith(test::BuildZip(genuine_members), language.arguments);
    ASSERT_TRUE(carried.shown) << carried.trace;
    ASSERT_FALSE(carried.title.empty());

    struct Case {
      const char* what;
      std::string file;
      bool kept;
    };
    const Case cases[] = {
        {"one unknown text", "STRING_NOTHING=x\n", true},
        {"its texts empty", "", true},
        {"a text over 4 KiB", "STRING_NOTHING=" + std::string(4097, 'x') + "\n", false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      std::vector<ZipMember> members = OutsideSkin();
      std::string& data = Find(&members, language.file)->data;
      if (c.file.empty()) {
        // Every id, none with a text.
        std::istringstream lines(data);
        std::string line, emptied = "STRING_NOTHING=x\n";
        while (std::getline(lines, line)) {
          const size_t equals = line.find('=');
          if (equals != std::string::npos && line.find(';') == std::string::npos)
            emptied += line.substr(0, equals + 1) + "\n";
        }
        data = emptied;
      } else {
        data = c.file;
      }
      const Run run = StartWith(test::BuildZip(members), language.arguments);
      EXPECT_TRUE(run.shown) << run.trace;
      EXPECT_FALSE(run.error_box);
      // The button's text follows the update's state; the title is fixed.
      EXPECT_FALSE(run.text.empty());
      EXPECT_FALSE(Marked(run.text)) << run.text;
      EXPECT_EQ(carried.title, run.title);
      EXPECT_EQ(c.kept, run.trace.find("resources.zip dropped") == std::string::npos)
          << run.trace;
      EXPECT_LE(run.peak, carried.peak + kMaxExtraMemory);
      EXPECT_TRUE(run.settings_shown);
      std::cout << language.file << ", " << c.what << ": " << Figures(run)
                << " (carried: " << Figures(carried) << ")\n";
    }
  }
}

// A German title far longer than the title bar, within the bound of a
// language text: the title ends where the buttons beside it begin, so the
// gear stays where a player clicks it, and English can be chosen again.
TEST_F(LauncherSkinFallbackTest, ALongTitleLeavesTheGearToThePlayer) {
  std::vector<ZipMember> members = OutsideSkin();
  const std::string words = "Die langen Chroniken von Tarnvale";
  std::string title = words;
  while (title.size() + 40 < ui::kMaxLanguageTextSize - std::strlen(kOutsideMark))
    title += " \xE2\x80\x93 " + words;
  {
    std::string& german = Find(&members, "resources/lang/de.ini")->data;
    const size_t line = german.find("STRING_GAME_TITLE=");
    ASSERT_NE(std::string::npos, line);
    german.replace(line, german.find('\n', line) - line,
                   std::string("STRING_GAME_TITLE=") + kOutsideMark + title);
  }
  dir_.WriteFile(L"resources.zip", test::BuildZip(members));
  LauncherProcess launcher;
  std::string why;
  HWND main = test::StartLauncherAtRest(&launcher, dir_.path(), dir_.Join(L"trace.txt"), &why);
  ASSERT_NE(nullptr, main) << why << "; its steps:\n" << dir_.ReadFile(L"trace.txt");

  // Picks the language named `name` in the settings the gear opens, as a
  // player does: the gear, the combo, its row, then the confirm button.
  auto choose_language = [&](const std::string& name) {
    ASSERT_TRUE(real_input::ClickControl(main, "btn_settings")) << "no gear to click";
    HWND settings = test::WaitForSettings();
    ASSERT_NE(nullptr, settings) << "the gear's click opened no settings window";
    ASSERT_TRUE(test::WaitLaidOut(settings, "combo_set_language"));
    ASSERT_TRUE(real_input::ClickControl(settings, "combo_set_language"));
    HWND drop = nullptr;
    seam::ControlInfo row;
    auto find_row = [&] {
      std::string tree;
      drop = test::ShownWindowOf(launcher.pid(), L"ComboWnd");
      return drop && seam::Ask(drop, seam::kTree, &tree) &&
             seam::FindVisibleControlWithText(tree, kOutsideMark + name, &row) &&
             row.rect.bottom > row.rect.top;
    };
    ASSERT_TRUE(WaitUntil(find_row)) << "no row " << name;
    // The list opens at the running language; a row above it is scrolled
    // to with the wheel, as a player does.
    RECT shown = {};
    ::GetClientRect(drop, &shown);
    if (row.rect.top < shown.top) {
      ASSERT_TRUE(
          real_input::WheelAt(drop, real_input::WindowCentreOnScreen(drop), 5 * WHEEL_DELTA));
      ASSERT_TRUE(WaitUntil([&] { return find_row() && row.rect.top >= shown.top; }))
          << "row " << name << " at " << row.rect.top;
    }
    ASSERT_TRUE(real_input::ClickRect(drop, row.rect));
    ASSERT_TRUE(WaitUntil([&] { return !::IsWindow(drop) || !::IsWindowVisible(drop); }));
    ASSERT_TRUE(real_input::ClickControl(settings, "btn_confirm"));
    ASSERT_TRUE(
        WaitUntil([&] { return !::IsWindow(settings) || !::IsWindowVisible(settings); }));
  };
  auto shown_title = [&] {
    std::string tree, text;
    if (!seam::Ask(main, seam::kTree, &tree) || !seam::ReadField(tree, "wnd_title", "text", &text))
      return std::string();
    return text;
  };

  ASSERT_NO_FATAL_FAILURE(choose_language("Deutsch"));
  ASSERT_TRUE(WaitUntil([&] { return shown_title() == kOutsideMark + title; })) << shown_title();
  ASSERT_TRUE(seam::Sync(main));
  {
    // The title bar's buttons and the game button inside the window, the
    // title ending before the first of them.
    std::string tree;
    ASSERT_TRUE(seam::Ask(main, seam::kTree, &tree));
    RECT client = {};
    ::GetClientRect(main, &client);
    seam::ControlInfo title_label;
    ASSERT_TRUE(seam::FindVisibleControl(tree, "wnd_title", &title_label));
    for (const char* name : {"btn_settings", "minbtn", "btn_close", "btn_game"}) {
      SCOPED_TRACE(name);
      seam::ControlInfo control;
      ASSERT_TRUE(seam::FindVisibleControl(tree, name, &control));
      EXPECT_GE(control.rect.left, client.left);
      EXPECT_LE(control.rect.right, client.right);
      EXPECT_GT(control.rect.right, control.rect.left);
    }
    seam::ControlInfo gear;
    ASSERT_TRUE(seam::FindVisibleControl(tree, "btn_settings", &gear));
    EXPECT_LE(title_label.rect.right, gear.rect.left);
  }

  ASSERT_NO_FATAL_FAILURE(choose_language("English"));
  const std::string english = kOutsideMark + std::string("Tarnvale");
  EXPECT_TRUE(WaitUntil([&] { return shown_title() == english; })) << shown_title();
  ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
  EXPECT_EQ(0, launcher.WaitForExit());
  // The choice is the one saved: English is language 0.
  const std::string saved = dir_.ReadFile(L"save\\EnvConfig.json");
  const size_t key = saved.find("\"languageType\"");
  ASSERT_NE(std::string::npos, key) << saved;
  const size_t value = saved.find_first_of("0123456789", key);
  ASSERT_NE(std::string::npos, value) << saved;
  EXPECT_EQ(0, std::atoi(saved.c_str() + value)) << saved;
}

// Each shape beside the launcher: the main window with the outside texts,
// then, while it stands, under 1 % of a core from 10 s after it showed;
// the settings window from a real click of the gear, usable (it answers and
// closes), and the peak memory against the genuine skin's.
TEST_F(LauncherSkinFallbackTest, ShapesMetAfterTheStartLeaveTheWindowsToThePlayer) {
  uint64_t genuine_peak = 0;
  for (const LateShape& shape : kLateShapes) {
    SCOPED_TRACE(shape.what);
    std::vector<ZipMember> members = OutsideSkin();
    shape.apply(&members);
    dir_.WriteFile(L"resources.zip", test::BuildZip(members));
    LauncherProcess launcher;
    const DWORD started = ::GetTickCount();
    std::string why;
    HWND main = test::StartLauncherAtRest(&launcher, dir_.path(), dir_.Join(L"trace.txt"), &why);
    ASSERT_NE(nullptr, main) << why << "; its steps:\n" << dir_.ReadFile(L"trace.txt");
    const DWORD shown_ms = ::GetTickCount() - started;
    std::string tree;
    ASSERT_TRUE(seam::Ask(main, seam::kTree, &tree));
    std::string text;
    EXPECT_TRUE(seam::ReadField(tree, "btn_game", "text", &text) && !text.empty());

    // The idle processor: the window shown, nothing under way.
    ::Sleep(10000);
    const uint64_t cpu_before = launcher.CpuMs();
    const DWORD idle_from = ::GetTickCount();
    ::Sleep(5000);
    const double idle_percent = 100.0 * static_cast<double>(launcher.CpuMs() - cpu_before) /
                                static_cast<double>(::GetTickCount() - idle_from);
    // At rest a window spends nothing: no paint still catching up, no
    // animation that outruns what a player sees.
    EXPECT_LT(idle_percent, kMaxIdlePercent);

    const DWORD clicked = ::GetTickCount();
    std::string click_failed;
    ASSERT_TRUE(real_input::ClickControl(main, "btn_settings", false, &click_failed))
        << click_failed << "; the launcher " << launcher.EndState()
        << "; its steps:\n"
        << dir_.ReadFile(L"trace.txt");
    HWND settings = test::WaitForSettings();
    const DWORD settings_ms = ::GetTickCount() - clicked;
    ASSERT_NE(nullptr, settings) << "the gear's click opened no settings window";
    ASSERT_TRUE(seam::Sync(settings));
    // A skin failure the settings page reported is not what is tested here.
    while (HWND box = test::ShownWindowOf(launcher.pid(), L"#32770")) {
      ::PostMessageW(box, WM_CLOSE, 0, 0);
      EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(box) || !::IsWindowVisible(box); }));
    }
    // Usable: it answers, and the system's close takes it away.
    ::PostMessageW(settings, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(WaitUntil([&] { return !::IsWindow(settings) || !::IsWindowVisible(settings); }));

    PROCESS_MEMORY_COUNTERS counters = {};
    ASSERT_TRUE(launcher.QueryMemory(&counters));
    const uint64_t peak = std::max<uint64_t>(counters.PeakPagefileUsage, counters.PeakWorkingSetSize);
    if (genuine_peak == 0)
      genuine_peak = peak;
    EXPECT_LE(peak, genuine_peak + kMaxExtraMemory) << "peak " << peak << ", genuine " << genuine_peak;
    std::cout << shape.what << ": main window after " << shown_ms << " ms, settings "
              << settings_ms << " ms after the click, peak " << (peak >> 20) << " MiB, idle "
              << idle_percent << " % of a core\n";
    ::PostMessageW(main, LauncherMessage::kExitLauncher, 0, 0);
    EXPECT_EQ(0, launcher.WaitForExit());
  }
}

}  // namespace
