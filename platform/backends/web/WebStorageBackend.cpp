/*
 * Keeps one text value under a single localStorage key and reports each failure as a status or
 * message. The JavaScript helpers touch the store and hand back plain codes and C strings, which
 * the class methods turn into a StorageRead or a bool with an error text. Reading takes two calls,
 * first the length and then the copy, so that the buffer can be sized in between.
 */
#include "platform/backends/web/WebStorageBackend.h"

#include <emscripten/emscripten.h>

// Every access is guarded: localStorage itself throws where the page may not use it.
// clang-format off
EM_JS(int, zorvi_storage_length, (const char* key), {
    try {
        var v = window.localStorage.getItem(UTF8ToString(key));
        // An empty item gives 0, so only an absent one gives -1. The count is in UTF-8 bytes, not
        // JavaScript characters: "é" counts 2.
        return v === null ? -1 : lengthBytesUTF8(v);
    } catch (e) {
        return -2;
    }
});

EM_JS(void, zorvi_storage_copy, (const char* key, char* out, int size), {
    var v = window.localStorage.getItem(UTF8ToString(key)) || "";
    stringToUTF8(v, out, size);
});

EM_JS(int, zorvi_storage_write, (const char* key, const char* bytes, int length, char* why, int whySize), {
    try {
        // The length is passed because a string_view need not end in a zero. UTF8ToString also
        // stops at the first zero byte, so the value must be UTF-8 text without one.
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(bytes, length));
        return 1;
    } catch (e) {
        stringToUTF8(String(e && e.name ? e.name + ": " + e.message : e), why, whySize);
        return 0;
    }
});

EM_JS(int, zorvi_storage_set_aside, (const char* key, char* movedTo, int movedSize, char* why, int whySize), {
    try {
        var k = UTF8ToString(key);
        var s = window.localStorage;
        var v = s.getItem(k);
        if (v === null) {
            stringToUTF8("nothing is stored", why, whySize);
            return 0;
        }
        // Takes the first free suffix, so earlier copies are kept: with .corrupt-1 and .corrupt-2
        // present, the value goes to .corrupt-3.
        for (var n = 1; n < 1000000; n++) {
            var name = k + ".corrupt-" + n;
            if (s.getItem(name) === null) {
                // The copy is stored before the original is removed; if setItem throws, the
                // original is still under its key. Both must fit in the quota for a moment.
                s.setItem(name, v);
                s.removeItem(k);
                stringToUTF8(name, movedTo, movedSize);
                return 1;
            }
        }
        stringToUTF8("every corrupt-N name is taken", why, whySize);
        return 0;
    } catch (e) {
        // The browser's own text is long, and this one goes on the on-screen log.
        var full = e && e.name === "QuotaExceededError";
        stringToUTF8(full ? "the storage quota is full" : String(e && e.name ? e.name + ": " + e.message : e), why, whySize);
        return 0;
    }
});
// clang-format on

namespace zorvi {

namespace {
constexpr int kMessageBytes = 512;
}

WebStorageBackend::WebStorageBackend(std::string key) : key_(std::move(key)) {}

StorageRead WebStorageBackend::ReadAll(std::size_t maxBytes) {
    StorageRead read;
    const int length = zorvi_storage_length(key_.c_str());
    if (length == -1) {
        read.status = StorageRead::Status::Missing;
        return read;
    }
    if (length < 0) {
        read.status = StorageRead::Status::Failed;
        read.error = "the page may not use localStorage";
        return read;
    }
    // Checked before anything is allocated or copied; a value of exactly maxBytes still passes.
    if (std::size_t(length) > maxBytes) {
        read.status = StorageRead::Status::Unreadable;
        read.error = "larger than " + std::to_string(maxBytes) + " bytes";
        return read;
    }
    // stringToUTF8 also writes a closing zero: a 5-byte value needs 6 bytes here, and the resize
    // below drops the extra one.
    std::string bytes(std::size_t(length) + 1, '\0');
    zorvi_storage_copy(key_.c_str(), bytes.data(), length + 1);
    bytes.resize(std::size_t(length));
    read.status = StorageRead::Status::Ok;
    read.bytes = std::move(bytes);
    return read;
}

bool WebStorageBackend::WriteAll(std::string_view bytes, std::string* error) {
    char why[kMessageBytes] = {};
    if (zorvi_storage_write(key_.c_str(), bytes.data(), int(bytes.size()), why, kMessageBytes))
        return true;
    if (error) *error = why;
    return false;
}

bool WebStorageBackend::SetAside(std::string* movedTo, std::string* error) {
    char moved[kMessageBytes] = {}, why[kMessageBytes] = {};
    if (zorvi_storage_set_aside(key_.c_str(), moved, kMessageBytes, why, kMessageBytes)) {
        if (movedTo) *movedTo = "localStorage[" + std::string(moved) + "]";
        return true;
    }
    if (error) *error = why;
    return false;
}

std::string WebStorageBackend::Describe() const {
    return "localStorage[" + key_ + "]";
}

}  // namespace zorvi
