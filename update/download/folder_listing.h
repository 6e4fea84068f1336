// What the folders that downloads go into held when they were last listed,
// so that queuing many files into one folder asks the system once whether
// each is there: under Wine every look-up of a missing name reads the whole
// folder, which made queuing a thousand new files cost a thousand reads of a
// growing folder.
//
// A listing is a hint, never the truth: a file can appear after its folder
// was listed (the pre-download moves files in while downloads are queued).
// Whoever acts on "missing" must cope with finding the file there after all.
// Owned by the download manager and used on its (worker) thread only; the
// manager forgets the listings at every pump step, so each lives for one
// burst of queuing.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

class FolderListing {
 public:
  // True when `path`'s folder, listed at the first question about it in
  // this burst, held no entry of that name (case ignored, as the system
  // does), or did not exist. False when it did or the name cannot be
  // listed.
  bool KnownMissing(const std::string& path);
  // The file now exists (made by the manager itself or moved in by
  // someone who says so). A folder not listed yet is not listed for it.
  void NoteAdded(const std::string& path);
  void Clear() { folders_.clear(); }

 private:
  struct Folder {
    bool exists = false;
    std::unordered_set<std::wstring> names;  // folded to lower case
  };
  // The folder's listing, made on first use when `list`; null when `path`
  // has no usable folder and name or its folder is not listed, with the
  // name (folded) in `name`.
  Folder* Find(const std::string& path, bool list, std::wstring* name);

  std::unordered_map<std::wstring, Folder> folders_;
};
