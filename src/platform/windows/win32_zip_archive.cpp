// ZIP reader over a buffer that the caller keeps alive, on zlib's inflate.
// The central directory is found from the end of the data (ZIP64 records
// included); entries are stored or deflate and are checked against their
// CRC-32 and size as they are read.

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/win32_error_text.h"
#include "platform/zip_archive.h"

namespace brindova::platform {
namespace {

// Record signatures, compared as little-endian 32-bit values at the start of each record.
constexpr std::uint32_t LOCAL_HEADER = 0x04034b50;
constexpr std::uint32_t CENTRAL_HEADER = 0x02014b50;
constexpr std::uint32_t END_OF_DIRECTORY = 0x06054b50;
constexpr std::uint32_t ZIP64_END_OF_DIRECTORY = 0x06064b50;
constexpr std::uint32_t ZIP64_LOCATOR = 0x07064b50;
// Fixed sizes of the end record and of the local and central headers, before any variable-length
// name, extra field or comment.
constexpr std::size_t END_OF_DIRECTORY_SIZE = 22;
constexpr std::size_t LOCAL_HEADER_SIZE = 30;
constexpr std::size_t CENTRAL_HEADER_SIZE = 46;
// The archive comment length is a 16-bit field, so the end record starts at most this far before
// its last possible position.
constexpr std::size_t MAX_COMMENT = 0xFFFF;
constexpr std::uint16_t ZIP64_EXTRA = 0x0001;
constexpr std::uint16_t FLAG_ENCRYPTED = 0x0001;
constexpr std::uint16_t FLAG_UTF8_NAME = 0x0800;
constexpr std::uint16_t METHOD_STORED = 0;
constexpr std::uint16_t METHOD_DEFLATE = 8;

// Little-endian fields at a checked offset of the data.
class Bytes {
public:
    explicit Bytes(std::span<const char> data) : data_(data) {}

