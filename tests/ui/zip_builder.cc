/*
 * Writes the byte layout of a ZIP archive by hand, so that a header field can be made to disagree
 * with the data behind it. One pass over the members appends local headers and data to the
 * archive, while a second string collects the matching central directory records. That string is
 * then appended, followed by the end record, which gives its size and offset. The Put helpers
 * write the multi-byte numbers, those of the timestamp block included.
 */
#include "tests/ui/zip_builder.h"

#include <zlib.h>

#include <algorithm>

namespace test {
namespace {

void Put16(std::string* out, uint32_t value) {
  out->push_back(static_cast<char>(value & 0xff));
  out->push_back(static_cast<char>((value >> 8) & 0xff));
}

void Put32(std::string* out, uint32_t value) {
  // Low half first, so 0x04034b50 comes out as the bytes 50 4b 03 04.
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}

std::string RawDeflate(const std::string& data) {
  z_stream stream = {};
  // Negative window bits give a raw deflate stream without the zlib header and checksum, as ZIP
  // members need.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case, so the single Z_FINISH call can write the whole stream; the string is
  // then cut to the bytes produced.
  std::string out(deflateBound(&stream, data.size()) + 16, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

std::string BuildZip(const std::vector<ZipMember>& members) {
  std::string archive;
  std::string directory;
  for (const ZipMember& member : members) {
    const uint32_t offset = static_cast<uint32_t>(archive.size());
    std::string stored = member.deflate ? RawDeflate(member.data) : member.data;
    const uint32_t stored_size = static_cast<uint32_t>(stored.size());
    // The size was taken above, before this cut. A cut longer than the data leaves nothing instead
    // of wrapping the unsigned subtraction.
    stored.resize(stored.size() - std::min(stored.size(), member.cut_stored_bytes));
    // The checksum covers the uncompressed data. The override is 64 bits wide, so all 32-bit
    // values, 0 included, stay usable beside the negative marker.
    const uint32_t crc =
        member.recorded_crc >= 0
            ? static_cast<uint32_t>(member.recorded_crc)
            : static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(member.data.data()),
                                          static_cast<uInt>(member.data.size())));
    const uint32_t size = member.recorded_size >= 0 ? static_cast<uint32_t>(member.recorded_size)
                                                    : static_cast<uint32_t>(member.data.size());
    const uint16_t method = member.recorded_method >= 0
                                ? static_cast<uint16_t>(member.recorded_method)
                                : (member.deflate ? 8 : 0);

    Put32(&archive, 0x04034b50);
    Put16(&archive, 20);
    Put16(&archive, 0);
    Put16(&archive, method);
    Put16(&archive, member.dos_time);
    Put16(&archive, member.dos_date);
    Put32(&archive, crc);
    Put32(&archive, stored_size);
    Put32(&archive, size);
    Put16(&archive, static_cast<uint32_t>(member.name.size()));
    Put16(&archive, static_cast<uint32_t>(member.local_extra.size()));
    archive += member.name;
    archive += member.local_extra;
    archive += stored;

    Put32(&directory, 0x02014b50);
    Put16(&directory, member.version_made_by);
    Put16(&directory, 20);
    Put16(&directory, 0);
    Put16(&directory, method);
    Put16(&directory, member.dos_time);
    Put16(&directory, member.dos_date);
    Put32(&directory, crc);
    Put32(&directory, stored_size);
    Put32(&directory, size);
    Put16(&directory, static_cast<uint32_t>(member.name.size()));
    // The extra length is 0 here: local_extra goes into the local header alone.
    Put16(&directory, 0);
    Put16(&directory, 0);
    Put16(&directory, 0);
    Put16(&directory, 0);
    Put32(&directory, member.external_attributes);
    Put32(&directory, offset);
    directory += member.name;
  }
  const uint32_t directory_offset = static_cast<uint32_t>(archive.size());
  archive += directory;
  Put32(&archive, 0x06054b50);
  Put16(&archive, 0);
  Put16(&archive, 0);
  Put16(&archive, static_cast<uint32_t>(members.size()));
  Put16(&archive, static_cast<uint32_t>(members.size()));
  Put32(&archive, static_cast<uint32_t>(directory.size()));
  Put32(&archive, directory_offset);
  Put16(&archive, 0);
  return archive;
}

std::string ExtendedTimestamp(uint8_t flags, const std::vector<uint32_t>& times) {
  std::string block;
  Put16(&block, 0x5455);
  // Counts the flag byte and four bytes per time, but not the id and length themselves: three
  // times give 13. The flags are not checked against the number of times.
  Put16(&block, static_cast<uint32_t>(1 + 4 * times.size()));
  block.push_back(static_cast<char>(flags));
  for (uint32_t time : times)
    Put32(&block, time);
  return block;
}

}  // namespace test
