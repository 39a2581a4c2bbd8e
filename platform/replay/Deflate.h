// The compression of replays: deflate (RFC 1951) in a zlib wrapper (RFC 1950), so that any zlib
// reads what we write, and our own reader, which is bounded, takes any zlib stream. Ours because
// the browser build's toolchain brings no zlib; small enough to fuzz whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvi {

/// The bytes compressed as one zlib stream (fixed Huffman codes over LZ77 matches).
std::string ZlibCompress(std::string_view bytes);

/// Unpacks the zlib stream that `stream` holds entirely (nothing may follow it) into `out`.
/// False, with `error` saying why, for anything else: a damaged stream, a checksum that does not
/// match, bytes after its end, or more than `maxBytes` unpacked (said as "more than N bytes").
bool ZlibInflate(std::string_view stream, std::size_t maxBytes, std::string* out,
                 std::string* error);

/// CRC-32 (the one of zlib, PNG and gzip).
std::uint32_t Crc32(std::string_view bytes);

}  // namespace zorvi
