// Models: the reader's faults, binding to a scene's objects, and the draws that follow them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "platform/graphics/Model.h"
#include "platform/graphics/ModelArt.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/graphics/Visuals.h"

using namespace zorvi;

namespace {

// Set by the build. Fixtures come from its models folder, and ModelScene starts its engine on the
// same root.
const std::string kAssets = ZORVI_MODEL_TEST_ASSETS;

// Binary mode keeps the bytes as they are on disk; a file that cannot be opened gives an empty
// vector.
std::vector<std::uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fixture .glb taken apart into its JSON and binary chunk, to be broken and put together.
struct Glb {
    nlohmann::json doc;
    std::vector<std::uint8_t> bin;
    // Relies on the .glb layout: a 12-byte file header, then two chunks, each led by a 4-byte
    // length and a 4-byte type. The JSON therefore starts at byte 20; with 100 bytes of it, the
    // binary chunk's length is at 120 and its data at 128. The offsets are not checked, so the
    // fixture must be a sound file with both chunks.
    explicit Glb(const std::string& name) {
        const std::vector<std::uint8_t> b = Bytes(kAssets + "/models/" + name + ".glb");
        std::uint32_t jsonLength = 0, binLength = 0;
        std::memcpy(&jsonLength, &b[12], 4);
        doc = nlohmann::json::parse(b.begin() + 20, b.begin() + 20 + jsonLength);
        std::memcpy(&binLength, &b[20 + jsonLength], 4);
        bin.assign(b.begin() + 28 + jsonLength, b.begin() + 28 + jsonLength + binLength);
    }
    // Rebuilds the file from `doc` and `bin` with lengths that agree, so a test's own change is
    // the one thing wrong. A non-empty `text` takes the place of `doc`, for JSON that nlohmann
    // could not hold. It is padded with spaces to a multiple of four: 10 bytes become 12.
    std::vector<std::uint8_t> Pack(std::string text = "") const {
        if (text.empty()) text = doc.dump();
        while (text.size() % 4) text += ' ';
        // Room for the file header, which is filled in last because it holds the total length.
        std::vector<std::uint8_t> out(12);
        const auto word = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
        };
        word(std::uint32_t(text.size()));
        out.insert(out.end(), {'J', 'S', 'O', 'N'});
        out.insert(out.end(), text.begin(), text.end());
        word(std::uint32_t(bin.size()));
        out.insert(out.end(), {'B', 'I', 'N', 0});
        out.insert(out.end(), bin.begin(), bin.end());
        // The magic number, version 2 and the length of the whole file, this header included.
        const std::uint32_t header[3] = {0x46546C67u, 2, std::uint32_t(out.size())};
        std::memcpy(out.data(), header, 12);
        return out;
    }
};

// The fault a model's bytes give: "" when it reads.
std::string FaultOf(const std::vector<std::uint8_t>& bytes) {
    // The name passed here is the one the tests look for in the messages.
    const Result<Model> read = ReadModel("fixture.glb", bytes);
    return read ? "" : read.Error().message;
}

}  // namespace

