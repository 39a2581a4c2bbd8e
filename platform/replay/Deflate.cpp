/*
 * Packs bytes into a zlib stream, unpacks such streams again and computes CRC-32 separately.
 * ZlibCompress writes one block with the fixed codes: it looks for repeats, sends literals and
 * matches through BitWriter and ends with the input's Adler-32. ZlibInflate checks the header,
 * lets Inflater unpack stored, fixed and dynamic blocks until one is marked as the last, and then
 * compares the checksum. Both directions use the same length and distance tables, so a change to
 * those affects writing and reading alike. While unpacking, a null result means success and other
 * results are the text of the error.
 */
#include "platform/replay/Deflate.h"

#include <array>
#include <vector>

namespace zorvi {

namespace {
// Lengths 3..258 and distances 1..32768 as a code and extra bits (RFC 1951, 3.2.5).
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                           15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::size_t kWindow = 32768;
constexpr int kMaxBits = 15;

// Here a is one plus the sum of the bytes and b the sum of all values a has taken, both modulo
// 65521. "abc" gives a = 295 and b = 98 + 196 + 295 = 589, so 0x024D0127; empty input gives 1.
std::uint32_t Adler32(std::string_view bytes) {
    std::uint32_t a = 1, b = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // 5552 bytes is the most that cannot overflow 32 bits before the modulo.
        const std::size_t end = std::min(bytes.size(), i + 5552);
        for (; i < end; ++i) {
            a += static_cast<unsigned char>(bytes[i]);
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return b << 16 | a;
}

// ---------------------------------------------------------------------------------------------
// Writing

class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}
    // `count` bits of `value`, least significant first.
    void Bits(std::uint32_t value, int count) {
        // Fewer than eight bits are left over from earlier calls, so the 64-bit buffer has ample
        // room. The value must have no bits set above count, or they would mix with the bits
        // written next.
        buffer_ |= std::uint64_t(value) << filled_;
        filled_ += count;
        while (filled_ >= 8) {
            out_.push_back(static_cast<char>(buffer_ & 0xff));
            buffer_ >>= 8;
            filled_ -= 8;
        }
    }
    // A Huffman code, whose bits go most significant first.
    void Code(std::uint32_t code, int length) {
        std::uint32_t reversed = 0;
        // Bits() sends the lowest bit first, so the code is mirrored beforehand: 110 with length 3
        // becomes 011 and leaves as 1, 1, 0.
        for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
        Bits(reversed, length);
    }
    // Fills the last byte with zero bits. Without this the final bits would stay in the buffer,
    // and the checksum appended afterwards has to start on a whole byte.
    void Flush() {
        if (filled_ > 0) Bits(0, 8 - filled_);
    }

private:
    std::string& out_;
    std::uint64_t buffer_ = 0;
    int filled_ = 0;
};

// The fixed literal/length code of RFC 1951, 3.2.6.
void FixedLiteral(BitWriter& w, int symbol) {
    if (symbol < 144)
        w.Code(0x30 + symbol, 8);
    else if (symbol < 256)
        w.Code(0x190 + (symbol - 144), 9);
    else if (symbol < 280)
        w.Code(symbol - 256, 7);
    else
        w.Code(0xc0 + (symbol - 280), 8);
}

// Searching down from the end finds the largest base that does not exceed the value, and the
// remainder goes into the extra bits. Length 12 takes base 11 with one extra bit set to 1;
// distance 100 takes base 97 with 3 in five extra bits. Length must be 3..258 and distance
// 1..32768, or the loops and extra bits do not fit. Length 258 has its own code without extra
// bits.
void FixedMatch(BitWriter& w, int length, int distance) {
    int l = 28;
    while (kLengthBase[l] > length) --l;
    FixedLiteral(w, 257 + l);
    w.Bits(length - kLengthBase[l], kLengthExtra[l]);
    int d = 29;
    while (kDistanceBase[d] > distance) --d;
    w.Code(d, 5);
    w.Bits(distance - kDistanceBase[d], kDistanceExtra[d]);
}
}  // namespace

