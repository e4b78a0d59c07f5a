/*
 * Seals and opens saved secrets with libsodium's secretbox, using keys gathered once at
 * construction: keys from the Secret Service first, then the key file's key. protect seals with
 * the first key in that list, and creates and stores a key file key when the list is empty.
 * unprotect tries each key in order. A sealed value is the shared protected-text prefix, then the
 * scheme tag, then base64 of the nonce, MAC and ciphertext.
 */
#include <sodium.h>

#include <string>
#include <vector>

#include "platform/data_protection.h"
#include "platform/linux/key_file.h"
#include "platform/linux/protection_key.h"
#include "platform/linux/secret_service_key.h"

namespace brindova::platform {
namespace {

using protection::Key;

// Placed after PROTECTED_TEXT_PREFIX in every sealed value; unprotect rejects any text that does
// not start with both.
constexpr std::string_view SCHEME = "secretbox-v1:";
constexpr const char* KEY_FILE_NAME = "data-protection.key";

// The keys are all taken when the object is made; sealing and opening then
// never wait on another process (a keyring prompt, a hung service), so that
// saving a login from the interface's thread cannot freeze the window.
class SodiumDataProtector final : public DataProtector {
public:
    // When sodium_init fails, no keys are read and sodium_ready_ stays false, so protect and
    // unprotect both return an error.
    explicit SodiumDataProtector(const std::filesystem::path& key_folder) : key_file_(key_folder / KEY_FILE_NAME) {
        if (sodium_init() < 0) {
            notes_.push_back("libsodium cannot be initialised");
            return;
        }
        protection::KeyFileRead file = protection::read_key_file(key_file_);
        // The Secret Service's key first; a key file from a time without the
        // service, or from a run where the keyring stayed locked, still opens
        // what was sealed then.
        protection::ServiceKeys service = protection::take_service_keys(!file.key);
        // Service keys come first, so protect seals with a service key whenever one was opened.
        // The file key is appended last and still opens older values. A file key also means
        // take_service_keys was not asked to store a new key.
        keys_ = std::move(service.keys);
        if (service.note) notes_.push_back(*service.note);
        if (file.note) notes_.push_back(*file.note);
        if (file.key) keys_.push_back(*file.key);
        sodium_ready_ = true;
    }
    SodiumDataProtector(const SodiumDataProtector&) = delete;
    SodiumDataProtector& operator=(const SodiumDataProtector&) = delete;

    ~SodiumDataProtector() override {
        for (Key& key : keys_) sodium_memzero(key.data(), key.size());
    }

    Result<std::string> protect(std::string_view secret) override {
        if (!sodium_ready_) return make_error("libsodium cannot be initialised");
        // On the first seal with no key at all, a random key is written to the key file and kept
        // in keys_ for later calls. If writing fails, nothing is sealed and the error is returned.
        if (keys_.empty()) {
            Key key{};
            randombytes_buf(key.data(), key.size());
            Result<Key> created = protection::create_key_file(key_file_, key);
            // The local buffer is wiped whether or not the file was written; keys_ takes the key
            // that create_key_file returned.
            sodium_memzero(key.data(), key.size());
            if (!created) return Error{created.error()};
            keys_.push_back(*created);
        }
        // The nonce comes first, then MAC plus ciphertext. For example, a 10-byte secret gives 24
        // + 16 + 10 = 50 bytes before base64.
        std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size());
        randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), sealed.data(),
                              keys_.front().data());
        return std::string(PROTECTED_TEXT_PREFIX) + std::string(SCHEME) +
               protection::to_base64(sealed.data(), sealed.size());
    }

    Result<std::string> unprotect(std::string_view stored) override {
        if (!sodium_ready_) return make_error("libsodium cannot be initialised");
        const std::string prefix = std::string(PROTECTED_TEXT_PREFIX) + std::string(SCHEME);
        if (stored.substr(0, prefix.size()) != prefix) return make_error("not a value of this protection scheme");
        const auto sealed = protection::from_base64(stored.substr(prefix.size()));
        constexpr std::size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
        // A value shorter than the nonce plus the MAC cannot hold even an empty secret; a value of
        // exactly that length opens to an empty string.
        if (!sealed || sealed->size() < overhead) return make_error("damaged protected value");
        std::string secret(sealed->size() - overhead, '\0');
        // Keys are tried in keys_ order and a wrong key fails the MAC check, so the first key that
        // authenticates wins. If keys_ is empty, the error below is returned.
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

    std::vector<std::string> key_notes() const override { return notes_; }

private:
    std::filesystem::path key_file_;
    std::vector<Key> keys_;
    std::vector<std::string> notes_;
    bool sodium_ready_ = false;
};

}  // namespace

std::unique_ptr<DataProtector> create_user_data_protector(const std::filesystem::path& key_folder) {
    return std::make_unique<SodiumDataProtector>(key_folder);
}

}  // namespace brindova::platform
