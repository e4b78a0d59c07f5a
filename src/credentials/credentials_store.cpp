/*
 * Reads and writes credentials.json. parse_credentials reads the entries strictly, opens protected
 * passwords, normalises origins and drops entries left empty. serialize_credentials runs the other
 * way, protecting plain passwords and writing sealed ones back as they came. normalize_origin
 * reduces an origin to its lower-case scheme and host, and credentials_for_slot picks one slot's
 * usable entries from the loaded list.
 */
#include <utility>

#include "common/json_record_reader.h"
#include "common/json_writer.h"
#include "common/text.h"
#include "common/text_file.h"
#include "config/app_dirs.h"
#include "credentials/credentials_file.h"
#include "credentials/saved_credential.h"

namespace brindova {
namespace {

json::Record<SavedCredential> saved_credential_record() {
    // The password member holds the stored form, protected or plain, and is opened only later in
    // parse_credentials.
    return json::Record<SavedCredential>("SavedCredential")
        .member("slot_id", &SavedCredential::slot_id, json::Presence::Required)
        .member("origin", &SavedCredential::origin, json::Presence::Required)
        .member("username", &SavedCredential::username, json::Presence::Required)
        .member("password", &SavedCredential::password, json::Presence::Required);
}

json::Record<CredentialsStore> credentials_store_record() {
    return json::Record<CredentialsStore>("CredentialsStore")
        .member("entries", &CredentialsStore::entries, saved_credential_record());
}

// A protected password that cannot be opened stays sealed in the entry.
void open_password(SavedCredential& entry, platform::DataProtector& protector) {
    // Only text that carries the protected prefix is opened; anything else is a plain password
    // from an older file and stays as it is.
    if (!entry.password.starts_with(platform::PROTECTED_TEXT_PREFIX)) return;
    Result<std::string> opened = protector.unprotect(entry.password);
    if (opened.ok()) {
        entry.password = std::move(opened).value();
    } else {
        // The stored form moves to sealed_password and password becomes empty, which is how the
        // rest of the code tells a sealed entry apart.
        entry.sealed_password = std::exchange(entry.password, std::string());
    }
}

std::string normalize_origin_once(std::string_view text) {
    std::string_view trimmed = text;
    // White space before a trailing slash, or a slash before trailing white space,
    // goes as well: "https://host /" ends up as "https://host".
    for (std::size_t before = trimmed.size() + 1; trimmed.size() != before;) {
        before = trimmed.size();
        trimmed = text::trim_white_space(trimmed);
        while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
    }
    const std::string lowered = text::ascii_lower(trimmed);
    const auto separator = lowered.find("://");
    // Without "://", the lowered text is the origin as it stands, path included.
    if (separator == std::string::npos) return lowered;
    const auto host_start = separator + 3;
    const auto host_end = lowered.find('/', host_start);
    return lowered.substr(0, host_end);
}

}  // namespace

std::filesystem::path credentials_path() { return app_dirs().data_dir / "credentials.json"; }

// Applied until nothing changes, so that the stored form of an origin reads
// back as itself: cutting at the path can leave white space or a bare "://"
// that one more pass would remove.
std::string normalize_origin(std::string_view text) {
    // Each pass keeps the text's length or shortens it, and the text is already lower-case here,
    // so a pass that keeps the length changes nothing and the loop ends.
    std::string normalized = normalize_origin_once(text);
    for (;;) {
        std::string again = normalize_origin_once(normalized);
        if (again == normalized) return normalized;
        normalized = std::move(again);
    }
}

std::vector<SavedCredential> credentials_for_slot(const std::vector<SavedCredential>& entries,
                                                  std::uint64_t slot_id) {
    std::vector<SavedCredential> selected;
    for (const SavedCredential& entry : entries) {
        // Sealed entries have an empty password, so they are left out, along with any other entry
        // whose password is empty.
        if (entry.slot_id == slot_id && !entry.password.empty()) selected.push_back(entry);
    }
    return selected;
}

Result<std::vector<SavedCredential>> read_credentials(std::string_view text) {
    Result<CredentialsStore> store = json::read_record(text, credentials_store_record());
    // The error is passed on unchanged; only the entries list leaves the wrapper record.
    if (!store) return Error{store.error()};
    return std::move(store->entries);
}

std::vector<SavedCredential> parse_credentials(std::string_view text, platform::DataProtector& protector) {
    Result<std::vector<SavedCredential>> read = read_credentials(text);
    if (!read) return {};
    std::vector<SavedCredential> loaded;
    for (SavedCredential& entry : *read) {
        open_password(entry, protector);
        entry.origin = normalize_origin(entry.origin);
        // Checked after normalising, so an origin made only of white space and slashes, such as "
        // / ", is dropped.
        if (entry.origin.empty() || (entry.password.empty() && entry.sealed_password.empty())) continue;
        loaded.push_back(std::move(entry));
    }
    return loaded;
}

Result<std::string> serialize_credentials(const std::vector<SavedCredential>& entries,
                                          platform::DataProtector& protector) {
    json::Writer out(json::Layout::Pretty);
    out.begin_object();
    out.key("entries");
    out.begin_array();
    for (const SavedCredential& entry : entries) {
        // A sealed entry is written back in its stored form, since it cannot be protected again
        // without opening it; every other password is protected afresh on each save.
        Result<std::string> password = entry.password.empty() && !entry.sealed_password.empty()
                                           ? Result<std::string>(entry.sealed_password)
                                           : protector.protect(entry.password);
        // The first failure abandons the whole text, so a file with fewer entries is never written
        // in its place.
        if (!password) return make_error("cannot protect a password: " + password.error().message);
        out.begin_object();
        out.unsigned_member("slot_id", entry.slot_id);
        out.string_member("origin", entry.origin);
        out.string_member("username", entry.username);
        out.string_member("password", *password);
        out.end_object();
    }
    out.end_array();
    out.end_object();
    return out.take();
}

Status save_credentials_to(const std::vector<SavedCredential>& entries, const std::filesystem::path& path,
                           platform::DataProtector& protector) {
    Result<std::string> text = serialize_credentials(entries, protector);
    if (!text) return Error{text.error()};
    // Owner-only access: the file and, through write_whole_file, its folder are made for the user
    // alone.
    return write_whole_file(path, *text, platform::FileAccess::OwnerOnly);
}

}  // namespace brindova