std::string ZlibCompress(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() / 3 + 16);
    out.push_back(0x78);  // deflate, 32 KiB window
    out.push_back(0x9c);  // default level, no dictionary; 0x789c is a multiple of 31
    BitWriter w(out);
    w.Bits(1, 1);  // the last block...
    w.Bits(1, 2);  // ...with the fixed codes

    // LZ77 over hash chains of three-byte prefixes.
    constexpr int kHashBits = 15;
    constexpr int kMaxChain = 128;
    constexpr int kMinMatch = 3, kMaxMatch = 258;
    // Head holds the latest position for each hash and previous links a position to the one before
    // it with the same hash. Previous is a ring indexed by position modulo the window, so it stays
    // the same size for longer input. -1 ends a chain.
    std::vector<std::int32_t> head(std::size_t(1) << kHashBits, -1);
    std::vector<std::int32_t> previous(kWindow, -1);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    auto hashAt = [&](std::size_t i) {
        const std::uint32_t v = std::uint32_t(data[i]) << 16 | std::uint32_t(data[i + 1]) << 8 |
                                std::uint32_t(data[i + 2]);
        // The multiplication spreads the three bytes over the word, and the top 15 bits are kept
        // as an index into head.
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    auto insert = [&](std::size_t i) {
        // The hash reads three bytes, so the last two positions of the input are not entered.
        if (i + kMinMatch > n) return;
        const std::uint32_t h = hashAt(i);
        previous[i % kWindow] = head[h];
        head[h] = std::int32_t(i);
    };
    std::size_t i = 0;
    while (i < n) {
        int bestLength = 0, bestDistance = 0;
        if (i + kMinMatch <= n) {
            // Stops a match at the end of the input as well as at the longest length that can be
            // coded.
            const std::size_t limit = std::min<std::size_t>(kMaxMatch, n - i);
            std::int32_t candidate = head[hashAt(i)];
            for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
                const std::size_t at = std::size_t(candidate);
                // Chains run from newer to older positions, so once one is too far back the rest
                // are too.
                if (i - at > kWindow - 1) break;
                // Different prefixes can share a hash, so the bytes are compared from the first
                // one on. The comparison may run past i into the bytes being matched: in "aaaa"
                // the literal 'a' is followed by a match of length 3 at distance 1.
                std::size_t length = 0;
                while (length < limit && data[at + length] == data[i + length]) ++length;
                // Only a strictly longer match replaces the best one, so among equals the nearest
                // wins, which needs no more extra bits than a farther one.
                if (int(length) > bestLength) {
                    bestLength = int(length);
                    bestDistance = int(i - at);
                    if (length == limit) break;
                }
                const std::int32_t next = previous[at % kWindow];
                if (next >= candidate) break;  // the slot was reused by a later position
                candidate = next;
            }
        }
        if (bestLength >= kMinMatch) {
            FixedMatch(w, bestLength, bestDistance);
            // The positions inside the match are entered too, so later matches can start there.
            // This comes after the search, since a position entered earlier would find itself at
            // distance 0.
            for (int k = 0; k < bestLength; ++k) insert(i + k);
            i += bestLength;
        } else {
            FixedLiteral(w, data[i]);
            insert(i);
            ++i;
        }
    }
    FixedLiteral(w, 256);  // end of block
    w.Flush();
    const std::uint32_t adler = Adler32(bytes);
    // The checksum is of the unpacked bytes and is stored with the highest byte first, unlike the
    // bits of the block.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((adler >> shift) & 0xff));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {
// A canonical Huffman code, decoded a bit at a time: how many codes have each length, and the
// symbols in code order.
struct Huffman {
    // Entry 0 counts the symbols that have no code; Decode starts at length 1 and ignores it.
    std::array<std::uint16_t, kMaxBits + 1> count{};
    std::array<std::uint16_t, 288> symbol{};
};

class Inflater {
public:
    Inflater(std::string_view in, std::size_t maxBytes, std::string& out)
        : in_(in), max_(maxBytes), out_(out) {}

