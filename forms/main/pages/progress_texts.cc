/*
 * Turns the pipeline's figures into the texts and bar value the pages show. Numbers are printed
 * into local buffers by fixed formats. The download line is built in steps: FormatPercentPart sets
 * two FormatSizeText results inside its own text, and FillLabelText puts that into the translation
 * whose id DownloadTemplateId picks. No state is kept between calls.
 */
#include "forms/main/pages/progress_texts.h"

#include <cwchar>

#include "app/util/text_fill.h"

namespace MainComponents {
namespace {

constexpr size_t kFigureChars = 31;
constexpr size_t kLabelChars = 259;
constexpr size_t kPercentChars = 63;

std::wstring Cut(std::wstring text, size_t limit) {
  if (text.size() > limit)
    text.resize(limit);
  return text;
}

}  // namespace

// The width of 5 pads a short figure with a leading space: 1572864 bytes are 1.5 * 2^20 and give "
// 1.50M".
std::wstring FormatSizeText(uint64_t bytes) {
  wchar_t buffer[64] = {};
  const float n = static_cast<float>(bytes);
  if (bytes >= (1ull << 30))
    std::swprintf(buffer, 64, L"%5.2fG", static_cast<double>(n * (1.0f / 1073741824.0f)));
  else if (bytes >= (1ull << 20))
    std::swprintf(buffer, 64, L"%5.2fM", static_cast<double>(n * (1.0f / 1048576.0f)));
  else
    std::swprintf(buffer, 64, L"%5.2fKB", static_cast<double>(n * (1.0f / 1024.0f)));
  return Cut(buffer, kFigureChars);
}

std::wstring FormatTimeText(int32_t seconds) {
  if (seconds < 0)
    seconds = 0;
  const int32_t hours = seconds >= 3600 ? seconds / 3600 : 0;
  // 3725 seconds leave a rest of 125 after 1 hour, then 2 minutes and 5 seconds: "01:02:05".
  const int32_t rest = seconds - hours * 3600;
  const int32_t minutes = rest >= 60 ? rest / 60 : 0;
  wchar_t buffer[64] = {};
  std::swprintf(buffer, 64, L"%02d:%02d:%02d", static_cast<int>(hours), static_cast<int>(minutes),
                static_cast<int>(rest - minutes * 60));
  return Cut(buffer, kFigureChars);
}

// `total` must be above 0, since the division has no check; UpdateInfoText returns early
// otherwise.
std::wstring FormatPercentPart(int64_t done, int64_t total, int32_t language_index) {
  const float p = static_cast<float>(done) / static_cast<float>(total) * 100.0f;
  const std::wstring done_text = FormatSizeText(static_cast<uint64_t>(done));
  const std::wstring total_text = FormatSizeText(static_cast<uint64_t>(total));
  wchar_t buffer[300] = {};
  std::swprintf(
      buffer, 300,
      language_index == kPercentFirstLanguage ? L"%%%5.2f (%ls/%ls)" : L"%5.2f%% (%ls/%ls)",
      static_cast<double>(p), done_text.c_str(), total_text.c_str());
  return Cut(buffer, kLabelChars);
}

const wchar_t* DownloadTemplateId(int32_t state_type, int32_t state_phase) {
  return state_type != 0 && state_phase == 0 ? L"STRING_DOWNLOAD_LAUNCHER"
                                             : L"STRING_DOWNLOAD_ASSET";
}

std::wstring FillLabelText(const std::wstring& translation, const std::wstring& value) {
  return Cut(TextFill::FillOne(translation, value), kLabelChars);
}

std::wstring FormatCheckCount(uint64_t w) {
  const uint32_t low = static_cast<uint32_t>(w);
  // The test covers all 64 bits, so a w with only its high half set still gives "(0/0)".
  if (w == 0)
    return std::wstring();
  // Counts are unsigned: a total above 32767 files must not read negative.
  wchar_t buffer[64] = {};
  // For w = 0x000A0003 the low 16 bits are 3 and the next 16 are 10: "(3/10)".
  std::swprintf(buffer, 64, L"(%u/%u)", static_cast<unsigned>(low & 0xFFFFu),
                static_cast<unsigned>(low >> 16));
  return buffer;
}

std::wstring FormatPreDownloadPercent(int64_t done, int64_t total, int32_t language_index) {
  if (total <= 0)
    return std::wstring();
  // The cast drops the fraction: 999 of 1000 is 99.9 and shows as 99.
  const int p = static_cast<int>(static_cast<float>(done) / static_cast<float>(total) * 100.0f);
  wchar_t buffer[80] = {};
  std::swprintf(buffer, 80, language_index == kPercentFirstLanguage ? L"%%%d" : L"%d%%", p);
  return Cut(buffer, kPercentChars);
}

// Without a total the bar stands full, while FormatPreDownloadPercent gives no text at all.
double PreDownloadBarValue(int64_t done, int64_t total) {
  if (total <= 0)
    return 100.0;
  return static_cast<double>(static_cast<float>(done) / static_cast<float>(total) * 100.0f);
}

}  // namespace MainComponents
