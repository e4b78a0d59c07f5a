#include "zip_builder.h"

#include <zip.h>

#include <stdexcept>

namespace brindova::updater::testing {

std::string build_zip(const std::vector<ZipEntryPlan>& entries) {
    // libzip writes nothing for an archive without entries: only the end of
    // central directory record remains.
    if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (target == nullptr) throw std::runtime_error("zip_source_buffer_create");
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("zip_open_from_source");
    for (const ZipEntryPlan& entry : entries) {
        zip_int64_t index = -1;
        if (entry.name.ends_with('/')) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* data = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        }
        if (index < 0) throw std::runtime_error(zip_strerror(archive));
        const auto at = static_cast<zip_uint64_t>(index);
        if (entry.stored) zip_set_file_compression(archive, at, ZIP_CM_STORE, 0);
        if (entry.encrypted &&
            zip_file_set_encryption(archive, at, ZIP_EM_AES_256, "secret") != 0) {
            throw std::runtime_error(zip_strerror(archive));
        }
    }
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close");

    std::string bytes;
    if (zip_source_open(target) != 0) throw std::runtime_error("zip_source_open");
    char buffer[4096];
    zip_int64_t count = 0;
    while ((count = zip_source_read(target, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    zip_source_close(target);
    zip_source_free(target);
    return bytes;
}

}  // namespace brindova::updater::testing