TEST(ModelReader, ReadsMeshesMaterialsTexturesAndSkins) {
    const Model block = ReadModelFile(kAssets + "/models/Block.glb").Value();
    ASSERT_EQ(block.nodes.size(), 1u);
    EXPECT_EQ(block.nodes[0].name, "Block");
    ASSERT_EQ(block.meshes.size(), 1u);
    const MeshData& box = block.meshes[0][0].mesh;
    // Four corners for each of a box's six faces, and two triangles a face: 6 * 2 * 3 = 36
    // indices.
    EXPECT_EQ(box.positions.size(), 24u);
    EXPECT_EQ(box.indices.size(), 36u);
    EXPECT_EQ(box.uvs.size(), 24u);
    EXPECT_TRUE(box.Problem().empty());
    ASSERT_EQ(block.images.size(), 1u);
    EXPECT_EQ(block.images[0].width, 4);
    EXPECT_EQ(block.materials[0].baseImage, 0);
    EXPECT_TRUE(block.materials[0].repeat);

    const Model figure = ReadModelFile(kAssets + "/models/Figure.glb").Value();
    ASSERT_EQ(figure.skins.size(), 1u);
    // A skin lists its joints by node number, here nodes 1 and 2.
    EXPECT_EQ(figure.skins[0].joints, (std::vector<int>{1, 2}));
    EXPECT_FLOAT_EQ(figure.skins[0].inverseBind[1][3].y, -1.0f);  // Tip rests 1 m up
    const MeshData& bar = figure.meshes[0][0].mesh;
    ASSERT_EQ(bar.joints.size(), bar.positions.size());
    // A vertex names its joint by place in the skin's list, 0 or 1, not by node number. Below 1 m
    // the bar follows the first joint, from there up the second.
    for (std::size_t i = 0; i < bar.positions.size(); ++i)
        EXPECT_EQ(bar.joints[i].x, bar.positions[i].y < 1.0f ? 0 : 1);
    EXPECT_FLOAT_EQ(figure.materials[0].emissive.z, 0.3f);
}

