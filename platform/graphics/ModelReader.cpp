// Reading a .glb: our own check of the container and of every range the file gives, then
// tinygltf for the document, then every accessor read with its bounds checked before a byte of
// it is touched. tinygltf trusts a bufferView's range when it hands an image over, so the views
// are checked against their buffers before it sees the file.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/core/SceneBuilder.h"
#include "platform/core/Type.h"
#include "platform/graphics/Model.h"

// The project's nlohmann-json, included above with the visibility every other file sees.
#define TINYGLTF_NO_INCLUDE_JSON
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <tiny_gltf.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace zorvi {

namespace {

// The limit that JsonNestingWithin applies to the JSON chunk in ReadModelOrThrow; brackets nested
// deeper than this refuse the file before any JSON parser runs on it.
constexpr int kMaxJsonNesting = 64;

// Puts the four bytes together lowest first, whatever the host's byte order or the alignment of
// `at`: 14 00 00 00 in hex gives 20. Each byte is widened before its shift, since a byte promoted
// to int could overflow at << 24. Nothing is checked here: the caller must know that at + 4 is
// within the vector.
std::uint32_t Little32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// The place given in faults of the container itself, where there is no JSON path to name yet.
std::string At(std::size_t byte) {
    return "byte " + std::to_string(byte);
}

// Where in the document: "/accessors/5/count".
std::string Ptr(const char* array, std::size_t index, const std::string& rest = "") {
    // The second slash goes in just when `rest` has text, so Ptr("images", 0) gives "/images/0"
    // with nothing trailing, and `rest` is passed without a leading slash.
    return std::string("/") + array + "/" + std::to_string(index) + (rest.empty() ? "" : "/") +
           rest;
}

// Holds what the checks share: the file's name for faults and, once tinygltf has run, the parsed
// document. The order of use matters: CheckRanges works on the raw JSON while `m` is still null;
// Access and the Read methods follow `m` and need it set. `file` is a reference, so the string
// must outlive the Reader.
struct Reader {
    const std::string& file;

    // Being noreturn, it lets the code after a failed check rely on the condition: an index that
    // was tested can be used on the next line without an else.
    [[noreturn]] void Fail(const std::string& place, const std::string& expected) const {
        throw DataError(file, place, expected);
    }

    // A whole number of 0 or more from the raw JSON (absent: `otherwise`).
    std::uint64_t Whole(const nlohmann::json& o, const char* key, const std::string& place,
                        std::uint64_t otherwise) const {
        // A value that is not an object counts as lacking the key, so the caller's `otherwise`
        // decides what happens then.
        if (!o.is_object() || !o.contains(key)) return otherwise;
        const nlohmann::json& v = o[key];
        // The parser marks just non-negative integers as unsigned, so -1, 1.5 and "12" all fail
        // here. The upper limit keeps sums of two such values far from 64-bit overflow.
        if (!v.is_number_unsigned() || v.get<std::uint64_t>() > (std::uint64_t(1) << 32))
            Fail(place + "/" + key, "a whole number from 0 to 2^32");
        return v.get<std::uint64_t>();
    }

    // The buffers, their views and the images' views, before tinygltf relies on them.
    void CheckRanges(const nlohmann::json& doc, std::uint64_t binBytes) const {
        if (!doc.is_object()) Fail("", "a JSON object");
        // Stays empty when the document has no buffers; every bufferView then fails its buffer
        // check below.
        std::vector<std::uint64_t> bufferBytes;
        if (doc.contains("buffers")) {
            const nlohmann::json& buffers = doc["buffers"];
            if (!buffers.is_array()) Fail("/buffers", "an array");
            for (std::size_t i = 0; i < buffers.size(); ++i) {
                const std::string place = Ptr("buffers", i);
                if (!buffers[i].is_object()) Fail(place, "an object");
                // With no uri allowed, a buffer's bytes can come from nowhere but this file.
                if (buffers[i].contains("uri"))
                    Fail(place + "/uri", "no outside file (every buffer is the binary chunk)");
                if (i > 0) Fail(place, "one buffer only, the binary chunk");
                const std::uint64_t n = Whole(buffers[i], "byteLength", place, 0);
                if (!buffers[i].contains("byteLength")) Fail(place + "/byteLength", "its length");
                // The buffer may be shorter than the chunk, because a .glb pads its binary chunk
                // to a multiple of 4: a buffer of 10 bytes sits in a chunk of 12. A longer one
                // would reach past the bytes that were read.
                if (n > binBytes)
                    Fail(place + "/byteLength",
                         "at most the " + std::to_string(binBytes) + " bytes of the binary chunk");
                bufferBytes.push_back(n);
            }
        }
        // Kept outside the block so that the images can be checked against it; with no bufferViews
        // it is 0 and any image fails.
        std::size_t views = 0;
        if (doc.contains("bufferViews")) {
            const nlohmann::json& list = doc["bufferViews"];
            if (!list.is_array()) Fail("/bufferViews", "an array");
            views = list.size();
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string place = Ptr("bufferViews", i);
                // The default is the largest 64-bit value, so a view without a buffer, or one that
                // is not an object at all, fails the range test on the next line instead of
                // passing as buffer 0.
                const std::uint64_t buffer = Whole(list[i], "buffer", place, ~0ull);
                if (buffer >= bufferBytes.size())
                    Fail(place + "/buffer",
                         "one of the file's " + std::to_string(bufferBytes.size()) + " buffers");
                const std::uint64_t offset = Whole(list[i], "byteOffset", place, 0);
                const std::uint64_t length = Whole(list[i], "byteLength", place, 0);
                // Both terms are at most 2^32, so the sum cannot wrap. In a buffer of 100 bytes,
                // offset 60 with length 40 passes and offset 60 with length 41 fails.
                if (offset + length > bufferBytes[buffer])
                    Fail(place + "/byteLength",
                         "a view inside its buffer (offset + length at most " +
                             std::to_string(bufferBytes[buffer]) + " bytes)");
            }
        }
        if (doc.contains("images")) {
            const nlohmann::json& list = doc["images"];
            if (!list.is_array()) Fail("/images", "an array");
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string place = Ptr("images", i);
                if (!list[i].is_object() || list[i].contains("uri") ||
                    !list[i].contains("bufferView"))
                    Fail(place, "an image inside the file (a bufferView, no uri)");
                // ReadImage later follows this index without testing it again, so it must be
                // proved here.
                if (Whole(list[i], "bufferView", place, 0) >= views)
                    Fail(place + "/bufferView", "one of the file's bufferViews");
            }
        }
    }

    // Null until ReadModelOrThrow points it at the parsed document. It is not owned, and that
    // document must stay alive and unchanged while the Reader or a View made from it is in use.
    const tinygltf::Model* m = nullptr;

    // An accessor, checked: its kind, and that every element lies inside its view.
    struct View {
        // Points into the parsed document's buffer; nothing is copied until Float or Whole reads
        // an element.
        const std::uint8_t* data = nullptr;
        std::size_t stride = 0, count = 0;
        int componentType = 0;
        int components = 0;
        bool normalized = false;
        std::string place;
    };
    // Turns an accessor index into a View whose elements 0 to count - 1 can be read with no
    // further bounds test. `usedAt` is blamed for a bad index, the accessor or its view for the
    // rest. The caller lists the component types it can read, and Float and Whole depend on that
    // list, since their switches do not report an unexpected type.
    View Access(int index, const std::string& usedAt, std::initializer_list<int> componentTypes,
                int components, std::size_t maxCount) const {
        if (index < 0 || std::size_t(index) >= m->accessors.size())
            Fail(usedAt, "one of the file's " + std::to_string(m->accessors.size()) + " accessors");
        const tinygltf::Accessor& a = m->accessors[std::size_t(index)];
        View v;
        v.place = Ptr("accessors", std::size_t(index));
        if (a.sparse.isSparse) Fail(v.place + "/sparse", "no sparse accessor");
        // An accessor may legally have no bufferView, which tinygltf gives as -1; there would be
        // no bytes to point at, so it is refused.
        if (a.bufferView < 0 || std::size_t(a.bufferView) >= m->bufferViews.size())
            Fail(v.place + "/bufferView", "one of the file's bufferViews");
        bool typeOk = false;
        for (int t : componentTypes) typeOk = typeOk || a.componentType == t;
        if (!typeOk) Fail(v.place + "/componentType", "a component type this attribute can have");
        const int n = tinygltf::GetNumComponentsInType(std::uint32_t(a.type));
        // An element kind tinygltf does not know gives a negative number, which fails here too,
        // before `n` is used as a size.
        if (n != components)
            Fail(v.place + "/type", std::to_string(components) + " components an element");
        // Zero is refused first because the end is worked out from count - 1, which would wrap.
        // `maxCount` also bounds the memory that the caller then sets aside for the elements.
        if (a.count == 0 || a.count > maxCount)
            Fail(v.place + "/count", "from 1 to " + std::to_string(maxCount) + " elements");
        const tinygltf::BufferView& bv = m->bufferViews[std::size_t(a.bufferView)];
        if (bv.buffer < 0 || std::size_t(bv.buffer) >= m->buffers.size())
            Fail(Ptr("bufferViews", std::size_t(a.bufferView), "buffer"), "a buffer");
        const std::vector<unsigned char>& data = m->buffers[std::size_t(bv.buffer)].data;
        const std::uint64_t element =
            std::uint64_t(tinygltf::GetComponentSizeInBytes(std::uint32_t(a.componentType))) *
            std::uint64_t(n);
        // A byteStride of 0 means that the elements are packed with no gap, so the step is the
        // element's own size.
        const std::uint64_t stride = bv.byteStride ? bv.byteStride : element;
        // A stride below the element's size would make neighbours overlap; 252 is the largest that
        // glTF allows.
        if (stride < element || stride > 252)
            Fail(Ptr("bufferViews", std::size_t(a.bufferView), "byteStride"),
                 "a stride of at least one element and at most 252 bytes");
        // The last element needs its own bytes but not the gap after it. For 3 elements of 12
        // bytes with stride 16 and byteOffset 4, the end is 4 + 16 * 2 + 12 = 48, not 52, so a
        // view of 48 bytes is enough.
        const std::uint64_t end =
            std::uint64_t(a.byteOffset) + stride * (std::uint64_t(a.count) - 1) + element;
        if (end > bv.byteLength || std::uint64_t(bv.byteOffset) + bv.byteLength > data.size())
            Fail(v.place + "/count", std::to_string(a.count) + " elements inside bufferView " +
                                         std::to_string(a.bufferView) + " (" +
                                         std::to_string(bv.byteLength) + " bytes)");
        // The two offsets add up: the view's is from the start of the buffer, the accessor's from
        // the start of the view.
        v.data = data.data() + bv.byteOffset + a.byteOffset;
        v.stride = std::size_t(stride);
        v.count = a.count;
        v.componentType = a.componentType;
        v.components = n;
        v.normalized = a.normalized;
        return v;
    }

    // Element i's component c as a number (normalised integers to 0..1).
    static float Float(const View& v, std::size_t i, int c) {
        // The stride steps between elements, while components within an element are packed. Wider
        // types are copied out with memcpy because `p` need not be aligned for them.
        const std::uint8_t* p = v.data + i * v.stride;
        switch (v.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p + 4 * c, 4);
                return f;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                // As a normalised byte 255 gives 1.0 and 51 gives 0.2; without the flag they stay
                // 255.0 and 51.0.
                return v.normalized ? float(p[c]) / 255.0f : float(p[c]);
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t s;
                std::memcpy(&s, p + 2 * c, 2);
                return v.normalized ? float(s) / 65535.0f : float(s);
            }
            // Not reached from the callers here: the accessors they read with Float are limited to
            // float, unsigned byte and unsigned short.
            default:
                return 0.0f;
        }
    }
    // Reads indices and joint numbers as they are stored, ignoring `normalized`, since scaling
    // would destroy an index.
    static std::uint32_t Whole(const View& v, std::size_t i, int c) {
        const std::uint8_t* p = v.data + i * v.stride;
        switch (v.componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return p[c];
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                std::uint16_t s;
                std::memcpy(&s, p + 2 * c, 2);
                return s;
            }
            // Stands for unsigned int, the one other type that an accessor read this way is
            // allowed to have.
            default: {
                std::uint32_t u;
                std::memcpy(&u, p + 4 * c, 4);
                return u;
            }
        }
    }
    template <int N>
    std::vector<glm::vec<N, float>> Floats(const View& v) const {
        // N must equal the component count that the View was checked for; a larger N would read
        // beyond the element.
        std::vector<glm::vec<N, float>> out(v.count);
        for (std::size_t i = 0; i < v.count; ++i) {
            for (int c = 0; c < N; ++c) {
                out[i][c] = Float(v, i, c);
                // A NaN or infinity in a float accessor refuses the file here, so the arithmetic
                // on normals and weights starts from finite numbers.
                if (!std::isfinite(out[i][c])) Fail(v.place, "finite numbers");
            }
        }
        return out;
    }

    // Builds one primitive with its vertex attributes as parallel arrays, one entry per position.
    // Positions are required; normals, texture coordinates and joints with weights stay empty when
    // absent. Joint numbers are not compared with a skin here, because the mesh does not know its
    // skin; ReadModelOrThrow does that when it reaches the nodes.
    ModelPart ReadPart(std::size_t meshIndex, std::size_t primIndex) const {
        const tinygltf::Primitive& prim = m->meshes[meshIndex].primitives[primIndex];
        const std::string place =
            Ptr("meshes", meshIndex, "primitives/" + std::to_string(primIndex));
        if (prim.mode != TINYGLTF_MODE_TRIANGLES) Fail(place + "/mode", "triangles (4)");
        if (!prim.targets.empty()) Fail(place + "/targets", "no morph targets");
        const auto attribute = [&](const char* name) {
            auto it = prim.attributes.find(name);
            // Absent becomes -1, which the callers below test before they hand the index to
            // Access.
            return it == prim.attributes.end() ? -1 : it->second;
        };
        const std::string attributes = place + "/attributes/";
        ModelPart part;
        MeshData& mesh = part.mesh;
        const int position = attribute("POSITION");
        if (position < 0) Fail(attributes + "POSITION", "the vertices' positions");
        constexpr int kFloat = TINYGLTF_COMPONENT_TYPE_FLOAT;
        constexpr int kByte = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
        constexpr int kShort = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
        const View positions =
            Access(position, attributes + "POSITION", {kFloat}, 3, kMaxModelVertices);
        mesh.positions = Floats<3>(positions);
        // The vertex count that the other attributes and the indices are held to.
        const std::size_t n = positions.count;
        const auto sameCount = [&](const View& v, const char* name) {
            if (v.count != n)
                Fail(attributes + name,
                     "as many elements as the positions (" + std::to_string(n) + ")");
        };
        if (const int normal = attribute("NORMAL"); normal >= 0) {
            const View v = Access(normal, attributes + "NORMAL", {kFloat}, 3, kMaxModelVertices);
            sameCount(v, "NORMAL");
            mesh.normals = Floats<3>(v);
            // Normalising a vector of almost no length would divide by about zero and give NaN, so
            // such a normal becomes straight up instead. The others are brought to length 1.
            for (glm::vec3& nrm : mesh.normals)
                nrm = glm::length(nrm) > 1e-12f ? glm::normalize(nrm) : glm::vec3(0, 1, 0);
        }
        if (const int uv = attribute("TEXCOORD_0"); uv >= 0) {
            const View v = Access(uv, attributes + "TEXCOORD_0", {kFloat, kByte, kShort}, 2,
                                  kMaxModelVertices);
            sameCount(v, "TEXCOORD_0");
            mesh.uvs = Floats<2>(v);
        }
        const int joints = attribute("JOINTS_0"), weights = attribute("WEIGHTS_0");
        // Either one alone cannot skin a vertex. The fault names the missing attribute, not the
        // one that is there.
        if ((joints < 0) != (weights < 0))
            Fail(attributes + (joints < 0 ? "JOINTS_0" : "WEIGHTS_0"),
                 "joints and weights together");
        if (joints >= 0) {
            const View j =
                Access(joints, attributes + "JOINTS_0", {kByte, kShort}, 4, kMaxModelVertices);
            const View w = Access(weights, attributes + "WEIGHTS_0", {kFloat, kByte, kShort}, 4,
                                  kMaxModelVertices);
            sameCount(j, "JOINTS_0");
            sameCount(w, "WEIGHTS_0");
            mesh.joints.resize(n);
            mesh.weights = Floats<4>(w);
            for (std::size_t i = 0; i < n; ++i) {
                // The cast loses nothing, since the accessor was limited to bytes and 16-bit
                // numbers.
                for (int c = 0; c < 4; ++c) mesh.joints[i][c] = std::uint16_t(Whole(j, i, c));
                glm::vec4& wt = mesh.weights[i];
                // Negative weights are cut to 0 before the sum, so they cannot cancel others. Then
                // the four are scaled to add up to 1: (-0.5, 0.6, 0.2, 0) becomes (0, 0.75, 0.25,
                // 0).
                wt = glm::max(wt, glm::vec4(0.0f));
                const float sum = wt.x + wt.y + wt.z + wt.w;
                // A vertex whose weights are all about zero follows its first joint entirely;
                // dividing by the sum would give NaN or huge weights.
                wt = sum > 1e-6f ? wt / sum : glm::vec4(1, 0, 0, 0);
            }
        }
        if (prim.indices >= 0) {
            // Three indices per allowed vertex is the ceiling, larger than for the attributes
            // because triangles share vertices.
            const View v = Access(prim.indices, place + "/indices",
                                  {kByte, kShort, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT}, 1,
                                  3 * kMaxModelVertices);
            mesh.indices.resize(v.count);
            for (std::size_t i = 0; i < v.count; ++i) {
                mesh.indices[i] = Whole(v, i, 0);
                // An index equal to the count is already one too far: with 24 vertices the last
                // good one is 23.
                if (mesh.indices[i] >= n)
                    Fail(place + "/indices", "indices below the " + std::to_string(n) +
                                                 " vertices (element " + std::to_string(i) +
                                                 " is " + std::to_string(mesh.indices[i]) + ")");
            }
        } else {
            // Without indices the vertices form triangles in the order they are stored, so 6
            // vertices get 0 to 5 and make two triangles. From here on both kinds of primitive
            // look the same.
            for (std::uint32_t i = 0; i < n; ++i) mesh.indices.push_back(i);
        }
        // The fault points at the indices when there are any, otherwise at the positions, whose
        // count then decides the number of triangles.
        if (mesh.indices.empty() || mesh.indices.size() % 3 != 0)
            Fail(place + (prim.indices >= 0 ? "/indices" : "/attributes/POSITION"),
                 "whole triangles (a count that is a multiple of 3)");
        if (prim.material >= 0 && std::size_t(prim.material) >= m->materials.size())
            Fail(place + "/material", "one of the file's materials");
        // Stays -1 when the primitive names no material, so users of the part must allow for that.
        part.material = prim.material;
        return part;
    }

    ModelMaterial ReadMaterial(std::size_t i, std::vector<int>& imageSamplers) const {
        const tinygltf::Material& src = m->materials[i];
        const std::string place = Ptr("materials", i);
        ModelMaterial mat;
        const std::vector<double>& base = src.pbrMetallicRoughness.baseColorFactor;
        if (base.size() != 4) Fail(place + "/pbrMetallicRoughness/baseColorFactor", "4 numbers");
        // Colours outside 0 to 1 are cut to the range, not refused: 1.5 becomes 1.
        for (int c = 0; c < 4; ++c)
            mat.baseColour[c] = float(std::clamp(base[std::size_t(c)], 0.0, 1.0));
        const std::vector<double>& emissive = src.emissiveFactor;
        if (emissive.size() != 3) Fail(place + "/emissiveFactor", "3 numbers");
        for (int c = 0; c < 3; ++c)
            mat.emissive[c] = float(std::clamp(emissive[std::size_t(c)], 0.0, 1.0));
        // Infinities are gone after the clamp, but a NaN passes through it because every
        // comparison with it is false. One NaN makes the whole sum NaN, so a single test covers
        // all seven numbers.
        if (!std::isfinite(mat.baseColour.x + mat.baseColour.y + mat.baseColour.z +
                           mat.baseColour.w + mat.emissive.x + mat.emissive.y + mat.emissive.z))
            Fail(place, "finite colours");
        mat.doubleSided = src.doubleSided;
        // The other alpha modes, MASK among them, leave blending off.
        mat.blend = src.alphaMode == "BLEND";
        const int texture = src.pbrMetallicRoughness.baseColorTexture.index;
        if (texture >= 0) {
            if (std::size_t(texture) >= m->textures.size())
                Fail(place + "/pbrMetallicRoughness/baseColorTexture/index",
                     "one of the file's textures");
            const tinygltf::Texture& t = m->textures[std::size_t(texture)];
            if (t.source < 0 || std::size_t(t.source) >= m->images.size())
                Fail(Ptr("textures", std::size_t(texture), "source"), "one of the file's images");
            if (t.sampler >= 0) {
                if (std::size_t(t.sampler) >= m->samplers.size())
                    Fail(Ptr("textures", std::size_t(texture), "sampler"),
                         "one of the file's samplers");
                // The horizontal wrap alone decides for both directions, and mirrored repeat
                // counts as repeat. A texture without a sampler leaves the field at its default.
                mat.repeat = m->samplers[std::size_t(t.sampler)].wrapS !=
                             TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
            }
            // The index is that of the image, not of the texture, so two textures over one image
            // lead to the same entry in the model's images.
            mat.baseImage = t.source;
            imageSamplers[std::size_t(t.source)] = 1;
        }
        return mat;
    }

    // Copies the compressed PNG and reads its size from the header; no pixels are decoded. The
    // view and buffer are followed without tests because CheckRanges has proved them for every
    // image, so it must have run first.
    ModelImage ReadImage(std::size_t i) const {
        const tinygltf::Image& src = m->images[i];
        const std::string place = Ptr("images", i);
        const tinygltf::BufferView& bv = m->bufferViews[std::size_t(src.bufferView)];
        const std::vector<unsigned char>& data = m->buffers[std::size_t(bv.buffer)].data;
        ModelImage image;
        image.png.assign(data.begin() + std::ptrdiff_t(bv.byteOffset),
                         data.begin() + std::ptrdiff_t(bv.byteOffset + bv.byteLength));
        static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        // 24 bytes cover the signature (8), the first chunk's length (4) and type (4), and the
        // width and height (4 each). The size test must come first, as the other two read within
        // those bytes.
        if (image.png.size() < 24 || !std::equal(kSignature, kSignature + 8, image.png.begin()) ||
            std::memcmp(&image.png[12], "IHDR", 4) != 0)
            Fail(place, "a PNG image");
        // PNG stores its numbers highest byte first, the reverse of glTF, so Little32 would not
        // do: 00 00 02 00 in hex is 512.
        const auto big = [&](std::size_t at) {
            return std::uint32_t(image.png[at]) << 24 | std::uint32_t(image.png[at + 1]) << 16 |
                   std::uint32_t(image.png[at + 2]) << 8 | std::uint32_t(image.png[at + 3]);
        };
        const std::uint32_t w = big(16), h = big(20);
        // Tested while still unsigned, so a huge value cannot turn negative in the casts to int
        // below.
        if (w == 0 || h == 0 || w > kMaxModelTextureSide || h > kMaxModelTextureSide)
            Fail(place, "a PNG of at most " + std::to_string(kMaxModelTextureSide) + "x" +
                            std::to_string(kMaxModelTextureSide) + " pixels (this one is " +
                            std::to_string(w) + "x" + std::to_string(h) + ")");
        image.width = int(w);
        image.height = int(h);
        return image;
    }
};