    // Written as a subtraction so that offset + length can't wrap. With size 100, offset 90 and a
    // length near 2^64, it is false.
    bool has(std::uint64_t offset, std::uint64_t length) const {
        return offset <= data_.size() && length <= data_.size() - offset;
    }
    // Assembles width bytes little-endian, highest byte first: bytes 01 02 at offset give 0x0201.
    // There is no bounds check, so the caller must first make sure the field lies inside the data.
    std::uint64_t field(std::uint64_t offset, int width) const {
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(data_[offset + static_cast<std::uint64_t>(i)]);
        }
        return value;
    }
    std::uint16_t u16(std::uint64_t offset) const { return static_cast<std::uint16_t>(field(offset, 2)); }
    std::uint32_t u32(std::uint64_t offset) const { return static_cast<std::uint32_t>(field(offset, 4)); }
    std::uint64_t u64(std::uint64_t offset) const { return field(offset, 8); }
    std::span<const char> slice(std::uint64_t offset, std::uint64_t length) const {
        return data_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    }
    std::size_t size() const { return data_.size(); }

private:
    std::span<const char> data_;
};

// One central-directory entry. Sizes and offset are 64-bit so that ZIP64 values can replace the
// 32-bit header values.
struct Entry {
    std::string name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t size = 0;
    std::uint64_t local_offset = 0;
};

// Entry count, byte size and start offset of the central directory, taken from the end record or
// from its ZIP64 counterpart.
struct Directory {
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

// Names without the UTF-8 flag are in the original PC code page (437)
// unless they are plain ASCII.
std::string decode_name(std::span<const char> raw, bool utf8) {
    std::string name(raw.begin(), raw.end());
    // Names with the UTF-8 flag, or with no byte above 0x7F, are returned as they are. Only other
    // names are converted from code page 437 to UTF-8 through UTF-16, and the raw bytes are kept
    // if that conversion fails.
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
    if (utf8 || ascii || raw.size() > static_cast<std::size_t>(INT_MAX)) return name;
    const int length = static_cast<int>(raw.size());
    const int wide_length = MultiByteToWideChar(437, 0, raw.data(), length, nullptr, 0);
    if (wide_length <= 0) return name;
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    MultiByteToWideChar(437, 0, raw.data(), length, wide.data(), wide_length);
    return win32::to_utf8(wide);
}

Result<Directory> find_directory(const Bytes& bytes) {
    if (bytes.size() < END_OF_DIRECTORY_SIZE) return make_error(ErrorKind::Parse, "Not a zip archive");
    // last is the latest offset where an end record could start. With 100 bytes of data, last is
    // 78 and the scan covers offsets 78 down to 0.
    const std::size_t last = bytes.size() - END_OF_DIRECTORY_SIZE;
    const std::size_t first = last > MAX_COMMENT ? last - MAX_COMMENT : 0;
    std::size_t end = last + 1;
    // Scans backwards, so the record found is the one nearest the end of the data.
    for (std::size_t at = last + 1; at-- > first;) {
        if (bytes.u32(at) == END_OF_DIRECTORY) {
            end = at;
            break;
        }
    }
    // end still at last + 1 means no signature was found.
    if (end > last) return make_error(ErrorKind::Parse, "Not a zip archive");
    // The disk numbers at +4 and +6 must both be zero.
    if (bytes.u16(end + 4) != 0 || bytes.u16(end + 6) != 0) return make_error(ErrorKind::Parse, "Multi-disk zip archives not supported");
    // Entry total is at +10, directory size at +12 and directory offset at +16.
    Directory directory{bytes.u16(end + 10), bytes.u32(end + 12), bytes.u32(end + 16)};
    // A field at its all-ones mark means the real value lives in the ZIP64 record.
    const bool zip64 = directory.entries == 0xFFFF || directory.size == 0xFFFFFFFF || directory.offset == 0xFFFFFFFF;
    if (zip64) {
        // The 20-byte ZIP64 locator sits right before the end record and holds the ZIP64 record's
        // offset at +8.
        if (end < 20 || bytes.u32(end - 20) != ZIP64_LOCATOR) return make_error(ErrorKind::Parse, "Zip64 locator missing");
        const std::uint64_t record = bytes.u64(end - 20 + 8);
        if (!bytes.has(record, 56) || bytes.u32(record) != ZIP64_END_OF_DIRECTORY) {
            return make_error(ErrorKind::Parse, "Zip64 end of central directory damaged");
        }
        // The ZIP64 record keeps the entry total at +32, size at +40 and offset at +48, all inside
        // the 56 bytes checked above.
        directory = Directory{bytes.u64(record + 32), bytes.u64(record + 40), bytes.u64(record + 48)};
    }
    if (!bytes.has(directory.offset, directory.size)) return make_error(ErrorKind::Parse, "Central directory outside the data");
    return directory;
}

// Reads the ZIP64 extra field, whose values stand only for the fields that
// the header left at their all-ones mark, in this order.
void apply_zip64_extra(std::span<const char> extra, Entry& entry) {
    const Bytes fields(extra);
    std::uint64_t at = 0;
    while (fields.has(at, 4)) {
        const std::uint16_t id = fields.u16(at);
        const std::uint16_t length = fields.u16(at + 2);
        // A sub-field whose length runs past the extra data ends the scan, leaving the header
        // values as they were.
        if (!fields.has(at + 4, length)) return;
        if (id == ZIP64_EXTRA) {
            std::uint64_t value = at + 4;
            const std::uint64_t stop = value + length;
            auto take = [&](std::uint64_t& target) {
                // Only fields still at 0xFFFFFFFF take a value, and only while 8 bytes remain.
                // With size and local_offset both marked, the first 8 bytes go to size and the
                // next 8 to local_offset.
                if (target != 0xFFFFFFFF || value + 8 > stop) return;
                target = fields.u64(value);
                value += 8;
            };
            take(entry.size);
            take(entry.compressed_size);
            take(entry.local_offset);
            return;
        }
        // Moves to the next sub-field: 4 header bytes plus its data.
        at += 4 + std::uint64_t{length};
    }
}

Result<std::vector<Entry>> read_directory(const Bytes& bytes, const Directory& directory) {
    std::vector<Entry> entries;
    std::uint64_t at = directory.offset;
    const std::uint64_t stop = directory.offset + directory.size;
    for (std::uint64_t index = 0; index < directory.entries; ++index) {
        // at > stop catches entries that have walked past the declared directory size; the has()
        // and signature checks catch everything else.
        if (at > stop || !bytes.has(at, CENTRAL_HEADER_SIZE) || bytes.u32(at) != CENTRAL_HEADER) {
            return make_error(ErrorKind::Parse, "Central directory entry " + std::to_string(index) + " damaged");
        }
        const std::uint16_t name_length = bytes.u16(at + 28);
        const std::uint16_t extra_length = bytes.u16(at + 30);
        const std::uint16_t comment_length = bytes.u16(at + 32);
        // Name, extra and comment lengths come from +28, +30 and +32. Their sum is taken in 64
        // bits, so it can reach 3 x 65535.
        const std::uint64_t variable = std::uint64_t{name_length} + extra_length + comment_length;
        if (!bytes.has(at + CENTRAL_HEADER_SIZE, variable)) {
            return make_error(ErrorKind::Parse, "Central directory entry " + std::to_string(index) + " damaged");
        }
        Entry entry;
        // Flags are at +8, method at +10, CRC at +16, sizes at +20 and +24, and the local header
        // offset at +42.
        entry.flags = bytes.u16(at + 8);
        entry.method = bytes.u16(at + 10);
        entry.crc = bytes.u32(at + 16);
        entry.compressed_size = bytes.u32(at + 20);
        entry.size = bytes.u32(at + 24);
        entry.local_offset = bytes.u32(at + 42);
        entry.name = decode_name(bytes.slice(at + CENTRAL_HEADER_SIZE, name_length), (entry.flags & FLAG_UTF8_NAME) != 0);
        // Runs after the 32-bit sizes are set, because it only replaces values still left at
        // 0xFFFFFFFF.
        apply_zip64_extra(bytes.slice(at + CENTRAL_HEADER_SIZE + name_length, extra_length), entry);
        entries.push_back(std::move(entry));
        // The next header starts right after this one's comment.
        at += CENTRAL_HEADER_SIZE + variable;
    }
    return entries;
}

// Streams one entry's bytes, stored or raw deflate, from a span of the archive data. It counts
// output against the directory size and keeps a running CRC-32, and finish() compares both once
// the data ends.
class InflatingReader final : public ZipEntryReader {
public:
    InflatingReader(std::span<const char> compressed, const Entry& entry)
        : input_(compressed), entry_(entry) {}
    // started_ is set only after inflateInit2 succeeds, so a stored entry or a failed start never
    // reaches inflateEnd.
    ~InflatingReader() override {
        if (started_) inflateEnd(&stream_);
    }
    InflatingReader(const InflatingReader&) = delete;
    InflatingReader& operator=(const InflatingReader&) = delete;

