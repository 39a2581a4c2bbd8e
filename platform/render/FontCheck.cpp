/*
 * Walks the tables of a TrueType font held in memory and stops at the first offset, count or
 * outline that fails a check, leaving a short message that says what was wrong. The five stages
 * run in a fixed order because later ones use what earlier ones stored: the table spans first,
 * then the glyph count and offset width, then the glyph offsets and shapes. Composite glyphs are
 * checked by recursion into their components, with a result kept per glyph so that shared parts
 * are worked out once. Nothing in the font data is changed.
 */
#include "platform/render/FontCheck.h"

#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zorvi {

namespace {
// stb_truetype reads tables, glyphs, character maps and kerning where the file says they are,
// without bounds checks, and trusts outlines to stay in range: a damaged font must be refused
// before it gets there. Each check follows the reads stb_truetype makes.
class FontCheck {
public:
    FontCheck(const std::vector<unsigned char>& d, std::size_t font) : d_(d), font_(font) {}

    // True when stb_truetype can read the font safely; otherwise false with what is wrong.
    bool Run(std::string* why) {
        const bool ok = Directory() && Headers() && CharacterMap() && Glyphs() && Kerning();
        if (!ok) *why = why_;
        return ok;
    }

private:
    // A byte range whose start is counted from the beginning of the whole data, not from a table.
    // In tables_, a start of 0 also stands for a table that was not found.
    struct Span {
        std::size_t at = 0, length = 0;
        std::size_t End() const { return at + length; }
        // Tests the start before subtracting, so the unsigned difference cannot wrap. For a span
        // at 100 with length 20, Holds(116, 4) is true and Holds(117, 4) is false, as only 3 bytes
        // remain.
        bool Holds(std::size_t from, std::size_t bytes) const {
            return from >= at && from <= End() && bytes <= End() - from;
        }
    };
    // An outline's extent as stb_truetype computes it, for the composite transform range check.
    struct Box {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    // The remembered result for one glyph. Meeting kBusy again during recursion means the glyph
    // contains itself, while kDone lets a component used by many glyphs be skipped.
    struct Glyph {
        enum State : std::uint8_t { kNew, kBusy, kDone } state = kNew;
        std::size_t points = 0;  // vertices stb_truetype builds for it, at most
        Box box;                 // meaningful when points > 0
    };
    // The order matters: it matches kTags, and the entries before kKern are the ones a font must
    // have. A new optional table belongs after kKern, a new required one before it.
    enum Table { kHead, kHhea, kHmtx, kMaxp, kLoca, kGlyf, kCmap, kKern, kGpos, kTables };
    static constexpr const char* kTags[kTables] = {"head", "hhea", "hmtx", "maxp", "loca",
                                                   "glyf", "cmap", "kern", "GPOS"};
    static constexpr int kRequired = kKern;
    // Real fonts nest components two or three deep; the reader recurses once per level.
    static constexpr int kMaxComponentDepth = 16;
    // Bounds the outline memory of one glyph, however its components repeat one another.
    static constexpr std::size_t kMaxGlyphPoints = 1 << 16;

    // Font numbers are stored high byte first, so the bytes 1 and 2 give 258. There is no bounds
    // test here; the caller must already know that the bytes exist.
    std::uint32_t U16(std::size_t at) const { return (d_[at] << 8) | d_[at + 1]; }
    std::int32_t S16(std::size_t at) const { return static_cast<std::int16_t>(U16(at)); }
    std::uint32_t U32(std::size_t at) const { return (U16(at) << 16) | U16(at + 2); }
    // Returns false so that a check can record its message and leave in one statement. Callers
    // pass the false straight up, which keeps the first message from being overwritten.
    bool Fail(std::string what) {
        why_ = std::move(what);
        return false;
    }

