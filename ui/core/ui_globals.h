// The UI framework's process-wide state: the resource root and language, the
// distribution channel, the skin archive every resource is looked up in
// first, the preferred font faces and the text anti-alias flag, the start-up
// and shut-down of the framework (GDI+, the render factory, DPI awareness),
// the reload of the skin, the cache of decoded images, the list of live
// windows and the reporter of skin failures.
//
// Static members only, no instance. Everything here belongs to thread 0 and
// takes no lock. UiGlobals owns the skin archive from the moment it is handed
// over until CloseResourceZip, the render factory and the GDI+ session from
// Startup to Shutdown. The image cache holds weak references only; the window
// list does not own its windows.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/zip_archive.h"

namespace ui {

class Box;
class Control;
class IRenderFactory;
class ImageInfo;
class Window;
struct FontEntry;

// Framework-wide factory for markup tags the builder does not know.
using CreateControlCallback = std::function<Control*(const std::wstring& tag)>;

// Text is drawn anti-aliased (grey smoothing) when set, plain (every pixel
// inked or not) when cleared; set from the command line's text option by the
// launcher's font installation, smoothed until then. UI thread.
extern bool g_textAntiAlias;

class UiGlobals {
 public:
  // Resource root := `resource_root` + `theme_folder`, language := `language`,
  // and the language texts of "<resource_root>lang\<language>.ini" are loaded
  // (from the skin archive when one is open, else from disk).
  static void Startup(const std::wstring& resource_root,
                      CreateControlCallback create_control,
                      const std::wstring& theme_folder,
                      const std::wstring& language);

  // Startup also starts GDI+, installs the render factory, makes the process
  // DPI-aware (first start only) and builds "global.xml". Startup after
  // Shutdown starts afresh.
  //
  // Shutdown undoes Startup: closes the archive, drops the render factory, the window
  // list, the fonts and the image cache, lets go of the thread's timers
  // (TimerManager::ReleaseInstance) and stops GDI+. Every window and every
  // drawing object must be gone.
  static void Shutdown();
  static bool IsStarted();

  // The size in skin units of the largest window the program shows (with
  // its shadow). The process's scale is lowered (FittingScale) as far as
  // that window needs to fit inside the work area of the monitor that
  // decides: at Startup the primary one (where a window opens), then the
  // monitor of the window that asks (FitScaleToMonitorOf). {0, 0} (the
  // default) leaves the scale at the monitor's DPI.
  static void SetWindowSizeToFit(SIZE units);
  // The DPI taken instead of any monitor's, for tests and screenshot tools
  // showing another display scale; 0 restores the monitors'.
  static void SetSystemDpiOverride(int32_t dpi);
  // The scale for `monitor` at `dpi` (0: the monitor's own DPI), fitted for
  // the window of SetWindowSizeToFit to its work area.
  static int32_t ScaleForMonitor(HMONITOR monitor, int32_t dpi);
  // Makes the process's scale the one for the monitor `window` is on (at
  // `dpi`, 0 for the monitor's own): the start of a window, and every DPI
  // change. Nothing happens while not DPI-aware or when the scale stays.
  static void FitScaleToMonitorOf(HWND window, int32_t dpi);
  // The process's scale := `percent`, and everything made at the old scale
  // follows: the named fonts are made again, and every window takes its
  // lengths, images, shadow and size to the new scale and lays out again.
  static void ChangeScale(int32_t percent);
  // The named fonts made again at the current scale, each entry in place.
  static void RescaleFonts();
  static IRenderFactory* GetRenderFactory();

  // Drops the named fonts, colours and classes, the decoded images of every
  // window's tree and the image cache, rebuilds "global.xml" and reloads the
  // language texts of the current language from the fixed folder
  // "resources\lang\"; a non-empty `resource_path` becomes the new resource
  // root first. `done` runs after the reload, then every window repaints.
  static void ReloadSkin(const std::wstring& resource_path, std::function<void()> done);

  // Builds "global.xml" (its fonts, colours and classes). The markup builder
  // installs the loader; without one nothing is built.
  using GlobalResourceLoader = void (*)();
  static void SetGlobalResourceLoader(GlobalResourceLoader loader);
  static void LoadGlobalResource();

