// Every bound the framework puts on what a skin or an image may ask of it.
// Skins and images are input like any file read from disk, and the launcher
// runs with administrator rights: each bound keeps one hostile file from
// exhausting the stack, the memory or the time of the UI thread, while lying
// far beyond anything the launcher's own theme needs.
//
// What happens at a bound: a refused part (a class, an include, an image, an
// outline) leaves its control without it; a build that would make too many
// controls or expand too many includes is a skin failure, reported through
// UiGlobals::ReportError.
//
// Constants only; safe on any thread.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace ui {

// A layout file above this size is refused; 4 MiB is some thousand times the
// largest layout of the theme.
constexpr uint32_t kMaxMarkupFileSize = 0x400000;
// Element nesting inside one document; each level costs the parser stack.
constexpr int kMaxMarkupNesting = 256;
// Attributes of one element a node exposes; a node holds them in a fixed
// array, later ones are ignored.
constexpr int kMaxMarkupAttributes = 64;

// Style classes naming classes: each level recurses through the attribute
// setter, so a cycle ("a" naming "a") or a long chain would overflow the
// stack. Deeper classes are cut, and a class already being applied is never
// applied again inside itself.
constexpr int kMaxClassDepth = 16;

// Repetitions one Include element may ask for.
constexpr int kMaxIncludeCount = 1000;
// Includes nested inside includes, across files: every level costs a
// builder and a parsed document on the stack.
constexpr int kMaxIncludeNesting = 32;
// Controls one build (with all its includes) may make; more is a skin
// failure. A window counts as one build with every child box loaded into
// it at any time (build_budget.h). The theme's largest window makes a few
// hundred.
constexpr int kMaxControlsPerBuild = 100000;
// Include expansions one build may perform, whether they make controls or
// not: three files each including the next a thousand times would otherwise
// ask for a billion builds of nothing; more is a skin failure. Each included
// file is parsed once.
constexpr int kMaxIncludesPerBuild = 100000;

// Images: a larger one is treated as unreadable. Each frame costs a GDI
// bitmap and, for animations, a 32-bit GDI+ copy, so the pixel bound counts
// the pixels of every frame together (64 Mi pixels, about 512 MiB decoded at
// most). The theme's largest image is the main window's background.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = 64ull * 1024 * 1024;
constexpr uint32_t kMaxImageFrames = 2000;
// An image file above this size is not read at all.
constexpr uint32_t kMaxImageFileSize = 64u * 1024 * 1024;

// A named font's size in skin pixels (at 100 %): a font of tens of
// thousands of pixels costs hundreds of megabytes and seconds a glyph. A
// Font past it makes global.xml malformed, a skin failure. The theme's
// largest font is 64 pixels.
constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = 200;

// Colours of a text outline: one outline pass per entry, each drawing the
// whole text again.
constexpr int32_t kMaxOutlineEntries = 64;

// What a skin may ask of memory, the stack and the UI thread beyond a single
// file, element or image.
//
// Pixels of every decoded image alive at once, all frames counted (16 Mi
// pixels, 64 MiB of 32-bit frames; decoding one costs about three times its
// frames for a moment). An image that would pass it is refused and drawn as
// absent; the pixels come back when the image's last user lets it go. Every
// image of the theme together holds under 3 Mi pixels.
constexpr uint64_t kMaxLiveImagePixels = 16ull * 1024 * 1024;
// Elements one build may handle, with all its includes, whether they make
// a control or not (unknown tags, Event, Include and resource elements):
// walking them costs time even when nothing is made. More is a skin
// failure. The theme's largest build handles under a hundred.
constexpr int kMaxElementsPerBuild = 1000000;
// Bytes of markup one build may build from, every time a file is built
// counted (an include of count n counts its file n times, a child box
// loaded later counts its file again): parsing and building cost in
// proportion to them even where the elements stay few. More is a skin
// failure. The theme's largest window builds from under 64 KiB.
constexpr uint64_t kMaxMarkupBytesPerBuild = 16ull * 1024 * 1024;
// Bytes of markup the parsed-layout cache keeps over all its layouts; a
// layout that would pass it is built from a parse of its own and not kept.
// The theme's cached layouts together are under 32 KiB.
constexpr uint64_t kMaxLayoutCacheBytes = 32ull * 1024 * 1024;
// Skin event bindings (one per type and receiver of each Event or
// BubbledEvent element) one build may make; past it the build is a skin
// failure. The theme binds none.
constexpr int kMaxEventBindingsPerBuild = 10000;
// Elements nested inside each other across every include of one build: the
// builder, and later every layout and paint of the tree, recurse once per
// level on the UI thread's stack. Deeper is a skin failure. The theme nests
// about ten deep.
constexpr int kMaxBuildNesting = 256;
// Style classes one class attribute may apply, classes named by classes
// counted: depth alone lets ten classes per level over sixteen levels ask
// for 10^15. Past it the rest are left out. The theme applies one.
constexpr int kMaxClassApplications = 1000;
// Skin event handlers running inside each other: a handler whose attribute
// list fires another event (a check box whose select unselects it) would
// otherwise recurse until the stack ran out. A handler already running is
// not run again inside itself, and deeper nesting is left out.
constexpr int kMaxSkinEventNesting = 16;

// What a skin archive and its text files may ask of the reader. The shipped
// archive holds about 130 members, its largest layout (global.xml) is 13 KiB
// and its largest language file 10 KiB.
//
// Members of one archive: the central directory is indexed at open, one
// record at a time; an archive claiming more members is not opened.
constexpr int32_t kMaxArchiveMembers = 16384;
// A layout from any source (the archive or the disk) above kMaxMarkupFileSize
// is refused before it is unpacked or read. A language file above this size
// is refused the same way: each of its bytes costs some ten in the table.
constexpr uint32_t kMaxLanguageFileSize = 1024 * 1024;
// One language text, in UTF-8 bytes: a file with a longer one is refused as
// a whole. The longest text of the shipped files is under 600 bytes; a label
// of a megabyte costs seconds and hundreds of megabytes to lay out. A text a
// layout gives a control itself (an attribute whose name ends in "text", as
// "text" and "tooltiptext", any value of a Class and an Event's
// "applyattribute", attribute lists that may carry one) is bounded alike: a
// layout with a longer one is malformed, a skin failure. The theme's longest
// such value is 86 bytes.
constexpr size_t kMaxLanguageTextSize = 4096;

// What the check of an outside archive may inflate over all the members of
// its theme and language folders together before it refuses the archive,
// and the time it may take: one member is bounded by itself, but thousands
// of them each at their bound would hold the first window back for minutes.
// The shipped archive inflates to well under a megabyte.
constexpr uint64_t kMaxSkinCheckBytes = 64ull * 1024 * 1024;
constexpr uint32_t kMaxSkinCheckMs = 10000;

}  // namespace ui