    bool Directory() {
        const std::size_t size = d_.size();
        if (font_ + 12 > size) return Fail("table directory past the end");
        // The table count lies in the 12-byte header, and a 16-byte record follows for each table.
        // Ten tables therefore need 12 + 160 = 172 bytes from the start of the font.
        const std::size_t count = U16(font_ + 4);
        if (font_ + 12 + count * 16 > size) return Fail("table directory past the end");
        bool seen[kTables] = {};
        for (std::size_t t = 0; t < count; ++t) {
            const std::size_t entry = font_ + 12 + t * 16;
            // Table offsets count from the start of the data, not from font_, so font_ is not
            // added here.
            const std::size_t offset = U32(entry + 8), length = U32(entry + 12);
            // Applied to unknown tags as well, before the tag is compared. Testing the offset
            // first keeps size - offset from wrapping.
            if (offset > size || length > size - offset) return Fail("a table past the end");
            for (int n = 0; n < kTables; ++n) {
                if (std::memcmp(&d_[entry], kTags[n], 4) != 0) continue;
                // The reader takes the first of a tag, so a second could hide a damaged one.
                if (seen[n]) return Fail(std::string("two ") + kTags[n] + " tables");
                seen[n] = true;
                tables_[n] = {offset, length};
            }
        }
        for (int n = 0; n < kRequired; ++n) {
            // The reader takes a table at offset 0 for a missing one.
            if (tables_[n].length == 0 || tables_[n].at == 0)
                return Fail(std::string("no ") + kTags[n] + " table");
        }
        return true;
    }

    // Sets longLoca_ and glyphs_, which Glyphs and Composite need, so this has to run before them.
    bool Headers() {
        const Span head = tables_[kHead], hhea = tables_[kHhea], maxp = tables_[kMaxp];
        // The minimum lengths cover the fields read below: the metric count at byte 34 of hhea
        // needs 36 bytes, and the glyph count at byte 4 of maxp needs 6.
        if (head.length < 54 || hhea.length < 36 || maxp.length < 6)
            return Fail("short header tables");
        const std::uint32_t unitsPerEm = U16(head.at + 18);
        // The reader divides by this number to turn an em size into a scale, so zero in particular
        // must not get through.
        if (unitsPerEm < 16 || unitsPerEm > 16384) return Fail("units per em out of range");
        const std::uint32_t locFormat = U16(head.at + 50);
        if (locFormat > 1) return Fail("unknown glyph offset format");
        longLoca_ = locFormat == 1;
        glyphs_ = U16(maxp.at + 4);
        // The first glyphs have 4-byte entries and the rest only 2 bytes each. With 100 glyphs and
        // 90 full entries, the table needs 360 + 20 = 380 bytes.
        const std::size_t metrics = U16(hhea.at + 34), hmtx = tables_[kHmtx].length;
        if (metrics == 0 || metrics * 4 > hmtx ||
            (glyphs_ > metrics && hmtx < metrics * 4 + (glyphs_ - metrics) * 2))
            return Fail("glyph metrics past their table");
        // There is one offset more than there are glyphs, because a glyph's length is the distance
        // to the next offset. For 100 glyphs that is 202 bytes in the short format and 404 in the
        // long one.
        if ((glyphs_ + 1) * (longLoca_ ? 4 : 2) > tables_[kLoca].length)
            return Fail("glyph offsets past their table");
        return true;
    }

