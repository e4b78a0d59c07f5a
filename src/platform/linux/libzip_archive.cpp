// ZIP reader on libzip, over a buffer that the caller keeps alive.

#include <zip.h>

#include <memory>
#include <string>

#include "platform/zip_archive.h"

namespace brindova::platform {
namespace {

std::string describe(zip_error_t* error) { return zip_error_strerror(error); }

class LibzipEntry final : public ZipEntryReader {
public:
    explicit LibzipEntry(zip_file_t* file) : file_(file) {}
    ~LibzipEntry() override { zip_fclose(file_); }
    LibzipEntry(const LibzipEntry&) = delete;
    LibzipEntry& operator=(const LibzipEntry&) = delete;

    Result<std::size_t> read(std::span<char> buffer) override {
        const zip_int64_t count = zip_fread(file_, buffer.data(), buffer.size());
        if (count < 0) return make_error(zip_file_strerror(file_));
        return static_cast<std::size_t>(count);
    }

private:
    zip_file_t* file_;
};

class LibzipArchive final : public ZipArchive {
public:
    explicit LibzipArchive(zip_t* archive) : archive_(archive) {}
    ~LibzipArchive() override { zip_discard(archive_); }
    LibzipArchive(const LibzipArchive&) = delete;
    LibzipArchive& operator=(const LibzipArchive&) = delete;

    std::size_t entry_count() const override {
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        return count < 0 ? 0 : static_cast<std::size_t>(count);
    }

    Result<std::string> entry_name(std::size_t index) const override {
        const char* name = zip_get_name(archive_, index, ZIP_FL_ENC_GUESS);
        if (name == nullptr) return make_error(zip_strerror(archive_));
        return std::string(name);
    }

    Result<std::unique_ptr<ZipEntryReader>> open_entry(std::size_t index) override {
        zip_file_t* file = zip_fopen_index(archive_, index, 0);
        if (file == nullptr) return make_error(zip_strerror(archive_));
        return std::unique_ptr<ZipEntryReader>(std::make_unique<LibzipEntry>(file));
    }

private:
    zip_t* archive_;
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
        return make_error(text);
    }
    zip_source_t* source = zip_source_buffer_create(data.data(), data.size(), 0, &error);
    if (source == nullptr) {
        std::string text = describe(&error);
        zip_error_fini(&error);
        return make_error(text);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        zip_source_free(source);
        std::string text = describe(&error);
        zip_error_fini(&error);
        return make_error(text);
    }
    zip_error_fini(&error);
    return std::unique_ptr<ZipArchive>(std::make_unique<LibzipArchive>(archive));
}

}  // namespace brindova::platform