    // Why the stream is bad, or null when it unpacked whole.
    const char* Run();
    std::size_t Consumed() const { return at_; }

private:
    // Loads one byte at a time and only when a bit is needed, so at_ is never ahead of the byte in
    // use. Both Stored() and Consumed() depend on that.
    bool Bit(int& bit) {
        if (bitCount_ == 0) {
            if (at_ >= in_.size()) return false;
            bitBuffer_ = static_cast<unsigned char>(in_[at_++]);
            bitCount_ = 8;
        }
        bit = bitBuffer_ & 1;
        bitBuffer_ >>= 1;
        --bitCount_;
        return true;
    }
    bool Bits(int count, std::uint32_t& value) {
        // Cleared first, so a count of 0 gives 0 without reading input; codes without extra bits
        // rely on this.
        value = 0;
        for (int i = 0; i < count; ++i) {
            int bit = 0;
            if (!Bit(bit)) return false;
            value |= std::uint32_t(bit) << i;
        }
        return true;
    }
    // The next symbol of `h`; -1 at the end of the input, -2 for a code that is not there.
    int Decode(const Huffman& h) {
        // First is the smallest code of the current length and index the place of its symbol. With
        // code lengths A = 1, B = 2 and C = 2, the bits 1, 0 do not match at length 1; at length 2
        // both code and first are 2, which picks symbol[1], B.
        int code = 0, first = 0, index = 0;
        for (int length = 1; length <= kMaxBits; ++length) {
            int bit = 0;
            if (!Bit(bit)) return -1;
            code |= bit;
            const int count = h.count[length];
            if (code - count < first) return h.symbol[index + (code - first)];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return -2;
    }
    // Builds a code from its lengths; the number of codes left over (0 for a complete code),
    // or -1 when more codes are asked for than the lengths allow.
    static int Build(Huffman& h, const std::uint8_t* lengths, int n) {
        h.count.fill(0);
        for (int s = 0; s < n; ++s) ++h.count[lengths[s]];
        // A table in which no symbol has a code counts as complete. Decode then finds nothing in
        // it and returns -2, so such a table does no harm until it is used.
        if (h.count[0] == n) return 0;
        // Left is the number of unused codes at the current length: it doubles with each bit and
        // falls by the codes given out. Lengths 1, 2, 2 take it from 1 to 1 and then to 0, a
        // complete code.
        int left = 1;
        for (int length = 1; length <= kMaxBits; ++length) {
            left <<= 1;
            left -= h.count[length];
            if (left < 0) return -1;
        }
        // Each length's symbols start where those of the shorter lengths end. Filling in symbol
        // order then gives the canonical order that Decode expects.
        std::array<std::uint16_t, kMaxBits + 1> offset{};
        for (int length = 1; length < kMaxBits; ++length)
            offset[length + 1] = std::uint16_t(offset[length] + h.count[length]);
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0) h.symbol[offset[lengths[s]]++] = std::uint16_t(s);
        return left;
    }

    const char* Stored();
    const char* Codes(const Huffman& lengths, const Huffman& distances);
    const char* Fixed();
    const char* Dynamic();
    const char* Put(char c) {
        // Codes() returns this same text for a match that does not fit, and ZlibInflate compares
        // against it to name the limit. All three have to change together.
        if (out_.size() >= max_) return "too large";
        out_.push_back(c);
        return nullptr;
    }

    std::string_view in_;
    std::size_t max_;
    std::string& out_;
    std::size_t at_ = 0;
    std::uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
};

constexpr const char* kEnded = "the compressed data ends early";

const char* Inflater::Stored() {
    // Only the rest of the current byte is dropped; at_ already stands on the byte after it, where
    // the length begins.
    bitBuffer_ = 0;
    bitCount_ = 0;  // to the byte boundary
    if (in_.size() - at_ < 4) return kEnded;
    const auto byte = [&](std::size_t k) { return unsigned(static_cast<unsigned char>(in_[k])); };
    const unsigned length = byte(at_) | byte(at_ + 1) << 8;
    const unsigned complement = byte(at_ + 2) | byte(at_ + 3) << 8;
    at_ += 4;
    // The length is sent twice, the second time with its bits inverted: 0x0005 must be followed by
    // 0xFFFA.
    if (length != (~complement & 0xffffu)) return "a stored block's length is damaged";
    if (in_.size() - at_ < length) return kEnded;
    for (unsigned k = 0; k < length; ++k)
        if (const char* why = Put(in_[at_ + k])) return why;
    at_ += length;
    return nullptr;
}

