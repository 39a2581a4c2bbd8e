// Hostile and broken data files: every fault is a data error naming file and place, and limits
// on size, nesting and template chains hold before anything can exhaust the stack or memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Engine.h"
#include "platform/core/SceneBuilder.h"
#include "platform/core/tests/TestComponents.h"

using namespace zorvi;
using namespace zorvi::test;
namespace fs = std::filesystem;

namespace {
// An assets folder of its own per test, so parallel runs never share files.
struct Hostile : testing::Test {
    fs::path root;
    std::unique_ptr<Engine> engine;
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zorvi-hostile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "scenes");
        fs::create_directories(root / "templates");
        engine = std::make_unique<Engine>(EngineConfig{root.string()});
        engine->Log().SetEcho(false);
        RegisterTestTypes(*engine);
    }
    void TearDown() override {
        engine.reset();
        fs::remove_all(root);
    }
    void Write(const std::string& relative, const std::string& text) {
        std::ofstream(root / relative, std::ios::binary) << text;
    }
    // The fault of loading scene "S", as "FILE | PLACE | EXPECTED" with FILE relative to root.
    std::string FaultOfScene() {
        const auto built = SceneBuilder(*engine).BuildScene("S");
        if (built) return "no fault";
        const Fault& e = built.Error();
        return fs::path(e.file).lexically_relative(root).string() + " | " + e.place + " | " +
               e.expected;
    }
};

std::string Nested(size_t depth) {
    return "{\"objects\": [], \"comment\": " + std::string(depth, '[') + std::string(depth, ']') +
           "}";
}
}  // namespace

TEST_F(Hostile, ParseFaultsAreDataFaultsWithTheirPlace) {
    struct Case {
        std::string text;
        std::string fault;  // a part of "FILE | PLACE | EXPECTED"
    };
    const std::vector<Case> cases = {
        {R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})", "number overflow"},
        {R"({"objects": [{"name": "A", "position": [-1e400, 0, 0]}]})", "number overflow"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": )"
         R"(99999999999999999999999}]}]})",
         "/objects/0/components/0/count | a whole number"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "speed": 1e39}]}]})",
         "/objects/0/components/0/speed | a number within 32 bits"},
        {R"({"objects": [{"name": "A", "position": [0, -3.5e38, 0]}]})",
         "/objects/0/position/1 | a number within 32 bits"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "speed": "fast"}]}]})",
         "/objects/0/components/0/speed | a number"},
        // The largest float as it is written, which as a double lies just above it.
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", )"
         R"("speed": -3.4028235e38}]}]})",
         "no fault"},
        {R"({"objects": [)", "scenes/S.json | byte 14 | valid JSON"},
        {Nested(100000), "brackets nested at most 256 deep"},
        {Nested(240), "no fault"},
        {"{\"objects\": []}" + std::string((16u << 20) + 1, ' '), "a file of at most 16 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        Write("scenes/S.json", c.text);
        EXPECT_NE(FaultOfScene().find(c.fault), std::string::npos) << FaultOfScene();
    }
    fs::remove(root / "scenes/S.json");
    fs::create_directories(root / "scenes/S.json");
    EXPECT_EQ(FaultOfScene(), "scenes/S.json |  | a readable file");
}

TEST_F(Hostile, ANumberOutOfRangeInATemplateFailsTheSceneThatNamesIt) {
    Write("templates/Big.json", R"({"name": "Big", "scale": [1e400, 1, 1]})");
    Write("scenes/S.json", R"({"objects": [{"template": "Big"}]})");
    EXPECT_NE(FaultOfScene().find("templates/Big.json |  | valid JSON"), std::string::npos);
    EXPECT_FALSE(engine->LoadSceneNow("S"));  // logged, and the engine runs on
    EXPECT_NE(engine->Log().History().back().message.find("Big.json"), std::string::npos);
}

TEST_F(Hostile, TemplateNamesAreCheckedWhereTheyAreWritten) {
    Write("templates/Shot.json",
          R"({"name": "Shot", "components": [{"type": "Holder", "spawn": "Spark"}]})");
    Write("scenes/S.json", R"({"objects": [{"name": "Gun", "children": [{"template": "Shot"}]}]})");
    EXPECT_EQ(FaultOfScene(),
              "templates/Shot.json | /components/0/spawn | the name of a template (\"Spark\" "
              "names no file in templates)");
    Write("scenes/S.json", R"({"objects": [{"template": "Shoot"}]})");
    EXPECT_EQ(FaultOfScene(),
              "scenes/S.json | /objects/0/template | the name of a template (\"Shoot\" names no "
              "file in templates)");
    Write("scenes/S.json", R"({"objects": [{"template": "../scenes/S"}]})");
    EXPECT_NE(FaultOfScene().find("/objects/0/template | a template name of letters"),
              std::string::npos);
}