    bool CharacterMap() {
        const Span cmap = tables_[kCmap];
        if (cmap.length < 4) return Fail("short cmap table");
        const std::size_t maps = U16(cmap.at + 2);
        if (4 + maps * 8 > cmap.length) return Fail("cmap records past their table");
        Span used;  // the subtable the reader will look characters up in: the last Unicode one
        for (std::size_t m = 0; m < maps; ++m) {
            const std::size_t record = cmap.at + 4 + m * 8;
            const std::size_t sub = U32(record + 4);
            // Eight bytes reach the end of the furthest length field read just below, the 32-bit
            // one at byte 4.
            if (sub + 8 > cmap.length) return Fail("a cmap subtable past its table");
            const std::uint32_t format = U16(cmap.at + sub);
            // Where the length is stored, and how wide it is, depends on the format, so the format
            // has to be read first.
            const std::size_t length = format == 14  ? U32(cmap.at + sub + 2)
                                       : format >= 8 ? U32(cmap.at + sub + 4)
                                                     : U16(cmap.at + sub + 2);
            if (length > cmap.length - sub) return Fail("a cmap subtable past its table");
            const std::uint32_t platform = U16(record), encoding = U16(record + 2);
            // There is no early exit on a match: a later Unicode record replaces an earlier one,
            // and only the subtable left at the end has its contents checked.
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))
                used = {cmap.at + sub, length};
        }
        if (used.length == 0) return Fail("no Unicode cmap subtable");
        const std::size_t s = used.at, length = used.length;
        switch (U16(s)) {
            case 0:
                return true;
            case 4: {
                if (length < 14) return Fail("cmap segments past their subtable");
                const std::size_t segments = U16(s + 6) / 2;
                // Four parallel arrays of 16-bit values take 8 bytes per segment on top of 16
                // fixed bytes, so 3 segments need 40 bytes.
                if (segments == 0 || 16 + segments * 8 > length)
                    return Fail("cmap segments past their subtable");
                // The binary search steps by the stored search fields, not by the segment count.
                std::size_t last = U16(s + 12) / 2, step = U16(s + 8) / 2;
                // Adds up the furthest position the search can reach, with the step halved each
                // round. For 5 segments with a start of 1, a step of 4 and 2 rounds, last becomes
                // 1 + 2 + 1 = 4, which is still below 5.
                for (std::uint32_t k = 0, n = U16(s + 10); k < n && step > 0; ++k)
                    last += step >>= 1;
                if (last >= segments) return Fail("cmap search fields past their segments");
                for (std::size_t i = 0; i < segments; ++i) {
                    const std::uint32_t end = U16(s + 14 + 2 * i);
                    const std::uint32_t start = U16(s + 16 + 2 * segments + 2 * i);
                    // The range offsets form the last of the four arrays. With 5 segments, the
                    // entry for i = 1 is at s + 16 + 30 + 2 = s + 48.
                    const std::size_t rangeAt = s + 16 + 6 * segments + 2 * i;
                    const std::size_t range = U16(rangeAt);
                    // A range offset is counted from its own position, and 0 means no glyph array
                    // is read. Testing the last character of the segment is enough, since the
                    // earlier ones lie between rangeAt and that point.
                    if (range != 0 && start <= end &&
                        !used.Holds(rangeAt + range + (end - start) * 2, 2))
                        return Fail("cmap glyph ranges past their subtable");
                }
                return true;
            }
            case 6:
                if (length < 10 || 10 + U16(s + 8) * 2u > length)
                    return Fail("cmap glyphs past their subtable");
                return true;
            case 12:
            case 13:
                // Divides the remaining room by the 12 bytes of a group instead of multiplying the
                // count, because a 32-bit count times 12 could wrap and look small.
                if (length < 16 || U32(s + 12) > (length - 16) / 12)
                    return Fail("cmap groups past their subtable");
                return true;
            default:
                return Fail("a cmap subtable in an unknown format");
        }
    }

    bool Glyphs() {
        const Span loca = tables_[kLoca], glyf = tables_[kGlyf];
        offsets_.resize(glyphs_ + 1);
        for (std::size_t g = 0; g <= glyphs_; ++g) {
            // The short format stores half the offset, so a stored 150 means byte 300.
            const std::size_t o = longLoca_ ? U32(loca.at + g * 4) : U16(loca.at + g * 2) * 2u;
            if ((g > 0 && o < offsets_[g - 1]) || o > glyf.length)
                return Fail("a glyph past its table");
            // Offsets never go down from one entry to the next, so the lengths that Shape gets by
            // subtraction cannot wrap.
            offsets_[g] = o;
        }
        // Sized once, before any recursion. Shape and Composite hold references into this vector
        // while they call each other, so it must not grow during the walk.
        shapes_.assign(glyphs_, Glyph{});
        for (std::size_t g = 0; g < glyphs_; ++g)
            if (!Shape(g, 0)) return false;
        return true;
    }

