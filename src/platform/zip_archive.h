#pragma once

// Read-only ZIP archives held in memory.

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "common/result.h"

namespace brindova::platform {

// One entry opened for reading; the data arrives unpacked and checked.
class ZipEntryReader {
public:
    virtual ~ZipEntryReader() = default;

    // Returns how many bytes were read into `buffer`; 0 at the entry's end.
    // Fails when inflating or the checksum fails.
    virtual Result<std::size_t> read(std::span<char> buffer) = 0;
};

class ZipArchive {
public:
    virtual ~ZipArchive() = default;

    // Entries in the order of the central directory.
    virtual std::size_t entry_count() const = 0;
    // The entry's name as UTF-8, as the archive writes it.
    virtual Result<std::string> entry_name(std::size_t index) const = 0;
    // Fails for an encrypted entry, an unsupported compression method or a
    // damaged entry.
    virtual Result<std::unique_ptr<ZipEntryReader>> open_entry(std::size_t index) = 0;
};

// Opens the archive found in `data`, which must outlive the archive. Fails
// when the data is no readable ZIP archive.
Result<std::unique_ptr<ZipArchive>> open_zip_archive(std::span<const char> data);

}  // namespace brindova::platform