const char* Inflater::Codes(const Huffman& lengths, const Huffman& distances) {
    for (;;) {
        const int symbol = Decode(lengths);
        if (symbol == -1) return kEnded;
        if (symbol < 0) return "a code that is not in the block's table";
        if (symbol < 256) {
            if (const char* why = Put(char(symbol))) return why;
            continue;
        }
        if (symbol == 256) return nullptr;
        const int l = symbol - 257;
        // The fixed code also has codes for symbols 286 and 287, which stand for no length and
        // would read past the tables.
        if (l >= 29) return "a length code out of range";
        std::uint32_t extra = 0;
        if (!Bits(kLengthExtra[l], extra)) return kEnded;
        const std::size_t length = kLengthBase[l] + extra;
        const int d = Decode(distances);
        if (d == -1) return kEnded;
        if (d < 0 || d >= 30) return "a distance code out of range";
        if (!Bits(kDistanceExtra[d], extra)) return kEnded;
        const std::size_t distance = kDistanceBase[d] + extra;
        // The output is also the window, so a distance may reach back at most to its first byte.
        // This also covers earlier blocks, whose bytes are still there.
        if (distance > out_.size()) return "a distance back past the start of the data";
        // Checked before copying, so a match is added whole or not at all. The min keeps the
        // subtraction from wrapping round.
        if (length > max_ - std::min(max_, out_.size())) return "too large";
        const std::size_t from = out_.size() - distance;
        // Copies byte by byte, because the source may overlap what is being written: distance 1
        // and length 4 repeat the last byte four times. The index stays valid when the string
        // reallocates, as a pointer would not.
        for (std::size_t k = 0; k < length; ++k) out_.push_back(out_[from + k]);
    }
}

const char* Inflater::Fixed() {
    // Built at the first use and shared by later fixed blocks. Only 30 of the 32 five-bit distance
    // codes are filled in, so the other two fail in Decode.
    static const auto tables = [] {
        std::pair<Huffman, Huffman> t;
        std::uint8_t lengths[288];
        int s = 0;
        for (; s < 144; ++s) lengths[s] = 8;
        for (; s < 256; ++s) lengths[s] = 9;
        for (; s < 280; ++s) lengths[s] = 7;
        for (; s < 288; ++s) lengths[s] = 8;
        Build(t.first, lengths, 288);
        for (s = 0; s < 30; ++s) lengths[s] = 5;
        Build(t.second, lengths, 30);
        return t;
    }();
    return Codes(tables.first, tables.second);
}

const char* Inflater::Dynamic() {
    std::uint32_t nlen = 0, ndist = 0, ncode = 0;
    if (!Bits(5, nlen) || !Bits(5, ndist) || !Bits(4, ncode)) return kEnded;
    nlen += 257;
    ndist += 1;
    ncode += 4;
    if (nlen > 286 || ndist > 30) return "a block's table is too large";
    static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                11, 4,  12, 3, 13, 2, 14, 1, 15};
    // Large enough for the 286 + 30 = 316 lengths allowed above. The zeros matter: code-length
    // entries that the block does not send must count as unused.
    std::uint8_t lengths[320] = {};
    for (std::uint32_t k = 0; k < ncode; ++k) {
        std::uint32_t v = 0;
        if (!Bits(3, v)) return kEnded;
        lengths[kOrder[k]] = std::uint8_t(v);
    }
    Huffman codeLengths;
    if (Build(codeLengths, lengths, 19) != 0) return "a block's code-length table is damaged";
    std::uint32_t k = 0;
    // Literal and distance lengths form one sequence, so a repeat may cross from the first table
    // into the second. The entries read above are overwritten here, which is fine because
    // codeLengths has already been built from them.
    while (k < nlen + ndist) {
        int symbol = Decode(codeLengths);
        if (symbol == -1) return kEnded;
        if (symbol < 0) return "a block's table is damaged";
        if (symbol < 16) {
            lengths[k++] = std::uint8_t(symbol);
            continue;
        }
        std::uint8_t repeated = 0;
        std::uint32_t times = 0;
        // Symbol 16 repeats the previous length 3 to 6 times, 17 writes 3 to 10 zeros and 18
        // writes 11 to 138.
        if (symbol == 16) {
            if (k == 0) return "a block's table repeats a length before the first";
            repeated = lengths[k - 1];
            if (!Bits(2, times)) return kEnded;
            times += 3;
        } else if (symbol == 17) {
            if (!Bits(3, times)) return kEnded;
            times += 3;
        } else {
            if (!Bits(7, times)) return kEnded;
            times += 11;
        }
        // Must come before the copying loop, which writes to the array without a check.
        if (k + times > nlen + ndist) return "a block's table runs past its end";
        while (times--) lengths[k++] = repeated;
    }
    if (lengths[256] == 0) return "a block without an end code";
    Huffman literal, distance;
    const int leftLiteral = Build(literal, lengths, int(nlen));
    // An incomplete code is allowed only when it has a single code, of one bit.
    if (leftLiteral < 0 || (leftLiteral > 0 && nlen - literal.count[0] != literal.count[1]))
        return "a block's literal table is damaged";
    // The distance lengths begin right after the nlen literal ones. A block of literals alone may
    // have no distance codes at all; Build returns 0 for that.
    const int leftDistance = Build(distance, lengths + nlen, int(ndist));
    if (leftDistance < 0 || (leftDistance > 0 && ndist - distance.count[0] != distance.count[1]))
        return "a block's distance table is damaged";
    return Codes(literal, distance);
}