    // Checks one glyph and, through Composite, whatever it is built from. On success its points
    // and box are filled in for the glyphs that use it.
    bool Shape(std::size_t index, int depth) {
        Glyph& glyph = shapes_[index];
        if (glyph.state == Glyph::kDone) return true;
        if (glyph.state == Glyph::kBusy) return Fail("a glyph made of itself");
        if (depth > kMaxComponentDepth) return Fail("glyph components nested too deep");
        // Set before going into components, otherwise a glyph that contains itself would recurse
        // without being noticed.
        glyph.state = Glyph::kBusy;
        const Span data{tables_[kGlyf].at + offsets_[index], offsets_[index + 1] - offsets_[index]};
        bool ok = true;
        // Two equal offsets mean a blank glyph, which passes with 0 points.
        if (data.length > 0) {
            if (data.length < 10) return Fail("a glyph shorter than its header");
            // The sign of the count selects the form: positive for a plain outline, negative for a
            // glyph made of components, and zero for nothing to draw.
            const std::int32_t contours = S16(data.at);
            ok = contours > 0   ? Simple(data, static_cast<std::size_t>(contours), index)
                 : contours < 0 ? Composite(data, index, depth)
                                : true;
        }
        shapes_[index].state = Glyph::kDone;
        return ok;
    }

    // Follows the order of the data: contour ends, instructions, flags, all x deltas, then all y
    // deltas. No part states its position, so at must move by exactly the bytes each one takes.
    bool Simple(Span data, std::size_t contours, std::size_t index) {
        const char* past = "a glyph's outline past its data";
        std::size_t at = data.at + 10;
        if (!data.Holds(at, contours * 2 + 2)) return Fail(past);
        std::size_t previousEnd = 0;
        for (std::size_t c = 0; c < contours; ++c) {
            const std::size_t end = U16(at + c * 2);
            // Ends must rise strictly, because the last one alone gives the point count and sizes
            // the flags buffer.
            if (c > 0 && end <= previousEnd) return Fail("a glyph's contours out of order");
            previousEnd = end;
        }
        // Ends are point indices counted from 0: ends of 3 and 7 give 8 points, and the last
        // contour then starts at point 4.
        const std::size_t points = previousEnd + 1;
        // The reader looks one point past a contour that starts off the curve; on the last
        // point that is past its buffer.
        const std::size_t lastStart = contours > 1 ? U16(at + (contours - 2) * 2) + 1 : 0;
        at += contours * 2;
        // The instructions are skipped unread. If their length leads past the glyph, the first
        // flag read below fails, and there is at least one point to read a flag for.
        at += 2 + U16(at);  // instructions
        std::vector<std::uint8_t> flags(points);
        for (std::size_t i = 0; i < points;) {
            if (!data.Holds(at, 1)) return Fail(past);
            const std::uint8_t f = d_[at++];
            std::size_t repeat = 0;
            // Bit 8 says that a repeat count follows: a count of 3 gives this flag to 4 points in
            // all. The fill stops at the point count even if the repeat would go further.
            if (f & 8) {
                if (!data.Holds(at, 1)) return Fail(past);
                repeat = d_[at++];
            }
            for (std::size_t r = 0; r <= repeat && i < points; ++r) flags[i++] = f;
        }
        if (lastStart == points - 1 && !(flags[lastStart] & 1))
            return Fail("a glyph ending in a lone off-curve point");
        // Coordinates as the reader builds them: deltas summed, then kept as 16 bits.
        Box box;  // holds 0: straight segments carry a control point of (0, 0)
        double* lows[2] = {&box.x0, &box.y0};
        double* highs[2] = {&box.x1, &box.y1};
        // The y deltas begin where the x deltas end, so at carries over from the first pass to the
        // second.
        for (int axis = 0; axis < 2; ++axis) {
            const std::uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
            std::int32_t v = 0;
            for (std::size_t i = 0; i < points; ++i) {
                // A short delta is one byte whose sign comes from sameBit, so a byte of 20 without
                // that bit moves the point by -20. Without shortBit, sameBit means no movement and
                // no bytes, and its absence means a signed 16-bit delta.
                if (flags[i] & shortBit) {
                    if (!data.Holds(at, 1)) return Fail(past);
                    v += (flags[i] & sameBit) ? d_[at] : -static_cast<std::int32_t>(d_[at]);
                    at += 1;
                } else if (!(flags[i] & sameBit)) {
                    if (!data.Holds(at, 2)) return Fail(past);
                    v += S16(at);
                    at += 2;
                }
                // The narrowing wraps, so a sum of 40000 counts as -25536. The sum itself fits in
                // 32 bits, as there are at most 65536 points with deltas of at most 32768.
                const double stored = static_cast<std::int16_t>(v);
                *lows[axis] = std::min(*lows[axis], stored);
                *highs[axis] = std::max(*highs[axis], stored);
            }
        }
        // Allows two extra vertices per contour: 8 points in 2 contours count as 12.
        shapes_[index].points = points + 2 * contours;
        shapes_[index].box = box;
        return true;
    }

