// tvl_font_probe: lists the font families that offer a Chinese, Japanese or
// Korean character set, then asks GDI and GDI+ which face draws Chinese text
// in the UI's fallback face and in each face named on the command line,
// after loading the font files named with --file privately (as a gallery
// would with AddFontResourceEx). Prints one line per finding.
//
//   tvl_font_probe [--file PATH]... [FACE]...
//
// One thread; the answers depend on the Wine prefix and the host's
// fontconfig, which is the point.
#include <windows.h>

#include <objidl.h>

#include <gdiplus.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

// "简体中文": four characters every Chinese face has.
constexpr wchar_t kChinese[] = L"\x7B80\x4F53\x4E2D\x6587";
// The UI core's fallback face on Windows 6 and later ("微软雅黑").
constexpr wchar_t kFallbackFace[] = L"\x5FAE\x8F6F\x96C5\x9ED1";

std::string Utf8(const std::wstring& wide) {
  if (wide.empty())
    return std::string();
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &out[0], size, nullptr, nullptr);
  out.resize(size - 1);
  return out;
}

int CALLBACK CollectCjk(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param) {
  switch (font->lfCharSet) {
    case GB2312_CHARSET:
    case CHINESEBIG5_CHARSET:
    case SHIFTJIS_CHARSET:
    case HANGUL_CHARSET:
      reinterpret_cast<std::set<std::wstring>*>(param)->insert(font->lfFaceName);
      break;
  }
  return 1;
}

// The face GDI resolves `face` to, and how many of kChinese's characters it
// has glyphs for.
void ProbeGdi(HDC dc, const std::wstring& face) {
  HFONT font = ::CreateFontW(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH, face.c_str());
  HGDIOBJ old = ::SelectObject(dc, font);
  wchar_t resolved[LF_FACESIZE] = {};
  ::GetTextFaceW(dc, LF_FACESIZE, resolved);
  WORD glyphs[4] = {};
  ::GetGlyphIndicesW(dc, kChinese, 4, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
  int present = 0;
  for (WORD glyph : glyphs)
    present += glyph != 0xFFFF;
  std::printf("gdi: \"%s\" -> \"%s\", Chinese glyphs %d/4\n", Utf8(face).c_str(),
              Utf8(resolved).c_str(), present);
  ::SelectObject(dc, old);
  ::DeleteObject(font);
}

void ProbeGdiplus(const std::wstring& face, Gdiplus::FontCollection* collection) {
  Gdiplus::FontFamily family(face.c_str(), collection);
  std::printf("gdi+: \"%s\" %s\n", Utf8(face).c_str(),
              family.GetLastStatus() == Gdiplus::Ok ? "found" : "not found");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> files;
  std::vector<std::wstring> faces = {kFallbackFace};
  for (int i = 1; i < argc; ++i) {
    if (std::wstring(argv[i]) == L"--file" && i + 1 < argc)
      files.push_back(argv[++i]);
    else
      faces.push_back(argv[i]);
  }
  for (const std::wstring& file : files) {
    const int added = ::AddFontResourceExW(file.c_str(), FR_PRIVATE, nullptr);
    std::printf("loaded privately: %s (%d faces)\n", Utf8(file).c_str(), added);
  }

  HDC dc = ::CreateCompatibleDC(nullptr);
  LOGFONTW query = {};
  query.lfCharSet = DEFAULT_CHARSET;
  std::set<std::wstring> cjk;
  ::EnumFontFamiliesExW(dc, &query, CollectCjk, reinterpret_cast<LPARAM>(&cjk), 0);
  std::printf("families with a CJK character set: %d\n", static_cast<int>(cjk.size()));
  for (const std::wstring& face : cjk)
    std::printf("  %s\n", Utf8(face).c_str());
  for (const std::wstring& face : faces)
    ProbeGdi(dc, face);
  ::DeleteDC(dc);

  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
    {
      Gdiplus::InstalledFontCollection installed;
      Gdiplus::PrivateFontCollection own;
      for (const std::wstring& file : files)
        own.AddFontFile(file.c_str());
      for (const std::wstring& face : faces) {
        ProbeGdiplus(face, &installed);
        if (!files.empty()) {
          std::printf("  (own collection) ");
          ProbeGdiplus(face, &own);
        }
      }
    }
    Gdiplus::GdiplusShutdown(token);
  }
  return 0;
}
