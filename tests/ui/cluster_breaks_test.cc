// Cutting text between clusters: the cluster table over the scripts the
// launcher's languages use (and emoji a player may type), and the wrapping
// and end-ellipsis trimming that must cut only there, measuring whole
// clusters only. Plain functions, no device context.

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/ui/code_points.h"
#include "ui/render/cluster_breaks.h"
#include "ui/render/gdi_text.h"
#include "ui/render/string_format_mapping.h"

namespace {

using Clusters = std::vector<std::wstring>;

using test::Codes;

std::wstring Joined(const Clusters& clusters) {
  std::wstring text;
  for (const std::wstring& cluster : clusters)
    text += cluster;
  return text;
}

// Texts given as their clusters.
const Clusters kTexts[] = {
    // Arabic with vowel signs and a shadda: "muhammad"
    {L"\u0645\u064F", L"\u062D\u064E", L"\u0645\u0651\u064E", L"\u062F"},
    // Thai vowels and tone marks above and below, SARA AM
    {L"\u0E17\u0E35\u0E48", L"\u0E19\u0E35\u0E48", L"\u0E19\u0E49\u0E33", L"\u0E01\u0E38"},
    // Vietnamese with a combining accent, and a mark with no letter
    {L"\u0301", L"e\u0301", L"t", L"a\u0323\u0302"},
    // emoji: a surrogate pair, a skin tone, a family joined by ZWJ, flags
    {L"\U0001F600", L"\U0001F44D\U0001F3FD", L"\U0001F468\u200D\U0001F469\u200D\U0001F467",
     L"\U0001F1E9\U0001F1EA", L"\U0001F1EB\U0001F1F7", L"a"},
    // Hangul from jamo, then a syllable; Japanese voiced mark
    {L"\u1100\u1161\u11A8", L"\uAC00", L"\u304B\u3099"},
    // lone surrogates are characters of their own
    {L"\xD83D", L"a", L"\xDE00", L"b"},
};

TEST(ClusterBreaks, TextsCutIntoTheirClusters) {
  for (const Clusters& expected : kTexts) {
    const std::wstring text = Joined(expected);
    Clusters found;
    for (size_t at = 0; at < text.size();) {
      const size_t next = ui::NextClusterBoundary(text, at);
      found.push_back(text.substr(at, next - at));
      at = next;
    }
    EXPECT_EQ(expected, found) << Codes(text);
    // From inside a cluster back to its start.
    size_t start = 0;
    for (const std::wstring& cluster : expected) {
      EXPECT_EQ(start, ui::ClusterBoundaryAtOrBefore(text, start + cluster.size() - 1))
          << Codes(text);
      start += cluster.size();
    }
    EXPECT_EQ(text.size(), ui::ClusterBoundaryAtOrBefore(text, text.size() + 3));
  }
}

// Ten pixels a UTF-16 unit, every text it is asked about kept.
struct RecordingMeasure {
  std::vector<std::wstring> asked;
  int32_t operator()(const std::wstring& text) {
    asked.push_back(text);
    return static_cast<int32_t>(text.size()) * 10;
  }
};

// The advances of a line in 1/64 pixel as a shaper gives them, at ten pixels
// a unit: each cluster's whole advance on its first unit, none on the rest.
std::shared_ptr<const std::vector<int32_t>> ClusterAdvances(const ui::BidiLine& line) {
  auto advances = std::make_shared<std::vector<int32_t>>(line.text.size(), 0);
  for (size_t at = 0; at < line.text.size();) {
    const size_t next = ui::NextClusterBoundary(line.text, at);
    (*advances)[at] = static_cast<int32_t>(next - at) * 10 * 64;
    at = next;
  }
  return advances;
}

// Whether `piece` is a run of whole clusters of `clusters`.
bool IsWholeClusters(const Clusters& clusters, const std::wstring& piece) {
  const std::wstring text = Joined(clusters);
  std::set<size_t> cuts{0};
  size_t at = 0;
  for (const std::wstring& cluster : clusters)
    cuts.insert(at += cluster.size());
  for (size_t start : cuts) {
    if (text.compare(start, piece.size(), piece) == 0 && cuts.count(start + piece.size()) != 0)
      return true;
  }
  return false;
}

// Squeezed to a pixel (a label not laid out yet), every line holds one
// cluster: a mark cut from its letter or half a surrogate pair, shaped on
// its own, made GDI read past the text.
TEST(ClusterBreaks, WrappingCutsAndMeasuresWholeClusters) {
  for (const Clusters& clusters : kTexts) {
    const std::wstring text = Joined(clusters);
    for (int32_t width : {1, 25}) {
      RecordingMeasure measure;
      const std::vector<std::wstring> lines = ui::WrapTextLines(
          text, width, false, [&](const ui::BidiLine& line) { return measure(line.text); },
          ClusterAdvances);
      if (width == 1)
        EXPECT_EQ(clusters, lines) << Codes(text);
      std::wstring again;
      for (const std::wstring& line : lines) {
        EXPECT_TRUE(IsWholeClusters(clusters, line)) << Codes(line) << "in " << Codes(text);
        const bool one_cluster = std::find(clusters.begin(), clusters.end(), line) != clusters.end();
        EXPECT_TRUE(one_cluster || static_cast<int32_t>(line.size()) * 10 <= width)
            << "only a lone cluster overflows, not " << Codes(line);
        again += line;
      }
      EXPECT_EQ(text, again) << "no space to drop, nothing lost";
      for (const std::wstring& asked : measure.asked)
        EXPECT_TRUE(IsWholeClusters(clusters, asked)) << "measured " << Codes(asked);
    }
  }
  // Between words the spaces still go at a wrap; a space carrying a mark
  // is no place to wrap.
  RecordingMeasure measure;
  EXPECT_EQ((std::vector<std::wstring>{L"\u0628\u064E", L"\u062A\u064F"}),
            ui::WrapTextLines(L"\u0628\u064E \u062A\u064F", 30, false,
                              [&](const ui::BidiLine& line) { return measure(line.text); },
                              ClusterAdvances));
  EXPECT_EQ((std::vector<std::wstring>{L"ab", L" \u0301c"}),
            ui::WrapTextLines(L"ab \u0301c", 30, false,
                              [&](const ui::BidiLine& line) { return measure(line.text); },
                              ClusterAdvances));
}

TEST(ClusterBreaks, EndEllipsisKeepsWholeClusters) {
  struct Case {
    Clusters clusters;
    double width;
    std::wstring shown;
  } const cases[] = {
      // three units and the ellipsis would fit: the third is a mark's letter
      {{L"e\u0301", L"e\u0301", L"e\u0301"}, 45, L"e\u0301\u2026"},
      {{L"\u0645\u064F", L"\u062D\u064E", L"\u0645\u0651\u064E", L"\u062F"}, 45,
       L"\u0645\u064F\u2026"},
      {{L"\U0001F600", L"\U0001F600", L"\U0001F600"}, 45, L"\U0001F600\u2026"},
      {{L"\U0001F468\u200D\U0001F469", L"x"}, 55, L"\u2026"},
      {{L"\u0E19\u0E49\u0E33", L"\u0E01", L"\u0E02"}, 35, L"\u2026"},
  };
  for (const Case& c : cases) {
    const std::wstring text = Joined(c.clusters);
    std::vector<std::wstring> asked;
    const std::wstring shown =
        ui::FitWithEndEllipsis(text, c.width, [&](const std::wstring& candidate) {
          asked.push_back(candidate);
          return static_cast<double>(candidate.size()) * 10;
        });
    EXPECT_EQ(Codes(c.shown), Codes(shown)) << Codes(text);
    for (std::wstring candidate : asked) {
      if (!candidate.empty() && candidate.back() == L'\u2026')
        candidate.pop_back();
      EXPECT_TRUE(candidate.empty() || IsWholeClusters(c.clusters, candidate))
          << "measured " << Codes(candidate);
    }
  }
}

}  // namespace