    bool Composite(Span data, std::size_t index, int depth) {
        const char* past = "a glyph's components past its data";
        std::size_t at = data.at + 10;
        std::size_t points = 0;
        // Lows above highs mark the box as still empty, so the first transformed corner replaces
        // it instead of being merged with (0, 0).
        Box box{1, 1, -1, -1};
        for (bool more = true; more;) {
            if (!data.Holds(at, 4)) return Fail(past);
            const std::uint32_t flags = U16(at), component = U16(at + 2);
            at += 4;
            if (!(flags & 2)) return Fail("a glyph component placed by point numbers");
            // Starts as the identity with no offset, so a component that stores no scale keeps its
            // size. The first four values are the matrix and the last two the offset.
            float m[6] = {1, 0, 0, 1, 0, 0};
            const std::size_t offsetBytes = (flags & 1) ? 4 : 2;
            // The first matching scale flag wins, and the chain that fills m below tests the flags
            // in the same order. The two must agree, or at would move by a different size than was
            // read.
            const std::size_t scaleBytes = (flags & 8)     ? 2
                                           : (flags & 64)  ? 4
                                           : (flags & 128) ? 8
                                                           : 0;
            if (!data.Holds(at, offsetBytes + scaleBytes)) return Fail(past);
            if (flags & 1) {
                m[4] = static_cast<float>(S16(at));
                m[5] = static_cast<float>(S16(at + 2));
            } else {
                // Going through a signed byte keeps negative offsets: a byte of 246 becomes -10.
                m[4] = static_cast<float>(static_cast<std::int8_t>(d_[at]));
                m[5] = static_cast<float>(static_cast<std::int8_t>(d_[at + 1]));
            }
            at += offsetBytes;
            // Reads a signed number with 14 fraction bits, so a stored 8192 is 0.5. It captures at
            // by reference and so must be used after the offset bytes are passed and before the
            // scale bytes are.
            auto f2dot14 = [&](std::size_t i) {
                return static_cast<float>(S16(at + i)) / 16384.0f;
            };
            if (flags & 8) {
                m[0] = m[3] = f2dot14(0);
            } else if (flags & 64) {
                m[0] = f2dot14(0);
                m[3] = f2dot14(2);
            } else if (flags & 128) {
                m[0] = f2dot14(0), m[1] = f2dot14(2), m[2] = f2dot14(4), m[3] = f2dot14(6);
            }
            at += scaleBytes;
            more = flags & 32;
            if (component >= glyphs_) return Fail("a glyph component naming no glyph");
            // The component has to be finished first, because its points and box are used right
            // below.
            if (!Shape(component, depth + 1)) return false;
            const Glyph& part = shapes_[component];
            // A blank component has no extent worth transforming, and its box may still be the
            // empty marker.
            if (part.points == 0) continue;
            // The reader scales a component's points once more by the length of each matrix
            // column and stores them as 16 bits: beyond that range the conversion is undefined.
            const double sx = std::sqrt(double(m[0]) * m[0] + double(m[1]) * m[1]);
            const double sy = std::sqrt(double(m[2]) * m[2] + double(m[3]) * m[3]);
            // The four corners are enough, because a linear map with an offset takes its largest
            // and smallest values over a box at the corners.
            for (double x : {part.box.x0, part.box.x1}) {
                for (double y : {part.box.y0, part.box.y1}) {
                    // The offset is scaled too. With a uniform scale of 0.5, sx is 0.5, and x =
                    // 1000 with an offset of 100 gives 0.5 * (500 + 100) = 300.
                    const double tx = sx * (m[0] * x + m[2] * y + m[4]);
                    const double ty = sy * (m[1] * x + m[3] * y + m[5]);
                    if (std::fabs(tx) > 32767.0 || std::fabs(ty) > 32767.0)
                        return Fail("a glyph component moved out of range");
                    const bool first = box.x0 > box.x1;
                    // Rounds outwards and adds one unit to leave room for the reader's own
                    // rounding, so 10.4 widens to 9 and 12. A parent glyph then tests this wider
                    // box.
                    box.x0 = first ? std::floor(tx) - 1 : std::min(box.x0, std::floor(tx) - 1);
                    box.x1 = first ? std::ceil(tx) + 1 : std::max(box.x1, std::ceil(tx) + 1);
                    box.y0 = first ? std::floor(ty) - 1 : std::min(box.y0, std::floor(ty) - 1);
                    box.y1 = first ? std::ceil(ty) + 1 : std::max(box.y1, std::ceil(ty) + 1);
                }
            }
            points += part.points;
            if (points > kMaxGlyphPoints) return Fail("a glyph with too many points");
        }
        shapes_[index].points = points;
        shapes_[index].box = box;
        return true;
    }