// tinygltf asks for each image as it reads; ours are decoded later, and only when drawn.
bool KeepImageForLater(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                       const unsigned char*, int, void*) {
    // True tells tinygltf that the image was taken; false would make the whole load fail. The
    // bytes stay in the buffer, where ReadImage finds them.
    return true;
}

}  // namespace

namespace {

// Works from the outside in: the container, the raw JSON's ranges, tinygltf's parse, then the
// parts of the model. Each stage relies on the ones before it, so their order must be kept. The
// result holds its own copies and does not depend on `bytes` or on the parsed document.
Model ReadModelOrThrow(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    Reader r{file};
    // The container: header, the JSON chunk, the binary chunk.
    if (bytes.size() > kMaxModelFileBytes)
        r.Fail(At(0), "a file of at most " + std::to_string(kMaxModelFileBytes >> 20) + " MiB");
    // 20 bytes are the 12 of the file header and the 8 of the first chunk's header; with them
    // present, the Little32 calls up to offset 16 stay inside.
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0)
        r.Fail(At(0), "a glTF binary file (it begins with \"glTF\")");
    if (Little32(bytes, 4) != 2) r.Fail(At(4), "glTF version 2");
    // The length must match exactly, so both a truncated file and one with bytes added at the end
    // are refused.
    if (Little32(bytes, 8) != bytes.size())
        r.Fail(At(8), "the file's length, " + std::to_string(bytes.size()) + " bytes");
    // Held in 64 bits so that adding 20 to a length near 2^32 cannot wrap round and pass the test
    // below.
    const std::uint64_t jsonBytes = Little32(bytes, 12);
    if (Little32(bytes, 16) != 0x4E4F534Au) r.Fail(At(16), "the JSON chunk first");
    if (20 + jsonBytes > bytes.size())
        r.Fail(At(12), "a JSON chunk inside the file (" + std::to_string(bytes.size() - 20) +
                           " bytes are left)");
    std::uint64_t binBytes = 0;
    const std::uint64_t binAt = 20 + jsonBytes;
    // A file may end after its JSON. binBytes then stays 0, and CheckRanges refuses a buffer that
    // claims any bytes.
    if (binAt < bytes.size()) {
        // The chunk's own 8-byte header must fit before its type is read. With 100 bytes of JSON
        // it starts at 120 and its data at 128.
        if (binAt + 8 > bytes.size() || Little32(bytes, binAt + 4) != 0x004E4942u)
            r.Fail(At(binAt), "a binary chunk after the JSON");
        binBytes = Little32(bytes, binAt);
        if (binAt + 8 + binBytes > bytes.size())
            r.Fail(At(binAt), "a binary chunk inside the file (" +
                                  std::to_string(bytes.size() - binAt - 8) + " bytes are left)");
    }
    const std::string_view json(reinterpret_cast<const char*>(bytes.data() + 20),
                                std::size_t(jsonBytes));
    // Counted from the start of the JSON text, hence the 20 added to name the byte in the file.
    std::size_t deep = 0;
    if (!JsonNestingWithin(json, kMaxJsonNesting, &deep))
        r.Fail(At(20 + deep),
               "brackets nested at most " + std::to_string(kMaxJsonNesting) + " deep");
    // With exceptions switched off, bad JSON comes back as a discarded value, which is turned into
    // a DataError like every other fault here.
    const nlohmann::json raw = nlohmann::json::parse(json, nullptr, false);
    if (raw.is_discarded()) r.Fail(At(20), "a JSON chunk of JSON");
    r.CheckRanges(raw, binBytes);

    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(KeepImageForLater, nullptr);
    // Each callback that would look for, read or write a file reports failure, so the load cannot
    // draw on anything but `bytes`.
    tinygltf::FsCallbacks noFiles{};
    noFiles.FileExists = [](const std::string&, void*) { return false; };
    noFiles.ExpandFilePath = [](const std::string& p, void*) { return p; };
    noFiles.ReadWholeFile = [](std::vector<unsigned char>*, std::string* err, const std::string&,
                               void*) {
        if (err) *err = "no outside files";
        return false;
    };
    noFiles.WriteWholeFile = [](std::string*, const std::string&, const std::vector<unsigned char>&,
                                void*) { return false; };
    loader.SetFsCallbacks(noFiles);
    tinygltf::Model gltf;
    std::string error, warning;
    if (!loader.LoadBinaryFromMemory(&gltf, &error, &warning, bytes.data(),
                                     static_cast<unsigned int>(bytes.size()))) {
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        r.Fail(At(20), "glTF that tinygltf reads (" + error + ")");
    }
    // From here Access and the Read methods may be used. `gltf` is local, so neither the Reader
    // nor its Views may outlive this function.
    r.m = &gltf;

