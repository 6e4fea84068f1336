#include "tests/ui/hostile_images.h"

#include <zlib.h>

#include <vector>

namespace test {

namespace {

void Big32(std::string* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out->push_back(static_cast<char>((value >> shift) & 0xFF));
}

void Little16(std::string* out, uint32_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Chunk(std::string* out, const char* type, const std::string& data) {
  Big32(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out->append(body);
  Big32(out, static_cast<uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

std::string PngFile(uint32_t width, uint32_t height, bool with_pixels) {
  std::string png("\x89PNG\r\n\x1A\n", 8);
  std::string header;
  Big32(&header, width);
  Big32(&header, height);
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
  Chunk(&png, "IHDR", header);
  if (!with_pixels)
    return png;
  // Each row: filter byte 0, then one zero byte per pixel; deflated a row at
  // a time, so a large image costs its packed size only.
  z_stream zip = {};
  deflateInit(&zip, 9);
  const std::vector<Bytef> row(static_cast<size_t>(width) + 1, 0);
  std::string packed;
  std::vector<Bytef> out(1 << 16);
  for (uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    zip.next_in = const_cast<Bytef*>(row.data());
    zip.avail_in = last ? 0 : static_cast<uInt>(row.size());
    int status = Z_OK;
    do {
      zip.next_out = out.data();
      zip.avail_out = static_cast<uInt>(out.size());
      status = deflate(&zip, last ? Z_FINISH : Z_NO_FLUSH);
      packed.append(reinterpret_cast<const char*>(out.data()), out.size() - zip.avail_out);
    } while (zip.avail_out == 0 || (last && status != Z_STREAM_END));
  }
  deflateEnd(&zip);
  Chunk(&png, "IDAT", packed);
  Chunk(&png, "IEND", std::string());
  return png;
}

std::string GifFile(uint32_t frames, uint32_t width, uint32_t height, uint16_t delay) {
  std::string gif = "GIF89a";
  Little16(&gif, width);
  Little16(&gif, height);
  // A global table of two colours (black, white), background 0.
  gif += std::string("\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 9);
  for (uint32_t k = 0; k < frames; ++k) {
    // Graphic control: the delay, no transparency.
    gif += std::string("\x21\xF9\x04\x00", 4);
    Little16(&gif, delay);
    gif += std::string("\x00\x00", 2);
    // Image descriptor at (0, 0), 1 x 1, no local table; LZW code size 2,
    // one sub-block (clear, index 0, end), terminator.
    gif += std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
    gif += std::string("\x02\x02\x44\x01\x00", 5);
  }
  gif += '\x3B';
  return gif;
}

std::string JpegFrameBehindLoneMarker(uint8_t lone) {
  std::string jpeg("\xFF\xD8\xFF", 3);
  jpeg += static_cast<char>(lone);
  jpeg += std::string("\xFF\xC0\x00\x0B\x08\x4E\x20\x4E\x20\x01\x01\x11\x00", 13);
  // Where a length read after the lone marker (0xFFC0) would lead.
  jpeg.resize(2 + 2 + 0xFFC0, '\0');
  jpeg += std::string("\xFF\xC0\x00\x0B\x08\x00\x01\x00\x01\x01\x01\x11\x00", 13);
  return jpeg;
}

}  // namespace test