    // Pair kerning: the reader uses GPOS when there is one, else the first kern subtable.
    bool Kerning() {
        const Span gpos = tables_[kGpos], kern = tables_[kKern];
        // When a GPOS table exists, the kern table is not examined at all.
        if (gpos.at != 0) return PairPositioning(gpos);
        if (kern.at == 0) return true;
        const char* past = "kerning pairs past their table";
        if (kern.length < 4) return Fail(past);
        if (U16(kern.at + 2) == 0) return true;
        if (kern.length < 12) return Fail(past);
        // Pairs take 6 bytes each after 18 bytes of headers, so 10 pairs need 78 bytes. A first
        // subtable with another value at byte 8 is passed without a pair check.
        if (U16(kern.at + 8) == 1 && 18 + U16(kern.at + 10) * 6u > kern.length) return Fail(past);
        return true;
    }

    bool PairPositioning(Span gpos) {
        const char* past = "GPOS data past its table";
        if (gpos.length < 4) return Fail(past);
        if (U16(gpos.at) != 1 || U16(gpos.at + 2) != 0) return true;  // read as no kerning
        if (gpos.length < 10) return Fail(past);
        const std::size_t list = gpos.at + U16(gpos.at + 8);
        // The count must be inside the table before it can be used to size the array behind it,
        // hence two tests in this order.
        if (!gpos.Holds(list, 2) || !gpos.Holds(list, 2 + 2 * U16(list))) return Fail(past);
        for (std::size_t i = 0, n = U16(list); i < n; ++i) {
            // Offsets are relative at each level: the list to the table, a lookup to the list, and
            // a subtable to its lookup.
            const std::size_t lookup = list + U16(list + 2 + 2 * i);
            if (!gpos.Holds(lookup, 6)) return Fail(past);
            if (U16(lookup) != 2) continue;  // only pair adjustments are read
            const std::size_t subtables = U16(lookup + 4);
            if (!gpos.Holds(lookup, 6 + 2 * subtables)) return Fail(past);
            for (std::size_t s = 0; s < subtables; ++s)
                if (!PairSubtable(gpos, lookup + U16(lookup + 6 + 2 * s))) return Fail(past);
        }
        return true;
    }