  // The colour names new labels and edits start with ("defaultfontcolor" and
  // "disabledfontcolor" of global.xml replace them).
  static void SetDefaultTextColor(const std::wstring& name);
  static const std::wstring& GetDefaultTextColor();
  static void SetDefaultDisabledTextColor(const std::wstring& name);
  static const std::wstring& GetDefaultDisabledTextColor();

  // Decoded images (image_cache.cc), shared while anyone holds them.
  // The image at `path` (archive member first, then the file); the same
  // object while it lives, decoded again after its last holder let go. Null
  // when it cannot be read or decoded.
  static std::shared_ptr<ImageInfo> GetImage(const std::wstring& path);
  // The living cached image at `path`, never decoding.
  static std::shared_ptr<ImageInfo> FindCachedImage(const std::wstring& path);
  // Forgets every entry (the images live on with their holders).
  static void ClearImageCache();
  static size_t ImageCacheSize();

  // Layouts built into boxes (layout_cache.cc). The outermost element
  // of the layout describes `box` itself: its attributes go to the box and
  // its children into it. The cached forms parse each path once.
  static void FillBox(Box* box, const std::wstring& path, CreateControlCallback callback);
  static void FillBoxWithCache(Box* box, const std::wstring& path, CreateControlCallback callback);
  // A new box built from the layout, or null when it yields no box.
  static Box* CreateBoxWithCache(const std::wstring& path, CreateControlCallback callback);
  // Parsed layouts of an archive no longer open are forgotten at the next
  // use of the cache: none outlives its archive.
  static size_t LayoutCacheSize();

  // Live windows (window_list.cc), in the order they were bound.
  static void AddWindow(Window* window);
  static void RemoveWindow(Window* window);
  static const std::vector<Window*>& GetWindows();
  static Window* FindWindowByHandle(HWND hwnd);
  static void ClearWindowList();

  // Skin failures ("Failed to load xml file ..."): a message box unless
  // a reporter is installed (tests install one so nothing ever blocks).
  using ErrorReporter = std::function<void(const std::wstring& caption, const std::wstring& text)>;
  static void SetErrorReporter(ErrorReporter reporter);
  // The reporter installed; empty when none is.
  static const ErrorReporter& GetErrorReporter();
  static void ReportError(const std::wstring& caption, const std::wstring& text);

  // Stores `path`, with "\" appended when it ends in neither "\" nor "/".
  static void SetResourcePath(const std::wstring& path);
  static const std::wstring& GetResourcePath();
  // Whether a file name a skin gives may be opened: no UNC or device form,
  // no drive-absolute path outside the resource root, no relative name whose
  // ".." leaves it when taken in `folder` (a folder below the root, relative
  // to it; a window's resource path) (ResourcePath::IsAllowedSkinFile
  // against the root made absolute).
  static bool IsSkinFileAllowed(const std::wstring& name,
                                const std::wstring& folder = std::wstring());

  // Any thread: the language is also read by the worker's analytics bodies.
  // Where the texts a language file from the skin archive lacks or leaves
  // empty come from: the bytes of the same language's file elsewhere (the
  // archive the program carries); false when there is none. Null for none.
  using LanguageFallback = std::function<bool(const std::wstring& file_name, std::string* bytes)>;
  static void SetLanguageFallback(LanguageFallback fallback);

  static void SetLanguage(const std::wstring& language);
  static std::wstring GetLanguage();

  // The language of language-adapted image names ("bkimageadaptlanguage"):
  // the one set here, or the language when none is (nothing in the launcher
  // sets one). Thread 0.
  static void SetImageLanguage(const std::wstring& language);
  static std::wstring GetImageLanguage();
  // When not empty, the face of every window's default font made from then
  // on (nothing in the launcher sets one). Thread 0.
  static void SetDefaultWindowFontFace(const std::wstring& face);
  static const std::wstring& GetDefaultWindowFontFace();

  static void SetChannel(const std::wstring& channel);
  static const std::wstring& GetChannel();

  // The faces that the aliases "system" and "button" resolve to: regular,
  // bold, italic.
  static void SetSystemFontFaces(const std::wstring& regular,
                                 const std::wstring& bold,
                                 const std::wstring& italic);
  static void SetButtonFontFaces(const std::wstring& regular,
                                 const std::wstring& bold,
                                 const std::wstring& italic);
  // Index 0-2: the system faces, 3-5: the button faces.
  static const std::wstring& GetConfiguredFontFace(int index);

