/*
 * Keeps replays as base64url text in the page's localStorage, one entry per name under a shared
 * prefix. Each method makes one zorvi_replays_fetch call and lets Failed look at the result first;
 * List and Read then collect the text through Fetched. That text sits in a single slot which
 * copying empties, so it must be taken once, before the next fetch.
 */
#include "platform/backends/web/WebReplayStorage.h"

#include <emscripten/emscripten.h>

#include <algorithm>

#include "platform/replay/ReplayLink.h"

// Every access is guarded: localStorage itself throws where the page may not use it. Texts come
// back in two calls: the first leaves them in Module.zorviReplayText and says their length (or
// -1 for none, -2 for a failure), the second copies them out.
// clang-format off
EM_JS(int, zorvi_replays_fetch, (int op, const char* name, const char* text), {
    var put = function(v) { Module.zorviReplayText = v; return lengthBytesUTF8(v); };
    try {
        var s = window.localStorage, prefix = "zorvi.replays/";
        var key = prefix + UTF8ToString(name);
        if (op === 0) {
            var names = [];
            for (var i = 0; i < s.length; ++i) {
                var k = s.key(i);
                // Skips entries that other code on the page stored; "zorvi.replays/a" is listed as
                // "a".
                if (k && k.indexOf(prefix) === 0) names.push(k.substring(prefix.length));
            }
            return put(names.join("\n"));
        }
        if (op === 1) { var v = s.getItem(key); return v === null ? -1 : put(v); }
        if (op === 2) {
            // setItem would overwrite, so an existing name is refused first.
            if (s.getItem(key) !== null) return -1;
            s.setItem(key, UTF8ToString(text));
            return 0;
        }
        // Reached by every op other than 0, 1 and 2, so a new op needs its own branch above or it
        // would delete the entry.
        s.removeItem(key);
        return 0;
    } catch (e) {
        put(e && e.name === "QuotaExceededError" ? "the storage quota is full"
                                                  : String(e && e.name ? e.name + ": " + e.message : e));
        return -2;
    }
});
EM_JS(void, zorvi_replays_copy, (char* out, int size), {
    stringToUTF8(Module.zorviReplayText || "", out, size);
    Module.zorviReplayText = "";
});
// clang-format on

namespace zorvi {

namespace {
// The script compares these values as plain numbers, so both sides must change together.
enum Op { kList = 0, kRead = 1, kCreate = 2, kRemove = 3 };

// The text the last call left; an error's text when it failed.
std::string Fetched(int length) {
    // The extra byte is for the terminating zero that stringToUTF8 writes; the resize drops it.
    // `length` must not be negative.
    std::string text(std::size_t(length) + 1, '\0');
    zorvi_replays_copy(text.data(), length + 1);
    text.resize(std::size_t(length));
    return text;
}

bool Failed(int result, std::string* error) {
    if (result != -2) return false;
    // The failure's text was left as the last text.
    char why[512] = {};
    // Copied even when `error` is null, which empties the slot; longer messages are cut to fit.
    zorvi_replays_copy(why, sizeof why);
    if (error) *error = why;
    return true;
}
}  // namespace

bool WebReplayStorage::List(std::vector<std::string>* names, std::string* error) {
    names->clear();
    const int length = zorvi_replays_fetch(kList, "", "");
    if (Failed(length, error)) return false;
    const std::string all = Fetched(length);
    for (std::size_t at = 0; at < all.size();) {
        // The last name has no newline after it, so npos is brought down to the size. For "a\nb",
        // `at` goes 0, 2, 4 and the loop ends.
        const std::size_t end = std::min(all.find('\n', at), all.size());
        if (end > at) names->push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

std::optional<std::string> WebReplayStorage::Read(const std::string& name, std::string* error) {
    const int length = zorvi_replays_fetch(kRead, name.c_str(), "");
    if (Failed(length, error)) return std::nullopt;
    if (length < 0) {
        if (error) *error = "no replay " + name;
        return std::nullopt;
    }
    auto bytes = Base64UrlDecode(Fetched(length));
    if (!bytes && error) *error = name + " is not base64url text";
    return bytes;
}

bool WebReplayStorage::Create(const std::string& name, std::string_view bytes, bool* taken,
                              std::string* error) {
    if (taken) *taken = false;
    // Replay bytes may include zeros, which would end the C string early, so they are stored as
    // text.
    const std::string text = Base64UrlEncode(bytes);
    const int result = zorvi_replays_fetch(kCreate, name.c_str(), text.c_str());
    if (Failed(result, error)) return false;
    if (result == -1) {
        if (taken) *taken = true;
        if (error) *error = name + " is taken";
        return false;
    }
    return true;
}

bool WebReplayStorage::Remove(const std::string& name, std::string* error) {
    // removeItem ignores a missing key, so removing an unknown name succeeds.
    return !Failed(zorvi_replays_fetch(kRemove, name.c_str(), ""), error);
}

}  // namespace zorvi
