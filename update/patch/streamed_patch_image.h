// The image of a patch file, inflated from the file as cursors advance, so
// that a streaming patch never holds the whole image.
//
// Open() inflates the stream once from start to end to check it: a broken
// stream, or one whose inflated length differs from the declared raw size, is
// refused before anything is written. On the way it keeps copies of the
// inflater's state at the header end and at the starts of the diff and the
// extra block; each cursor starts from the nearest copy, so the three cursors
// of a patch never inflate the image from its start again.
//
// The patch file handle is borrowed: it must stay open, and nobody else may
// read it, while the image and its cursors are in use. Cursors must not
// outlive the image.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>

#include "update/patch/patch_format.h"
#include "update/patch/patch_image.h"

namespace binpatch {

class InflateCursor;

class StreamedPatchImage : public PatchImage {
 public:
  explicit StreamedPatchImage(HANDLE patch_file);
  ~StreamedPatchImage() override;
  StreamedPatchImage(const StreamedPatchImage&) = delete;
  StreamedPatchImage& operator=(const StreamedPatchImage&) = delete;

  // Reads the sizes from the file's current position and checks the stream.
  // Returns the codes of ReadPatchFile().
  int Open();

  int64_t length() const override { return length_; }
  const uint8_t* header() const override { return header_; }
  std::unique_ptr<BlockReader> OpenReader(int64_t offset) override;

 private:
  // Keeps a copy of `cursor`'s state for cursors opened at its position.
  bool Remember(const InflateCursor& cursor);

  HANDLE file_;
  int64_t length_ = 0;
  uint8_t header_[kHeaderSize] = {};
  // Inflater states by image offset.
  std::map<int64_t, std::unique_ptr<InflateCursor>> snapshots_;
};

}  // namespace binpatch
