#include <libsecret/secret.h>
#include <sodium.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/data_protection.h"
#include "platform/linux/posix_file_write.h"

namespace brindova::platform {
namespace {

constexpr std::string_view SCHEME = "secretbox-v1:";
constexpr const char* KEY_FILE_NAME = "data-protection.key";
constexpr const char* KEY_PURPOSE = "saved-password-sealing";
constexpr const char* KEY_LABEL = "Brindova: key for saved passwords";

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

const SecretSchema* key_schema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "app.brindova.DataProtection";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "purpose";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// Without a session bus GDBus would try to start one of its own (autolaunch),
// which leaves a daemon behind; with none there is no Secret Service either.
bool session_bus_configured() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    struct stat info {};
    const std::string socket = std::string(runtime) + "/bus";
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::string to_base64(const unsigned char* data, std::size_t size) {
    std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating zero
    return text;
}

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
    std::size_t size = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

std::optional<Key> key_from_bytes(const std::vector<unsigned char>& bytes) {
    if (bytes.size() != Key{}.size()) return std::nullopt;
    Key key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

class SecretServiceKey {
public:
    // Nothing when the service has no key or does not answer.
    static std::optional<Key> look_up() {
        if (!session_bus_configured()) return std::nullopt;
        GError* error = nullptr;
        gchar* stored = secret_password_lookup_sync(key_schema(), nullptr, &error, "purpose", KEY_PURPOSE, nullptr);
        if (error != nullptr) g_error_free(error);
        if (stored == nullptr) return std::nullopt;
        auto bytes = from_base64(stored);
        secret_password_free(stored);
        if (!bytes) return std::nullopt;
        auto key = key_from_bytes(*bytes);
        sodium_memzero(bytes->data(), bytes->size());
        return key;
    }

    static bool store(const Key& key) {
        if (!session_bus_configured()) return false;
        std::string text = to_base64(key.data(), key.size());
        GError* error = nullptr;
        const gboolean stored = secret_password_store_sync(key_schema(), SECRET_COLLECTION_DEFAULT, KEY_LABEL,
                                                           text.c_str(), nullptr, &error, "purpose", KEY_PURPOSE,
                                                           nullptr);
        sodium_memzero(text.data(), text.size());
        if (error != nullptr) g_error_free(error);
        return stored != FALSE;
    }
};

class KeyFile {
public:
    explicit KeyFile(std::filesystem::path path) : path_(std::move(path)) {}

    std::optional<Key> read_key() const {
        std::ifstream in(path_, std::ios::binary);
        if (!in) return std::nullopt;
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto key = key_from_bytes(bytes);
        sodium_memzero(bytes.data(), bytes.size());
        return key;
    }

    // Creates the file with the user's access alone; when another process was
    // first, its key is the one to use.
    Result<Key> create(const Key& key) const {
        std::error_code folder_error;
        std::filesystem::create_directories(path_.parent_path(), folder_error);
        const std::string_view bytes(reinterpret_cast<const char*>(key.data()), key.size());
        Status written = posix::write_through_temporary(path_, bytes, 0600u, posix::WhenFileExists::KeepIt);
        if (auto existing = read_key()) return *existing;
        return written.ok() ? make_error("cannot read back " + path_.string()) : Error{written.error()};
    }

private:
    std::filesystem::path path_;
};

class SodiumDataProtector final : public DataProtector {
public:
    explicit SodiumDataProtector(const std::filesystem::path& key_folder) : key_file_(key_folder / KEY_FILE_NAME) {}
    SodiumDataProtector(const SodiumDataProtector&) = delete;
    SodiumDataProtector& operator=(const SodiumDataProtector&) = delete;

    ~SodiumDataProtector() override {
        for (Key& key : keys_) sodium_memzero(key.data(), key.size());
    }

    Result<std::string> protect(std::string_view secret) override {
        if (sodium_init() < 0) return make_error("libsodium cannot be initialised");
        load_keys();
        if (keys_.empty()) {
            Result<Key> created = create_key();
            if (!created) return Error{created.error()};
            keys_.push_back(*created);
        }
        std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size());
        randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), sealed.data(),
                              keys_.front().data());
        return std::string(PROTECTED_TEXT_PREFIX) + std::string(SCHEME) + to_base64(sealed.data(), sealed.size());
    }

    Result<std::string> unprotect(std::string_view stored) override {
        if (sodium_init() < 0) return make_error("libsodium cannot be initialised");
        const std::string prefix = std::string(PROTECTED_TEXT_PREFIX) + std::string(SCHEME);
        if (stored.substr(0, prefix.size()) != prefix) return make_error("not a value of this protection scheme");
        const auto sealed = from_base64(stored.substr(prefix.size()));
        constexpr std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
        if (!sealed || sealed->size() < overhead) return make_error("damaged protected value");
        load_keys();
        std::string secret(sealed->size() - overhead, '\0');
        for (const Key& key : keys_) {
            if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
                                           sealed->data() + crypto_secretbox_NONCEBYTES,
                                           sealed->size() - crypto_secretbox_NONCEBYTES, sealed->data(),
                                           key.data()) == 0) {
                return secret;
            }
        }
        return make_error("the protected value was sealed with another key");
    }

private:
    // The Secret Service's key first; a key file from a time without the
    // service still opens what was sealed then.
    void load_keys() {
        if (keys_loaded_) return;
        keys_loaded_ = true;
        if (auto key = SecretServiceKey::look_up()) keys_.push_back(*key);
        if (auto key = key_file_.read_key()) keys_.push_back(*key);
    }

    Result<Key> create_key() const {
        Key key{};
        randombytes_buf(key.data(), key.size());
        if (SecretServiceKey::store(key)) return key;
        Result<Key> stored = key_file_.create(key);
        sodium_memzero(key.data(), key.size());
        return stored;
    }

    KeyFile key_file_;
    bool keys_loaded_ = false;
    std::vector<Key> keys_;
};

}  // namespace

std::unique_ptr<DataProtector> create_user_data_protector(const std::filesystem::path& key_folder) {
    return std::make_unique<SodiumDataProtector>(key_folder);
}

}  // namespace brindova::platform
