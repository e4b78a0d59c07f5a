/*
 * Writes a whole ZIP archive into a string for tests. For each planned entry it appends a local
 * header, the name and the stored or raw-deflated data to the archive. In a second buffer it
 * builds the matching central directory record, reusing the same header fields so both copies
 * agree. After the last entry the central directory is appended, then an end record giving its
 * size and offset. Numbers are written little-endian by put16 and put32. size32 throws for any
 * size or offset over 32 bits.
 */
#include "zip_builder.h"

#include <zlib.h>

#include <climits>
#include <cstdint>
#include <stdexcept>

namespace brindova::updater::testing {
namespace {

// General-purpose flag bits: bit 0 marks traditional encryption, and bit 11 marks a UTF-8 name.
constexpr std::uint16_t FLAG_ENCRYPTED = 0x0001;
constexpr std::uint16_t FLAG_UTF8_NAME = 0x0800;
constexpr std::uint16_t METHOD_STORED = 0;
constexpr std::uint16_t METHOD_DEFLATE = 8;
// 20 stands for version 2.0, the level needed for deflate and folder entries.
constexpr std::uint16_t VERSION_NEEDED = 20;
// MS-DOS directory attribute, written into the external attributes of folder entries.
constexpr std::uint32_t ATTRIBUTE_FOLDER = 0x10;
// 2024-01-01 00:00 in MS-DOS form.
constexpr std::uint16_t DOS_TIME = 0;
// The year minus 1980 goes in bits 9 and up, the month in bits 5 to 8 and the day in bits 0 to 4.
constexpr std::uint16_t DOS_DATE = ((2024 - 1980) << 9) | (1 << 5) | 1;

// Low byte first, so 0x0800 is written as bytes 00 08. Bits above 16 are not written.
void put16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first, so 0x04034b50 becomes the bytes 50 4B 03 04.
void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Throws instead of wrapping, since each ZIP size and offset field holds only 32 bits.
std::uint32_t size32(std::size_t size) {
    if (size > UINT32_MAX) throw std::runtime_error("ZIP entry too large for the test builder");
    return static_cast<std::uint32_t>(size);
}

// Raw deflate, as ZIP stores it (no zlib header or trailer).
std::string deflate_raw(const std::string& data) {
    // Zero-initialising leaves zalloc, zfree and opaque null, so zlib uses its default allocator.
    z_stream stream{};
    // The negative window size is what selects the headerless form.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    // deflateBound gives an upper bound on the output, so one Z_FINISH call has room for
    // everything.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // deflateEnd runs before the result check, so the stream's memory is freed even when an
    // exception follows.
    deflateEnd(&stream);
    // Only Z_STREAM_END shows that all input was consumed and the stream finished within the
    // single call.
    if (result != Z_STREAM_END) throw std::runtime_error("deflate");
    return out;
}

bool has_non_ascii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    }
    return false;
}

}  // namespace

// Entries are written in the given order, and duplicate names are kept as given.
std::string build_zip(const std::vector<ZipEntryPlan>& entries) {
    std::string archive;
    std::string central;
    for (const ZipEntryPlan& entry : entries) {
        const bool folder = entry.name.ends_with('/');
        // Folder entries are always stored, whatever the plan says.
        const bool stored = folder || entry.stored;
        std::uint16_t flags = has_non_ascii(entry.name) ? FLAG_UTF8_NAME : 0;
        std::string data = stored ? entry.content : deflate_raw(entry.content);
        if (entry.encrypted) {
            // Marked as traditionally encrypted, with its 12-byte encryption
            // header; a reader must refuse the entry on the flag alone.
            flags |= FLAG_ENCRYPTED;
            // The header goes before the data, so the compressed size counts its 12 bytes. The CRC
            // and the uncompressed size stay those of the plain content.
            data.insert(0, std::string(12, '\x5A'));
        }
        // The CRC is taken over the uncompressed content, which a reader checks after inflating.
        const std::uint32_t crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()), static_cast<uInt>(entry.content.size())));
        // Where this entry's local header starts; the central record points back to it.
        const std::uint32_t offset = size32(archive.size());

        std::string fields;  // shared by the local and the central header
        put16(fields, flags);
        put16(fields, stored ? METHOD_STORED : METHOD_DEFLATE);
        put16(fields, DOS_TIME);
        put16(fields, DOS_DATE);
        put32(fields, crc);
        put32(fields, size32(data.size()));
        put32(fields, size32(entry.content.size()));
        put16(fields, size32(entry.name.size()));
        put16(fields, 0);  // extra field length

        put32(archive, 0x04034b50);
        put16(archive, VERSION_NEEDED);
        archive += fields;
        archive += entry.name;
        archive += data;

        put32(central, 0x02014b50);
        put16(central, VERSION_NEEDED);  // made by (MS-DOS attributes)
        put16(central, VERSION_NEEDED);
        central += fields;
        put16(central, 0);  // comment length
        put16(central, 0);  // disk
        put16(central, 0);  // internal attributes
        put32(central, folder ? ATTRIBUTE_FOLDER : 0);
        put32(central, offset);
        central += entry.name;
    }
    // The central directory begins right after the last entry's data.
    const std::uint32_t central_offset = size32(archive.size());
    archive += central;
    put32(archive, 0x06054b50);
    // Both disk numbers are 0: the archive is a single disk.
    put16(archive, 0);
    put16(archive, 0);
    // The entry count appears twice, once for this disk and once in total; with one disk they are
    // equal.
    put16(archive, size32(entries.size()));
    put16(archive, size32(entries.size()));
    put32(archive, size32(central.size()));
    put32(archive, central_offset);
    put16(archive, 0);  // comment length
    return archive;
}

}  // namespace brindova::updater::testing