const char* Inflater::Run() {
    int last = 0;
    // The first bit of a block says whether it is the last and the next two give its type. A
    // stream may mix the types, and they all append to the same output.
    do {
        std::uint32_t type = 0;
        if (!Bit(last) || !Bits(2, type)) return kEnded;
        const char* why = type == 0   ? Stored()
                          : type == 1 ? Fixed()
                          : type == 2 ? Dynamic()
                                      : "a block of an unknown type";
        if (why) return why;
    } while (!last);
    return nullptr;
}
}  // namespace

// Returns true only when the header, the blocks, the checksum and the stream's end all hold. On
// failure out may contain the part unpacked so far, and error is filled in if it is not null.
bool ZlibInflate(std::string_view stream, std::size_t maxBytes, std::string* out,
                 std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    out->clear();
    // Two header bytes and four checksum bytes are the least there can be; the header reads below
    // depend on it.
    if (stream.size() < 6) return fail(kEnded);
    const unsigned cmf = static_cast<unsigned char>(stream[0]);
    const unsigned flg = static_cast<unsigned char>(stream[1]);
    if ((cmf & 0x0f) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0)
        return fail("not a zlib stream");
    if (flg & 0x20) return fail("a zlib stream that needs a dictionary");
    Inflater inflater(stream.substr(2), maxBytes, *out);
    if (const char* why = inflater.Run()) {
        // Compares the text, not the pointer, since the same words are returned from two places.
        if (std::string_view(why) == "too large")
            return fail("more than " + std::to_string(maxBytes) + " bytes unpacked");
        return fail(why);
    }
    // Consumed() counts from after the two header bytes and includes a partly used last byte, so
    // this is where the checksum begins.
    const std::size_t end = 2 + inflater.Consumed();
    if (stream.size() - end < 4) return fail(kEnded);
    std::uint32_t adler = 0;
    for (int k = 0; k < 4; ++k) adler = adler << 8 | static_cast<unsigned char>(stream[end + k]);
    if (adler != Adler32(*out)) return fail("the unpacked data's checksum does not match");
    if (stream.size() != end + 4) return fail("bytes after the end of the compressed data");
    return true;
}

std::uint32_t Crc32(std::string_view bytes) {
    // Each entry is the effect of eight single-bit steps on one byte value, so the loop below can
    // take a byte at a time. The table is built once, at the first call.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (char b : bytes) c = table[(c ^ static_cast<unsigned char>(b)) & 0xff] ^ (c >> 8);
    // Starting from all ones makes leading zero bytes change the result, and the final inversion
    // gives the usual CRC-32: 0 for empty input and 0xCBF43926 for "123456789".
    return c ^ 0xffffffffu;
}

}  // namespace zorvi
