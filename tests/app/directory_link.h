// A link from one folder to another (a junction or a directory symbolic link),
// made for tests that check tree walks never follow one out of the tree.
//
// Windows offers directory symbolic links and mount-point junctions. Wine 8
// offers neither (CreateSymbolicLinkW reports success without making a link;
// FSCTL_SET_REPARSE_POINT is not supported), but it shows a symbolic link of
// the host file system as a folder with FILE_ATTRIBUTE_REPARSE_POINT, and can
// start host programs: there the link is made with the host's "ln -s". The
// object removes the link (never its target) when it goes.
#pragma once

#include <string>

namespace test {

class DirectoryLink {
 public:
  // Makes `link` (which must not exist) point to the folder `target`.
  DirectoryLink(const std::wstring& link, const std::wstring& target);
  ~DirectoryLink();
  DirectoryLink(const DirectoryLink&) = delete;
  DirectoryLink& operator=(const DirectoryLink&) = delete;

  bool created() const { return created_; }
  // How the link was made, or why no way worked.
  const std::string& how() const { return how_; }

 private:
  bool TrySymbolicLink();
  bool TryJunction();
  bool TryHostLink();

  std::wstring link_;
  std::wstring target_;
  bool created_ = false;
  bool host_link_ = false;
  std::string how_;
};

// True when `path` exists and is a reparse point (a junction or a link).
bool IsReparsePoint(const std::wstring& path);

}  // namespace test