    Model model;
    model.file = file;
    if (gltf.nodes.size() > std::size_t(kMaxModelNodes))
        r.Fail("/nodes", "at most " + std::to_string(kMaxModelNodes) + " nodes");
    std::vector<int> imageUsed(gltf.images.size(), 0);
    for (std::size_t i = 0; i < gltf.materials.size(); ++i)
        model.materials.push_back(r.ReadMaterial(i, imageUsed));
    for (std::size_t i = 0; i < gltf.images.size(); ++i) model.images.push_back(r.ReadImage(i));
    for (std::size_t i = 0; i < gltf.meshes.size(); ++i) {
        // Meshes, like materials, images, skins and nodes, are added in the file's order, one for
        // one, so the file's indices stay valid in the model.
        std::vector<ModelPart>& parts = model.meshes.emplace_back();
        for (std::size_t p = 0; p < gltf.meshes[i].primitives.size(); ++p)
            parts.push_back(r.ReadPart(i, p));
    }
    for (std::size_t i = 0; i < gltf.skins.size(); ++i) {
        const tinygltf::Skin& src = gltf.skins[i];
        const std::string place = Ptr("skins", i);
        ModelSkin skin;
        if (src.joints.empty() || src.joints.size() > std::size_t(kMaxModelJoints))
            r.Fail(place + "/joints", "from 1 to " + std::to_string(kMaxModelJoints) + " joints");
        for (std::size_t j = 0; j < src.joints.size(); ++j) {
            if (src.joints[j] < 0 || std::size_t(src.joints[j]) >= gltf.nodes.size())
                r.Fail(place + "/joints/" + std::to_string(j), "one of the file's nodes");
            skin.joints.push_back(src.joints[j]);
        }
        // Identity stands for joints without matrices, as glTF defines; a skin that has an
        // accessor overwrites them all below.
        skin.inverseBind.assign(skin.joints.size(), glm::mat4(1.0f));
        if (src.inverseBindMatrices >= 0) {
            const Reader::View v = r.Access(src.inverseBindMatrices, place + "/inverseBindMatrices",
                                            {TINYGLTF_COMPONENT_TYPE_FLOAT}, 16, kMaxModelJoints);
            // More matrices than joints are accepted and the extra ones ignored; fewer would leave
            // joints without one.
            if (v.count < skin.joints.size())
                r.Fail(v.place + "/count", "a matrix for each of the skin's " +
                                               std::to_string(skin.joints.size()) + " joints");
            for (std::size_t j = 0; j < skin.joints.size(); ++j)
                for (int c = 0; c < 16; ++c) {
                    // Both glTF and glm store matrices by column, so c / 4 is the column and c % 4
                    // the row: number 13 goes to column 3, row 1, the y of the translation.
                    skin.inverseBind[j][c / 4][c % 4] = Reader::Float(v, j, c);
                    if (!std::isfinite(skin.inverseBind[j][c / 4][c % 4]))
                        r.Fail(v.place, "finite numbers");
                }
        }
        model.skins.push_back(std::move(skin));
    }
    // Nodes come last because their mesh and skin numbers are checked against the lists already
    // built.
    for (std::size_t i = 0; i < gltf.nodes.size(); ++i) {
        const tinygltf::Node& src = gltf.nodes[i];
        const std::string place = Ptr("nodes", i);
        ModelNode node;
        node.name = src.name;
        if (src.mesh >= 0 && std::size_t(src.mesh) >= model.meshes.size())
            r.Fail(place + "/mesh", "one of the file's meshes");
        if (src.skin >= 0 && std::size_t(src.skin) >= model.skins.size())
            r.Fail(place + "/skin", "one of the file's skins");
        node.mesh = src.mesh;
        // A skin on a node without a mesh has nothing to deform and is dropped, so a node with a
        // skin is sure to have a mesh.
        node.skin = src.mesh >= 0 ? src.skin : -1;
        // Drawn nodes are bound to the owner's objects by name, so one without a name could not be
        // placed. Nodes without a mesh may be nameless.
        if (node.mesh >= 0 && node.name.empty())
            r.Fail(place + "/name", "the name of the object it follows");
        // Checked per node, since two nodes may use one mesh with different skins. All four
        // numbers of each vertex count, even those whose weight is 0: a skin of 20 joints allows 0
        // to 19.
        if (node.skin >= 0) {
            const std::size_t joints = model.skins[std::size_t(node.skin)].joints.size();
            for (std::size_t p = 0; p < model.meshes[std::size_t(node.mesh)].size(); ++p) {
                const MeshData& mesh = model.meshes[std::size_t(node.mesh)][p].mesh;
                const std::string at =
                    Ptr("meshes", std::size_t(node.mesh),
                        "primitives/" + std::to_string(p) + "/attributes/JOINTS_0");
                if (mesh.joints.empty()) r.Fail(at, "the joints of a skinned mesh");
                for (const glm::u16vec4& j : mesh.joints)
                    for (int c = 0; c < 4; ++c)
                        if (j[c] >= joints)
                            r.Fail(at, "joint indices below the skin's " + std::to_string(joints) +
                                           " joints (one is " + std::to_string(j[c]) + ")");
            }
        }
        model.nodes.push_back(std::move(node));
    }
    // The mesh type's own test has the last word on each part; an empty text means it found no
    // problem.
    for (const auto& parts : model.meshes)
        for (const ModelPart& part : parts)
            if (const std::string_view problem = part.mesh.Problem(); !problem.empty())
                r.Fail("/meshes", "drawable meshes (" + std::string(problem) + ")");
    return model;
}