    // Must succeed before the first read; stored entries need no zlib state.
    Status start() {
        if (entry_.method == METHOD_STORED) return ok_status();
        // Raw deflate: ZIP entries carry no zlib header.
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) return make_error(ErrorKind::Parse, "Cannot start inflating");
        started_ = true;
        return ok_status();
    }

    Result<std::size_t> read(std::span<char> buffer) override {
        // After finish() has run, or after a size error, every further read returns 0.
        if (buffer.empty() || finished_) return std::size_t{0};
        // Capped at UINT_MAX because zlib counts output space as uInt.
        const std::size_t wanted = std::min<std::size_t>(buffer.size(), UINT_MAX);
        std::size_t produced = 0;
        if (entry_.method == METHOD_STORED) {
            // Copies what is left of the span. The call that copies the last byte marks the end,
            // and the next call reports it.
            produced = std::min<std::size_t>(wanted, input_.size() - consumed_);
            std::copy_n(input_.data() + consumed_, produced, buffer.data());
            consumed_ += produced;
            if (consumed_ == input_.size()) ended_ = true;
        } else {
            // Inflate can use input yet produce nothing, so it is repeated until bytes come out or
            // the stream ends. A read therefore returns 0 only at the end.
            while (produced == 0 && !ended_) {
                Result<std::size_t> step = inflate_into(buffer.first(wanted));
                if (!step) return step.error();
                produced = *step;
            }
        }
        // An entry that inflates past the size its directory entry gives is
        // damaged or a bomb; stop before handing on more than that.
        if (produced > entry_.size - std::min(written_, entry_.size)) {
            finished_ = true;
            return make_error(ErrorKind::Parse, "Entry size does not match the central directory");
        }
        written_ += produced;
        // crc_ starts at 0, the start value crc32_z expects, and carries on across reads.
        crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(buffer.data()), produced);
        // The end is reported on the read after the last data, together with the size and CRC
        // checks in finish().
        if (produced == 0 && ended_) return finish();
        return produced;
    }

private:
    Result<std::size_t> inflate_into(std::span<char> buffer) {
        // avail_in is a uInt, so at most UINT_MAX input bytes go in per call; the rest is taken on
        // later calls.
        const std::size_t available = std::min<std::size_t>(input_.size() - consumed_, UINT_MAX);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input_.data() + consumed_));
        stream_.avail_in = static_cast<uInt>(available);
        stream_.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream_.avail_out = static_cast<uInt>(buffer.size());
        const int result = inflate(&stream_, Z_NO_FLUSH);
        consumed_ += available - stream_.avail_in;
        const std::size_t produced = buffer.size() - stream_.avail_out;
        if (result == Z_STREAM_END) {
            ended_ = true;
        } else if (result == Z_BUF_ERROR && consumed_ == input_.size()) {
            return make_error(ErrorKind::Parse, "Compressed data of the entry ends early");
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            return make_error(ErrorKind::Parse, std::string("Zlib error: ") + (stream_.msg != nullptr ? stream_.msg : zError(result)));
        }
        return produced;
    }

    Result<std::size_t> finish() {
        // Set before the checks, so a failure is reported once and every later read returns 0.
        finished_ = true;
        if (written_ != entry_.size) return make_error(ErrorKind::Parse, "Entry size does not match the central directory");
        if (crc_ != entry_.crc) return make_error(ErrorKind::Parse, "CRC error");
        return std::size_t{0};
    }

    std::span<const char> input_;
    // Held as a copy, so the reader doesn't depend on the archive's entry list.
    Entry entry_;
    z_stream stream_{};
    bool started_ = false;
    bool ended_ = false;
    bool finished_ = false;
    std::size_t consumed_ = 0;
    std::uint64_t written_ = 0;
    uLong crc_ = 0;
};