// Starts each case from a sound fixture with one thing changed, then looks in the message for both
// the file's name and the place of the fault.
TEST(ModelReader, FaultsNameTheFileAndThePlace) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* place;  // expected in the message
    };
    std::vector<Case> cases;
    // Loads the fixture anew for each case, so no change leaks into the next. `change` may edit
    // the JSON or the binary chunk before they are packed.
    const auto broken = [&](const char* what, const char* model, const char* place, auto change) {
        Glb g(model);
        change(g);
        cases.push_back({what, g.Pack(), place});
    };
    {
        std::vector<std::uint8_t> truncated = Glb("Block").Pack();
        // The header still states the full length, so the fault is placed at byte 8, where that
        // length is stored.
        truncated.resize(truncated.size() - 40);
        cases.push_back({"a file cut short", truncated, "at byte 8:"});
        cases.push_back({"not a glTF file", {'P', 'K', 3, 4, 0, 0, 0, 0}, "at byte 0:"});
        // The brackets balance, so this is valid JSON and its depth is the only thing to refuse.
        cases.push_back({"brackets nested without end",
                         Glb("Block").Pack(R"({"asset":{"version":"2.0","extras":)" +
                                           std::string(500, '[') + std::string(500, ']') + "}}"),
                         "brackets nested at most 64 deep"});
        // Byte 20 is where the JSON text starts, after the file header and the chunk's length and
        // type.
        cases.push_back(
            {"JSON that is not JSON", Glb("Block").Pack("{\"asset\": "), "at byte 20:"});
    }
    broken("a buffer past the end of the binary chunk", "Block", "at /buffers/0/byteLength:",
           [](Glb& g) { g.doc["buffers"][0]["byteLength"] = g.bin.size() + 64; });
    // Only the offset moves. The view now starts 8 bytes before the end, so its unchanged length
    // runs over, and the length is what the fault names.
    broken("a view past the end of its buffer", "Block", "at /bufferViews/3/byteLength:",
           [](Glb& g) { g.doc["bufferViews"][3]["byteOffset"] = g.bin.size() - 8; });
    broken("an accessor past the end of its view", "Block",
           "at /accessors/0/count:", [](Glb& g) { g.doc["accessors"][0]["count"] = 25; });
    broken("an accessor of the wrong kind", "Block",
           "at /accessors/1/type:", [](Glb& g) { g.doc["accessors"][1]["type"] = "VEC2"; });
    // The fault belongs to the reference, not to the accessor list it points beyond.
    broken("an accessor that names none", "Block", "at /meshes/0/primitives/0/attributes/NORMAL:",
           [](Glb& g) { g.doc["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 40; });
    broken("indices naming no vertex", "Block", "at /meshes/0/primitives/0/indices:", [](Glb& g) {
        // The positions' bytes read as 16-bit numbers are far above 24.
        g.doc["accessors"][3]["bufferView"] = 0;
    });
    // The entry is replaced whole, leaving a path and no buffer view; the path has to be refused
    // rather than followed.
    broken("an image outside the file", "Block", "at /images/0:", [](Glb& g) {
        g.doc["images"][0] = {{"uri", "../../etc/passwd"}};
    });
    broken("a texture too large", "Block", "at /images/0:", [](Glb& g) {
        // A PNG holds its width 16 bytes in, after the signature and the first chunk's length and
        // type, highest byte first. The third byte counts 256s, so 0x10 there stands for 16 * 256
        // = 4096.
        const std::size_t at = g.doc["bufferViews"][4]["byteOffset"].get<std::size_t>() + 16;
        g.bin[at + 2] = 0x10;  // 4096 pixels wide
    });
    // The list shrinks to one joint while the upper vertices still name place 1 in it.
    broken("a joint the skin lacks", "Figure", "at /meshes/0/primitives/0/attributes/JOINTS_0:",
           [](Glb& g) { g.doc["skins"][0]["joints"] = {1}; });
    broken("a joint that is no node", "Figure",
           "at /skins/0/joints/1:", [](Glb& g) { g.doc["skins"][0]["joints"][1] = 9; });
    broken("a mesh drawn as lines", "Figure", "at /meshes/0/primitives/0/mode:", [](Glb& g) {
        g.doc["meshes"][0]["primitives"][0]["mode"] = 1;
    });
    for (const Case& c : cases) {
        const std::string fault = FaultOf(c.bytes);
        EXPECT_NE(fault.find("fixture.glb: "), std::string::npos) << c.what << ": " << fault;
        EXPECT_NE(fault.find(c.place), std::string::npos) << c.what << ": " << fault;
    }
    // The same fixture unbroken reads after a round trip through Glb, so the faults above come
    // from the changes and not from Pack.
    EXPECT_EQ(FaultOf(Glb("Figure").Pack()), "");

    // One path does not exist and the other is a folder, which Linux lets a program open but not
    // read as a file. Both have to end in the same fault, checked here by its fields instead of
    // its text.
    for (const char* missing : {"/no/such/model.glb", "/tmp"}) {
        const Result<Model> read = ReadModelFile(missing);
        ASSERT_FALSE(read) << missing;
        EXPECT_EQ(read.Error().file, missing);
        EXPECT_EQ(read.Error().place, "byte 0");
    }
}

namespace {
// Counts what a GPU would be given.
struct CountingRenderer : Renderer {
    // The counts double as handles: meshes from 1, textures from 101, so a texture's handle is not
    // zero and Textured() finds its draw.
    int meshes = 0, textures = 0;
    bool repeat = false;
    MeshHandle CreateMesh(const MeshData&) override { return MeshHandle(++meshes); }
    void DestroyMesh(MeshHandle) override {}
    TextureHandle CreateTexture(int, int, const std::vector<std::uint8_t>&) override {
        return TextureHandle(100 + ++textures);
    }
    TextureHandle CreateTexture(int w, int h, const std::vector<std::uint8_t>& rgba,
                                bool r) override {
        // Notes the flag of the latest texture, then hands over to the other overload, so a
        // texture counts once whichever is called.
        repeat = r;
        return CreateTexture(w, h, rgba);
    }
    void DestroyTexture(TextureHandle) override {}
    void Draw(const RenderFrame&) override {}
    std::vector<std::uint8_t> ReadPixels(int, int) override { return {}; }
};

struct ModelScene : testing::Test {
    Engine engine{EngineConfig{kAssets}};
    RenderSystem render;
    RenderFrame frame;
    void SetUp() override {
        engine.Log().SetEcho(false);
        // Registered before the load, which builds the scene's objects from the engine's types.
        RegisterGraphicsTypes(engine.Types());
        engine.SetScreenSize(320, 180);
        ASSERT_TRUE(engine.LoadSceneNow("ModelFixture"));
    }
    // The pointers lead into frame.meshes, so ask again after each BuildFrame instead of keeping
    // them.
    std::vector<const MeshDraw*> Textured() const {
        std::vector<const MeshDraw*> out;
        for (const MeshDraw& d : frame.meshes)
            if (d.texture) out.push_back(&d);
        return out;
    }
    // A rigid part has a negative firstJoint. Gives the first skinned draw, or null when there is
    // none.
    const MeshDraw* Skinned() const {
        for (const MeshDraw& d : frame.meshes)
            if (d.firstJoint >= 0) return &d;
        return nullptr;
    }
};
}  // namespace

// Builds a frame at rest, one after moving the block and turning a joint, and one with the block
// switched off, to show that draws take their matrices from the objects anew each time.
TEST_F(ModelScene, ModelsReplaceThePrimitivesTheyNameAndFollowTheirObjects) {
    CountingRenderer gpu;
    render.SetRenderer(&gpu);
    render.BuildFrame(engine, frame);
    // The block's model, the figure's, and the sphere; the boxes they replace are gone.
    ASSERT_EQ(frame.meshes.size(), 3u) << engine.Log().History().size();
    EXPECT_EQ(gpu.textures, 1);
    EXPECT_TRUE(gpu.repeat);
    ASSERT_EQ(Textured().size(), 1u);
    Object* block = engine.FindByPath("/Block");
    EXPECT_EQ(Textured()[0]->world, glm::mat4(block->LocalToWorld()));
    EXPECT_FALSE(frame.ground.visible);  // the figure's entry brings its own

    // The skinned part: at rest each joint matrix is the owner's own; a turned joint moves.
    const MeshDraw* figure = Skinned();
    ASSERT_NE(figure, nullptr);
    ASSERT_EQ(figure->jointCount, 2);
    const glm::mat4 owner = engine.FindByPath("/Figure")->LocalToWorld();
    // A joint's matrix is its world matrix times its inverse bind. At rest the two cancel: Tip
    // stands 1 m above the owner and its inverse bind goes 1 m down, which leaves the owner's own
    // matrix.
    for (int j = 0; j < 2; ++j)
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(frame.joints[std::size_t(figure->firstJoint + j)][c][r], owner[c][r],
                            1e-5f);
    EXPECT_FLOAT_EQ(figure->emissive.z, 0.3f);

    block->SetPosition({-4, 1, 0});
    engine.FindByPath("/Figure/Root/Tip")->SetEulerAngles({0, 0, 90});
    render.BuildFrame(engine, frame);
    EXPECT_EQ(Textured()[0]->world, glm::mat4(block->LocalToWorld()));
    // Place 1 in the skin's list is Tip. firstJoint is read from the new frame, since the last
    // one's draws are gone.
    const glm::mat4 tip = frame.joints[std::size_t(Skinned()->firstJoint + 1)];
    // The bar's top (2 m up at rest) now lies beside the tip instead of above it.
    const glm::vec3 top = glm::vec3(tip * glm::vec4(0, 2, 0, 1));
    // The inverse bind takes (0, 2, 0) to 1 m above the tip, and the quarter turn lays that metre
    // sideways. So y is the tip's own height of 1, and x is 1 m to either side of the figure's 2.
    EXPECT_NEAR(top.y, 1.0f, 1e-4f);
    EXPECT_NEAR(std::abs(top.x - 2.0f), 1.0f, 1e-4f);

    // An inactive object's part is not drawn, and its primitive stays hidden.
    block->SetActive(false);
    // What remains is the figure's model and the sphere. Had the block's box come back, there
    // would be three.
    render.BuildFrame(engine, frame);
    EXPECT_TRUE(Textured().empty());
    EXPECT_EQ(frame.meshes.size(), 2u);
    EXPECT_TRUE(engine.Log().History().empty());
}

// The count is three both with models and without, so the textures, joints and ground are what
// tell the two apart.
TEST_F(ModelScene, HeadlessDecodesNoTextureAndArtOffDrawsThePrimitives) {
    render.BuildFrame(engine, frame);  // no renderer: what a headless run builds
    EXPECT_EQ(frame.meshes.size(), 3u);
    EXPECT_TRUE(Textured().empty());

    // Without the figure's entry nothing replaces the scene's ground, so it shows again.
    render.Art().SetEnabled(false);
    render.BuildFrame(engine, frame);
    EXPECT_EQ(frame.meshes.size(), 3u);  // the two boxes and the sphere
    EXPECT_EQ(Skinned(), nullptr);
    EXPECT_TRUE(frame.joints.empty());
    EXPECT_TRUE(frame.ground.visible);
}

TEST_F(ModelScene, AnOwnerLackingANameDrawsItsPrimitivesAndSaysWhichOnce) {
    // The tip joint goes under another name: the figure's model cannot bind.
    engine.FindByPath("/Figure/Root/Tip")->SetName("Finger");
    // Several frames, because a failed binding must be reported once and not with each frame.
    for (int i = 0; i < 3; ++i) render.BuildFrame(engine, frame);
    EXPECT_EQ(Skinned(), nullptr);
    EXPECT_EQ(frame.meshes.size(), 3u);  // the block's model, the figure's box, the sphere
    ASSERT_EQ(engine.Log().History().size(), 1u);
    const std::string& message = engine.Log().History()[0].message;
    EXPECT_NE(message.find("Figure.glb: at /skins/0/joints/1: expected an object named \"Tip\" "
                           "at or below /Figure"),
              std::string::npos)
        << message;

    // A rigid part whose name is neither the owner's (here its stand-in's) nor a descendant's.
    const Model* block = render.Art().ModelNamed(engine, "Block");
    ASSERT_NE(block, nullptr);
    // With `as` set the owner answers to Crate, so the model's node named Block finds no match
    // although the object itself is called Block.
    ArtEntry entry;
    entry.as = "Crate";
    const Result<ArtBinding> bound = BindModel(*block, entry, *engine.FindByPath("/Block"));
    ASSERT_FALSE(bound) << "bound";
    EXPECT_EQ(bound.Error().place, "/nodes/0/name");
    EXPECT_EQ(bound.Error().expected, "an object named \"Block\" at or below /Block");
}

TEST(ArtFile, FaultsNameTheKey) {
    // The process id keeps test runs at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zorvi-art-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "art.json").string();
    struct Case {
        const char* json;
        const char* place;
    };
    // A required key that is absent is placed where it would stand, such as /models/0/hide. The
    // entry with neither a scene nor a template is placed at the entry itself, as no single key is
    // to blame.
    const Case cases[] = {
        {R"({"models": {}})", "at /models:"},
        {R"({"models": [{"scene": "A", "objects": [], "hide": []}]})", "at /models/0/model:"},
        {R"({"models": [{"model": "M", "hide": []}]})", "at /models/0:"},
        {R"({"models": [{"model": "M", "template": "T"}]})", "at /models/0/hide:"},
        {R"({"models": [{"model": "M", "template": "T", "hide": [], "ground": 1}]})",
         "at /models/0/ground:"},
        {R"({"models": [{"model": "M", "template": "T", "hide": [], "colour": 1}]})",
         "at /models/0/colour:"},
        {R"({"models": [], "extra": 1})", "at /extra:"},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // it is read.
        std::ofstream(path) << c.json;
        const auto read = ReadArtFile(path);
        ASSERT_FALSE(read) << c.json;
        EXPECT_NE(read.Error().message.find(c.place), std::string::npos) << read.Error().message;
    }
    std::filesystem::remove_all(dir);
    // The folder is gone by now, and a missing file counts as an empty list, not a fault.
    EXPECT_TRUE(ReadArtFile(path).Value().empty());  // no art.json: no modelled art
}
