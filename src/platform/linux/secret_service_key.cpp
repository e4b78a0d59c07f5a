/*
 * Fetches the program's sealing keys from the desktop keyring through libsecret, and can store a
 * new one. take_service_keys checks that a session bus exists, connects, and searches for items
 * with the matching purpose attribute. Locked items are passed to an unlock request, which may
 * prompt, and the search is repeated to see the result. Each unlocked item's base64 secret is
 * decoded into a Key. A new key is stored only after a successful search that found nothing, and
 * the connection is dropped before returning.
 */
#include "platform/linux/secret_service_key.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace brindova::platform::protection {
namespace {

constexpr const char* KEY_PURPOSE = "saved-password-sealing";
constexpr const char* KEY_LABEL = "Brindova: key for saved passwords";

// Built once on the first call and kept for the process; searching and creating both use this
// schema, so created items are found by later searches.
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
    // A non-empty bus address counts as a bus without any further check.
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Otherwise a bus counts only when $XDG_RUNTIME_DIR/bus exists and is a socket; an unset or
    // empty variable means no bus.
    if (runtime == nullptr || *runtime == '\0') return false;
    struct stat info {};
    const std::string socket = std::string(runtime) + "/bus";
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// These deleters let unique_ptr release GLib and libsecret objects on every return path; the list
// deleter also drops each element's reference.
struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

struct GListRelease {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ObjectList = std::unique_ptr<GList, GListRelease>;

struct HashTableRelease {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};

// Frees any error and resets the pointer, so one GError* can be reused for the next call.
void forget(GError*& error) {
    if (error != nullptr) g_error_free(error);
    error = nullptr;
}

// Empty when the secret cannot be loaded, is missing or is not base64, or when key_from_bytes
// returns no key for the bytes.
std::optional<Key> key_of(SecretItem* item) {
    GError* error = nullptr;
    if (!secret_item_load_secret_sync(item, nullptr, &error)) {
        forget(error);
        return std::nullopt;
    }
    SecretValue* value = secret_item_get_secret(item);
    if (value == nullptr) return std::nullopt;
    gsize length = 0;
    const gchar* text = secret_value_get(value, &length);
    // Decoded before the value is unreffed, because text points into it.
    auto bytes = from_base64(std::string_view(text, length));
    secret_value_unref(value);
    if (!bytes) return std::nullopt;
    return key_from_bytes(*bytes);
}

std::optional<Key> store_in_open_default_keyring(SecretService* service, GHashTable* attributes) {
    GError* error = nullptr;
    GObjectPtr<SecretCollection> collection(
        secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    forget(error);
    // Nothing is created in a missing or locked default keyring, which keeps this path from
    // prompting.
    if (!collection || secret_collection_get_locked(collection.get())) return std::nullopt;
    Key key{};
    randombytes_buf(key.data(), key.size());
    std::string text = to_base64(key.data(), key.size());
    SecretValue* value = secret_value_new(text.c_str(), static_cast<gssize>(text.size()), "text/plain");
    // The base64 text of the key is wiped once secret_value_new has been given it.
    sodium_memzero(text.data(), text.size());
    GObjectPtr<SecretItem> item(secret_item_create_sync(collection.get(), key_schema(), attributes, KEY_LABEL, value,
                                                        SECRET_ITEM_CREATE_NONE, nullptr, &error));
    secret_value_unref(value);
    forget(error);
    if (!item) {
        // On failure the generated key is wiped and not returned, so no key that was not stored is
        // used.
        sodium_memzero(key.data(), key.size());
        return std::nullopt;
    }
    return key;
}

ObjectList search(SecretService* service, GHashTable* attributes, bool& failed) {
    GError* error = nullptr;
    // A null list means either no items or a failed search; failed tells the two apart.
    ObjectList items(secret_service_search_sync(service, key_schema(), attributes, SECRET_SEARCH_ALL, nullptr, &error));
    failed = error != nullptr;
    forget(error);
    return items;
}

// Asks the service to unlock; the answer is read by searching again.
void unlock(SecretService* service, GList* items) {
    // The locked list borrows the items' references, so g_list_free frees only its own nodes and
    // leaves the objects to items.
    GList* locked = nullptr;
    for (GList* node = items; node != nullptr; node = node->next) {
        if (secret_item_get_locked(SECRET_ITEM(node->data))) locked = g_list_append(locked, node->data);
    }
    if (locked == nullptr) return;
    GError* error = nullptr;
    secret_service_unlock_sync(service, locked, nullptr, nullptr, &error);
    forget(error);
    g_list_free(locked);
}

}  // namespace

ServiceKeys take_service_keys(bool want_new_key) {
    ServiceKeys result;
    if (!session_bus_configured()) return result;
    GError* error = nullptr;
    GObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    forget(error);
    if (!service) return result;

    std::unique_ptr<GHashTable, HashTableRelease> attributes(
        secret_attributes_build(key_schema(), "purpose", KEY_PURPOSE, nullptr));
    bool search_failed = false;
    ObjectList items = search(service.get(), attributes.get(), search_failed);
    if (items) {
        unlock(service.get(), items.get());
        // Searching again yields items whose locked state reflects the unlock; search_failed now
        // describes this second search.
        items = search(service.get(), attributes.get(), search_failed);
    }
    bool closed_key = false;
    for (GList* node = items.get(); node != nullptr; node = node->next) {
        auto* item = SECRET_ITEM(node->data);
        if (secret_item_get_locked(item)) {
            closed_key = true;
        } else if (auto key = key_of(item)) {
            result.keys.push_back(*key);
        }
    }
    // The note appears only when no key at all could be opened; a single open key is enough, and
    // locked ones are then ignored.
    if (closed_key && result.keys.empty()) {
        result.note =
            "O chaveiro do sistema continua trancado: as senhas salvas com a chave dele ficam guardadas como "
            "estão até o programa abrir com ele destrancado.";
    } else if (!items && !search_failed && want_new_key) {
        if (auto key = store_in_open_default_keyring(service.get(), attributes.get())) result.keys.push_back(*key);
    }
    // The connection is not kept: nothing after start-up talks to the service.
    service.reset();
    // Drops libsecret's shared service connection after the local reference has been released.
    secret_service_disconnect();
    return result;
}

}  // namespace brindova::platform::protection