Model ReadModelFileOrThrow(const std::string& path) {
    struct stat info {};
    // The kind and size are looked at before opening, so a directory or pipe is not read, and an
    // oversized file is refused without being loaded into memory.
    if (::stat(path.c_str(), &info) != 0)
        throw DataError(path, At(0), "a model file (there is none)");
    if (!S_ISREG(info.st_mode)) throw DataError(path, At(0), "a regular file");
    if (std::uint64_t(info.st_size) > kMaxModelFileBytes)
        throw DataError(path, At(0),
                        "a file of at most " + std::to_string(kMaxModelFileBytes >> 20) + " MiB");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(path, At(0), "a readable file");
    // The extra brackets round the first iterator are needed: without them the line would declare
    // a function named `bytes`.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // The size is tested again there, on the bytes that were really read.
    return ReadModelOrThrow(path, bytes);
}

}  // namespace

// The reader throws inside itself, where a fault can come from any depth; callers get results.
Result<Model> ReadModel(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    try {
        return ReadModelOrThrow(file, bytes);
    } catch (const DataError& e) {
        // DataError alone becomes a fault; other exceptions, such as std::bad_alloc, go on to the
        // caller.
        return e.AsFault();
    }
}

Result<Model> ReadModelFile(const std::string& path) {
    try {
        return ReadModelFileOrThrow(path);
    } catch (const DataError& e) {
        return e.AsFault();
    }
}

}  // namespace zorvi