// Holds the parsed directory. Entry data is located through its local header only when that entry
// is opened.
class MemoryZipArchive final : public ZipArchive {
public:
    MemoryZipArchive(std::span<const char> data, std::vector<Entry> entries)
        : bytes_(data), entries_(std::move(entries)) {}

    std::size_t entry_count() const override { return entries_.size(); }

    Result<std::string> entry_name(std::size_t index) const override {
        if (index >= entries_.size()) return make_error("Invalid argument");
        return entries_[index].name;
    }

    Result<std::unique_ptr<ZipEntryReader>> open_entry(std::size_t index) override {
        if (index >= entries_.size()) return make_error("Invalid argument");
        const Entry& entry = entries_[index];
        // Encryption and any method other than stored or deflate are refused before the data is
        // looked at.
        if ((entry.flags & FLAG_ENCRYPTED) != 0) return make_error(ErrorKind::Parse, "Encryption method not supported");
        if (entry.method != METHOD_STORED && entry.method != METHOD_DEFLATE) {
            return make_error(ErrorKind::Parse, "Compression method " + std::to_string(entry.method) + " not supported");
        }
        const std::uint64_t at = entry.local_offset;
        if (!bytes_.has(at, LOCAL_HEADER_SIZE) || bytes_.u32(at) != LOCAL_HEADER) {
            return make_error(ErrorKind::Parse, "Local header of entry " + std::to_string(index) + " damaged");
        }
        // Where the data starts comes from the local header's own name and extra lengths at +26
        // and +28, not from the central directory's lengths.
        const std::uint64_t data = at + LOCAL_HEADER_SIZE + bytes_.u16(at + 26) + bytes_.u16(at + 28);
        const std::uint64_t stored = entry.method == METHOD_STORED ? entry.size : entry.compressed_size;
        // A stored entry's data is exactly its uncompressed size, so its two sizes must match.
        if (entry.method == METHOD_STORED && entry.compressed_size != entry.size) {
            return make_error(ErrorKind::Parse, "Stored entry " + std::to_string(index) + " has two sizes");
        }
        if (!bytes_.has(data, stored)) return make_error(ErrorKind::Parse, "Data of entry " + std::to_string(index) + " damaged");
        auto reader = std::make_unique<InflatingReader>(bytes_.slice(data, stored), entry);
        // If start() fails, the reader is freed on return.
        if (Status started = reader->start(); !started) return started.error();
        return std::unique_ptr<ZipEntryReader>(std::move(reader));
    }

private:
    Bytes bytes_;
    std::vector<Entry> entries_;
};

}  // namespace

// The central directory is parsed in full up front, so damage there fails the open. Entry data is
// checked only when an entry is read.
Result<std::unique_ptr<ZipArchive>> open_zip_archive(std::span<const char> data) {
    const Bytes bytes(data);
    Result<Directory> directory = find_directory(bytes);
    if (!directory) return directory.error();
    Result<std::vector<Entry>> entries = read_directory(bytes, *directory);
    if (!entries) return entries.error();
    return std::unique_ptr<ZipArchive>(std::make_unique<MemoryZipArchive>(data, std::move(*entries)));
}

}  // namespace brindova::platform