  // The skin archive. Setting one closes the previous one. Each change of
  // the archive (set or closed) counts one more generation.
  static void SetResourceZip(std::unique_ptr<ZipHandle> archive);
  static bool HasResourceZip();
  static void CloseResourceZip();
  static uint32_t ResourceZipGeneration();

  // Looks `name` up in the skin archive (ASCII case ignored). `index` and
  // `entry` may be null. The result also lands in g_lastZipError.
  static uint32_t FindZipEntry(const std::wstring& name, int32_t* index, ZipEntry* entry);

  // The unpacked member named by `path` (through ToZipEntryName) in a new
  // movable block the caller frees with GlobalFree; null when there is no
  // archive, no such member, it is larger than `max_size` or it cannot be
  // unpacked.
  static HGLOBAL GetZipData(const std::wstring& path, uint32_t max_size = kZipMaxMemberSize);

  // The member named by `path`, its bytes exactly; false as GetZipData gives
  // null.
  static bool ReadZipMember(const std::wstring& path, uint32_t max_size, std::string* bytes);

  // The whole resource file: a relative path is taken below the resource
  // root; the archive is asked first, then the disk. False when neither has
  // it, or it is larger than `max_size`.
  static bool ReadResourceFile(const std::wstring& path,
                               std::string* bytes,
                               uint32_t max_size = kZipMaxMemberSize);

  // The skin archive's reader, or null without one; for a whole-archive
  // check. Owned by the globals until the archive is closed or replaced.
  static ZipArchive* GetResourceArchive();

  // The create-control callback given to Startup.
  static const CreateControlCallback& GetCreateControlCallback();
  static void SetCreateControlCallback(CreateControlCallback callback);

  // Named fonts, text colours and style classes (named_fonts.cc,
  // named_styles.cc). Skins name these entries instead of faces, colour
  // values and attribute lists; global.xml registers them.

  // Which configured faces (GetConfiguredFontFace) can make a GDI+ font;
  // a face that cannot is replaced by the fallback face. Run at start-up,
  // after the faces were set.
  static void ProbeConfiguredFontFaces();
  static bool IsConfiguredFontFaceUsable(int index);

  // Registers a font under `id` (an empty id becomes the number of fonts
  // registered so far). The faces "system" and "button" resolve through the
  // configured faces; `size` is in pixels at 96 dpi. An id already
  // registered keeps its first font; null then, when `size` lies outside
  // kMinFontSize..kMaxFontSize (skin_limits.h), or when no font could be
  // made. `is_default` makes `id` the font of an empty id.
  static HFONT AddFont(const std::wstring& id,
                       const std::wstring& face,
                       int size,
                       bool bold,
                       bool underline,
                       bool italic,
                       bool is_default);
  // The font of `id` (the default font for an empty id) or null.
  static FontEntry* GetFont(const std::wstring& id);
  // Deletes every font and the memory DC fonts are made on; the default
  // font id stays.
  static void RemoveAllFonts();

  // Stores or replaces a named colour (ARGB).
  static void AddTextColor(const std::wstring& name, uint32_t argb);
  // The colour of `name`; a name never registered is registered with 0
  // (fully transparent) and gives 0.
  static uint32_t GetTextColor(const std::wstring& name);

  // Stores or replaces a style class's attribute list.
  static void AddClass(const std::wstring& name, const std::wstring& attributes);
  // False when no class of that name is registered.
  static bool GetClassAttributes(const std::wstring& name, std::wstring* attributes);

  // Empties the font, colour and class registries (a skin reload).
  static void RemoveAllNamedResources();

 private:
  // The archive index and unpacked size of the member named by `path`; false
  // when there is none or it is larger than `max_size`.
  static bool FindMemberToRead(const std::wstring& path,
                               uint32_t max_size,
                               int32_t* index,
                               uint32_t* size);
  static bool UnzipMemberInto(int32_t index, char* buffer, uint32_t size);
  static void LoadLanguageFile(const std::wstring& archive_folder, const std::wstring& disk_folder);
};

}  // namespace ui
