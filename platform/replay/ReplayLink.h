// A replay as the text of a link: the file's bytes in base64url after "#replay=", in the
// address's fragment so that no server ever sees it. The same text is what `--replay` takes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorvi {

/// The most text a link's replay may be: fights longer than this are not shared by link.
inline constexpr std::size_t kMaxLinkReplayChars = std::size_t(32) << 10;

/// What comes before the replay in a link's fragment.
inline constexpr std::string_view kLinkMarker = "#replay=";

std::string Base64UrlEncode(std::string_view bytes);
/// Nothing for text that is not base64url (padding, whitespace or other letters).
std::optional<std::string> Base64UrlDecode(std::string_view text);

/// "#replay=..." for the replay file's bytes.
std::string ReplayLinkFragment(std::string_view replayBytes);

/// Whether `text` is a link (or a bare fragment) that carries a replay.
bool IsReplayLink(std::string_view text);

/// The replay file's bytes in a link: anything before "#replay=" (the page's address) is
/// ignored, as is a trailing "&..." of later fragment parameters. Nothing and `error` when it
/// carries none, is over kMaxLinkReplayChars or is not base64url.
std::optional<std::string> ReplayFromLink(std::string_view text, std::string* error);

}  // namespace zorvi
