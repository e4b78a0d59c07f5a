// ZIP reader on libzip, over a buffer that the caller keeps alive.

#include <zip.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/zip_archive.h"

namespace brindova::platform {
namespace {

std::string describe(zip_error_t* error) { return zip_error_strerror(error); }

// [SECTION] Local headers
//
// On the way to an entry's data libzip reads only the two length fields of
// its local header and never checks the header itself, so a damaged header
// would pass unnoticed, and in an entry that is never read not even its
// checksum would tell. The central directory is walked here once to find
// every local header, so that opening an entry can check that one stands
// there.

constexpr std::uint32_t LOCAL_HEADER = 0x04034b50;
constexpr std::uint32_t CENTRAL_HEADER = 0x02014b50;
constexpr std::uint32_t END_OF_DIRECTORY = 0x06054b50;
constexpr std::uint32_t ZIP64_END_OF_DIRECTORY = 0x06064b50;
constexpr std::uint32_t ZIP64_LOCATOR = 0x07064b50;
constexpr std::uint64_t END_OF_DIRECTORY_SIZE = 22;
constexpr std::uint64_t LOCAL_HEADER_SIZE = 30;
constexpr std::uint64_t CENTRAL_HEADER_SIZE = 46;
constexpr std::uint64_t MAX_COMMENT = 0xFFFF;
constexpr std::uint32_t ALL_ONES_32 = 0xFFFFFFFF;

bool fits(std::span<const char> data, std::uint64_t at, std::uint64_t length) {
    return at <= data.size() && length <= data.size() - at;
}

// A little-endian field of `width` bytes; the caller has checked that it fits.
std::uint64_t field(std::span<const char> data, std::uint64_t at, unsigned width) {
    std::uint64_t value = 0;
    for (unsigned i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

// The ZIP64 extra field holds values only for the header fields left at all
// ones: size, compressed size, then local header offset.
std::uint64_t zip64_local_offset(std::span<const char> bytes, std::uint64_t extra, std::uint64_t extra_length,
                                 std::uint64_t central) {
    const unsigned skipped = (field(bytes, central + 24, 4) == ALL_ONES_32 ? 1u : 0u) +
                             (field(bytes, central + 20, 4) == ALL_ONES_32 ? 1u : 0u);
    const std::uint64_t stop = extra + extra_length;
    for (std::uint64_t at = extra; at + 4 <= stop;) {
        const std::uint64_t field_end = at + 4 + field(bytes, at + 2, 2);
        if (field(bytes, at, 2) == 0x0001) {
            const std::uint64_t value = at + 4 + 8u * skipped;
            return value + 8 <= field_end && field_end <= stop ? field(bytes, value, 8) : ALL_ONES_32;
        }
        at = field_end;
    }
    return ALL_ONES_32;
}

// Where the central directory's entries say their local headers are, in
// directory order; nothing when the directory cannot be walked.
std::optional<std::vector<std::uint64_t>> local_header_offsets(std::span<const char> bytes) {
    if (!fits(bytes, 0, END_OF_DIRECTORY_SIZE)) return std::nullopt;
    const std::uint64_t last = bytes.size() - END_OF_DIRECTORY_SIZE;
    const std::uint64_t first = last > MAX_COMMENT ? last - MAX_COMMENT : 0;
    std::uint64_t end = last;
    while (field(bytes, end, 4) != END_OF_DIRECTORY) {
        if (end == first) return std::nullopt;
        --end;
    }
    std::uint64_t count = field(bytes, end + 10, 2);
    std::uint64_t at = field(bytes, end + 16, 4);
    if (count == 0xFFFF || at == ALL_ONES_32 || field(bytes, end + 12, 4) == ALL_ONES_32) {
        if (end < 20 || field(bytes, end - 20, 4) != ZIP64_LOCATOR) return std::nullopt;
        const std::uint64_t record = field(bytes, end - 20 + 8, 8);
        if (!fits(bytes, record, 56) || field(bytes, record, 4) != ZIP64_END_OF_DIRECTORY) return std::nullopt;
        count = field(bytes, record + 32, 8);
        at = field(bytes, record + 48, 8);
    }
    std::vector<std::uint64_t> offsets;
    for (std::uint64_t index = 0; index < count; ++index) {
        if (!fits(bytes, at, CENTRAL_HEADER_SIZE) || field(bytes, at, 4) != CENTRAL_HEADER) return std::nullopt;
        const std::uint64_t name_length = field(bytes, at + 28, 2);
        const std::uint64_t extra_length = field(bytes, at + 30, 2);
        const std::uint64_t variable = name_length + extra_length + field(bytes, at + 32, 2);
        if (!fits(bytes, at + CENTRAL_HEADER_SIZE, variable)) return std::nullopt;
        std::uint64_t offset = field(bytes, at + 42, 4);
        if (offset == ALL_ONES_32) {
            offset = zip64_local_offset(bytes, at + CENTRAL_HEADER_SIZE + name_length, extra_length, at);
        }
        offsets.push_back(offset);
        at += CENTRAL_HEADER_SIZE + variable;
    }
    return offsets;
}

bool local_header_intact(std::span<const char> bytes, std::uint64_t offset) {
    return fits(bytes, offset, LOCAL_HEADER_SIZE) && field(bytes, offset, 4) == LOCAL_HEADER &&
           fits(bytes, offset + LOCAL_HEADER_SIZE, field(bytes, offset + 26, 2) + field(bytes, offset + 28, 2));
}

// [SECTION] Archive and entries

class LibzipEntry final : public ZipEntryReader {
public:
    explicit LibzipEntry(zip_file_t* file) : file_(file) {}
    ~LibzipEntry() override { zip_fclose(file_); }
    LibzipEntry(const LibzipEntry&) = delete;
    LibzipEntry& operator=(const LibzipEntry&) = delete;

    Result<std::size_t> read(std::span<char> buffer) override {
        const zip_int64_t count = zip_fread(file_, buffer.data(), buffer.size());
        if (count < 0) return make_error(ErrorKind::Parse, zip_file_strerror(file_));
        return static_cast<std::size_t>(count);
    }

private:
    zip_file_t* file_;
};

class LibzipArchive final : public ZipArchive {
public:
    LibzipArchive(zip_t* archive, std::span<const char> data) : archive_(archive), data_(data) {
        // A directory that libzip reads differently is left to libzip alone.
        auto offsets = local_header_offsets(data);
        if (offsets && offsets->size() == entry_count()) local_headers_ = std::move(*offsets);
    }
    ~LibzipArchive() override { zip_discard(archive_); }
    LibzipArchive(const LibzipArchive&) = delete;
    LibzipArchive& operator=(const LibzipArchive&) = delete;

    std::size_t entry_count() const override {
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        return count < 0 ? 0 : static_cast<std::size_t>(count);
    }

    Result<std::string> entry_name(std::size_t index) const override {
        const char* name = zip_get_name(archive_, index, ZIP_FL_ENC_GUESS);
        if (name == nullptr) return make_error(ErrorKind::Parse, zip_strerror(archive_));
        return std::string(name);
    }

    Result<std::unique_ptr<ZipEntryReader>> open_entry(std::size_t index) override {
        zip_file_t* file = zip_fopen_index(archive_, index, 0);
        if (file == nullptr) return make_error(ErrorKind::Parse, zip_strerror(archive_));
        if (index < local_headers_.size() && !local_header_intact(data_, local_headers_[index])) {
            zip_fclose(file);
            return make_error(ErrorKind::Parse, "Local header of entry " + std::to_string(index) + " damaged");
        }
        return std::unique_ptr<ZipEntryReader>(std::make_unique<LibzipEntry>(file));
    }

private:
    zip_t* archive_;
    std::span<const char> data_;
    std::vector<std::uint64_t> local_headers_;
};

}  // namespace

Result<std::unique_ptr<ZipArchive>> open_zip_archive(std::span<const char> data) {
    zip_error_t error;
    zip_error_init(&error);
    // libzip takes empty data for a new, empty archive; here it is no archive
    // at all, since there is no end of a central directory to find.
    if (data.empty()) {
        zip_error_set(&error, ZIP_ER_NOZIP, 0);
        std::string text = describe(&error);
        zip_error_fini(&error);
        return make_error(ErrorKind::Parse, text);
    }
    zip_source_t* source = zip_source_buffer_create(data.data(), data.size(), 0, &error);
    if (source == nullptr) {
        std::string text = describe(&error);
        zip_error_fini(&error);
        return make_error(ErrorKind::Parse, text);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_source_free(source);
        std::string text = describe(&error);
        zip_error_fini(&error);
        return make_error(ErrorKind::Parse, text);
    }
    zip_error_fini(&error);
    return std::unique_ptr<ZipArchive>(std::make_unique<LibzipArchive>(archive, data));
}

}  // namespace brindova::platform