    // The subtable's coverage, and, for the one value layout the reader knows, its pairs or
    // class matrix; the reader indexes by coverage before it checks against the pair count.
    bool PairSubtable(Span gpos, std::size_t t) const {
        // Eight bytes cover the format, the coverage offset and the two value formats. Failures
        // here return a plain false, and PairPositioning supplies the message.
        if (!gpos.Holds(t, 8)) return false;
        const std::size_t coverage = t + U16(t + 2);
        if (!gpos.Holds(coverage, 4)) return false;
        const std::uint32_t coverageFormat = U16(coverage), count = U16(coverage + 2);
        std::size_t covered = 0;  // one past the largest coverage index
        if (coverageFormat == 1) {
            if (!gpos.Holds(coverage + 4, count * 2u)) return false;
            covered = count;
        } else if (coverageFormat == 2) {
            if (!gpos.Holds(coverage + 4, count * 6u)) return false;
            for (std::size_t r = 0; r < count; ++r) {
                const std::size_t range = coverage + 4 + r * 6;
                // A range holds its first glyph, last glyph and first coverage index. Glyphs 40 to
                // 49 starting at index 5 take indices 5 to 14, so covered becomes 15. A range that
                // ends before it starts matches no glyph and adds nothing.
                if (U16(range + 2) >= U16(range))
                    covered = std::max<std::size_t>(
                        covered, U16(range + 4) + U16(range + 2) - U16(range) + 1);
            }
        } else {
            return true;  // the reader skips it
        }
        const std::uint32_t format = U16(t);
        // Value formats 4 and 0 mean one 16-bit number per pair. The sizes used below, 4 bytes for
        // a pair record and 2 for a matrix cell, hold for this layout alone.
        if ((format != 1 && format != 2) || U16(t + 4) != 4 || U16(t + 6) != 0) return true;
        if (format == 1) {
            const std::size_t sets = U16(t + 8);
            if (!gpos.Holds(t + 10, covered * 2)) return false;
            for (std::size_t c = 0; c < covered; ++c) {
                const std::size_t set = t + U16(t + 10 + 2 * c);
                if (!gpos.Holds(set, 2)) return false;
                // A set is a 16-bit count followed by 4 bytes per pair, so 10 pairs need 42 bytes.
                // Past the stated number of sets, only the count itself has to be readable.
                if (c < sets && !gpos.Holds(set + 2, U16(set) * 4u)) return false;
            }
            return true;
        }
        if (!gpos.Holds(t, 16)) return false;
        // Bytes 8 and 10 hold the offsets of the class tables for the left and the right glyph.
        for (std::size_t k : {8, 10}) {
            const std::size_t classes = t + U16(t + k);
            if (!gpos.Holds(classes, 2)) return false;
            const std::uint32_t classFormat = U16(classes);
            // Format 1 lists one 16-bit class per glyph after 6 bytes, while format 2 below has
            // 6-byte ranges after 4 bytes.
            if (classFormat == 1 &&
                (!gpos.Holds(classes, 6) || !gpos.Holds(classes + 6, U16(classes + 4) * 2u)))
                return false;
            if (classFormat == 2 &&
                (!gpos.Holds(classes, 4) || !gpos.Holds(classes + 4, U16(classes + 2) * 6u)))
                return false;
        }
        // One 2-byte cell per pair of classes: 20 by 30 classes need 1200 bytes after the 16-byte
        // header. The product is widened first, as two 16-bit counts and the factor 2 can exceed
        // 32 bits.
        return gpos.Holds(t + 16, std::size_t{U16(t + 12)} * U16(t + 14) * 2);
    }

    // Refers to the caller's bytes without copying them, so they must outlive the checker.
    const std::vector<unsigned char>& d_;
    const std::size_t font_;
    Span tables_[kTables];
    bool longLoca_ = false;
    std::size_t glyphs_ = 0;
    std::vector<std::size_t> offsets_;
    std::vector<Glyph> shapes_;
    std::string why_;
};
}  // namespace

// Writes to why only on failure, so the pointer must be valid and its text means nothing after a
// true result.
bool CheckTrueType(const std::vector<unsigned char>& data, std::size_t font, std::string* why) {
    return FontCheck(data, font).Run(why);
}

}  // namespace zorvi