// Loading a template hands its fault back; the engine's lookup logs it and gives nothing.
TEST_F(Hostile, ATemplateThatNamesItselfIsAFaultHandedBackNotThrown) {
    Write("templates/Loop.json",
          R"({"name": "Loop", "components": [{"type": "Holder", "spawn": "Loop"}]})");
    const Result<Object*> loaded = engine->LoadTemplate("Loop");
    ASSERT_FALSE(loaded);
    EXPECT_EQ(fs::path(loaded.Error().file), root / "templates" / "Loop.json");
    EXPECT_EQ(loaded.Error().expected, "no template that refers back to itself");
    EXPECT_EQ(engine->GetTemplate("Loop"), nullptr);
    EXPECT_EQ(engine->Log().History().back().message,
              "template \"Loop\" not loaded: " + loaded.Error().message);
}

// Each template names the next; a long chain once took gigabytes and then the stack.
TEST_F(Hostile, TemplateChainsEndAtTheirLimit) {
    auto chain = [&](int length) {
        for (int i = 0; i < length; ++i) {
            const std::string next = i + 1 < length ? "\"T" + std::to_string(i + 1) + "\"" : "null";
            Write("templates/T" + std::to_string(i) + ".json",
                  "{\"name\": \"T" + std::to_string(i) +
                      "\", \"components\": [{\"type\": \"Holder\", \"spawn\": " + next + "}]}");
        }
        Write("scenes/S.json", R"({"objects": [{"name": "A", "components": [{"type": "Holder",
            "spawn": "T0"}]}]})");
    };
    chain(32);
    EXPECT_EQ(FaultOfScene(), "no fault");
    engine = std::make_unique<Engine>(EngineConfig{root.string()});  // templates load once a run
    engine->Log().SetEcho(false);
    RegisterTestTypes(*engine);
    chain(6000);
    EXPECT_EQ(FaultOfScene(),
              "templates/T31.json | /components/0/spawn | templates that name each other at most "
              "32 deep");
}

namespace {
// A kind of asset of its own, and a type whose field names one.
std::string CheckWords(Engine& e, const std::string& name) {
    return SceneBuilder::AssetFileExists(e, "words", name, ".txt")
               ? std::string()
               : "a file of words (\"" + name + "\" names none)";
}
const AssetKind kWordsAsset{"words", CheckWords};

class Reader : public Component {
    ZORVI_COMPONENT(Reader)
public:
    std::string word;
    std::string note;
};
ZORVI_DEFINE_COMPONENT(Reader)
void Reader::Describe(TypeBuilder<Reader>& t) {
    t.Public(ZF(word)).Asset(kWordsAsset).Public(ZF(note));
}

class Misdeclared : public Component {
    ZORVI_COMPONENT(Misdeclared)
public:
    std::string word;
};
ZORVI_DEFINE_COMPONENT(Misdeclared)
void Misdeclared::Describe(TypeBuilder<Misdeclared>& t) {
    t.Private(ZF(word)).Asset(kWordsAsset);  // data never sets a private field
}
}  // namespace

TEST_F(Hostile, AFieldOfAnAssetKindFailsWhereItNamesNothing) {
    engine->Types().Register<Reader>();
    fs::create_directories(root / "words");
    Write("words/hello.txt", "hello");
    Write("scenes/S.json", R"({"objects": [{"name": "A", "components": [{"type": "Reader",
        "word": "hello", "note": "helo"}]}]})");
    EXPECT_EQ(FaultOfScene(), "no fault");  // only the field of that kind is checked
    Write("scenes/S.json", R"({"objects": [{"name": "A", "components": [{"type": "Reader",
        "word": "helo"}]}]})");
    EXPECT_EQ(FaultOfScene(),
              "scenes/S.json | /objects/0/components/0/word | a file of words (\"helo\" names "
              "none)");
    EXPECT_THROW(Misdeclared::StaticType(), std::logic_error);
}
