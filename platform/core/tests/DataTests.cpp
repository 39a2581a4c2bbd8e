// Scene and template files: loading, faults with file and place, and the state dump.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "platform/core/Engine.h"
#include "platform/core/SceneBuilder.h"
#include "platform/core/StateDump.h"
#include "platform/core/tests/TestComponents.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
// Each test gets its own fixture and so a fresh engine on the test assets. The test types are
// registered before the test body runs, because data files name component types such as Holder and
// an unregistered name is a fault.
struct Data : testing::Test {
    Engine engine{EngineConfig{ZORVI_TEST_ASSETS}};
    void SetUp() override {
        engine.Log().SetEcho(false);
        RegisterTestTypes(engine);
    }
    // Builds a scene from inline text and returns "place | expected", so that one string
    // comparison checks both halves of a fault. The text must be valid JSON: a parse error would
    // throw here instead of being returned.
    std::string FaultOf(const std::string& text) {
        const auto built = SceneBuilder(engine).Build(Json::parse(text), "inline.json", false);
        return built ? "no fault" : built.Error().place + " | " + built.Error().expected;
    }
};
}  // namespace

// Covers one field of each kind: plain values, a colour, references to objects, a list of records,
// a template name and an event.
TEST_F(Data, FieldsLoadByTheirNames) {
    ASSERT_TRUE(engine.LoadSceneNow("Fixture"));
    Holder* h = engine.FindByPath("/Root")->GetComponent<Holder>();
    EXPECT_FLOAT_EQ(h->speed, 2.5f);
    EXPECT_EQ(h->count, 3);
    EXPECT_TRUE(h->flag);
    EXPECT_EQ(h->word, "hi");
    EXPECT_FLOAT_EQ(h->colour.a, 1.0f);  // alpha defaults when a colour has three parts
    EXPECT_EQ(h->target.Get(), engine.FindByPath("/Root/Child"));
    // The reference sits in a record inside a list, so this also checks that references are
    // resolved below the component's top level. at() throws on an empty list, where [] would be
    // undefined.
    EXPECT_EQ(h->items.at(0).where.Get(), engine.FindByPath("/Other"));
    EXPECT_EQ(h->spawn->TemplateName(), "Bullet");
    // Invoking the event shows that the operation named in the data was bound to this very
    // component: its own counter goes from 0 to 1.
    h->onPress.Invoke();
    EXPECT_EQ(h->presses, 1);
}

TEST_F(Data, FaultsNameThePlaceAndWhatWasExpected) {
    struct Case {
        const char* text;
        const char* fault;
    };
    // Each row carries a single fault. Some rows differ only in a detail that must change the
    // message: "/B" names no object, while "/A" exists but has no Probe; "sped" is unknown, while
    // "hidden" is known but private. A count of 1.5 must be refused, not rounded.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "speed": "fast"}]}]})",
         "/objects/0/components/0/speed | a number"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
         "/objects/0/components/0/type | a known component type (\"Nope\" is not registered)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "sped": 1}]}]})",
         "/objects/0/components/0/sped | a field of Holder"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "hidden": 1}]}]})",
         "/objects/0/components/0/hidden | a public field (Holder.hidden is set at run time)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "target": "/B"}]}]})",
         "/objects/0/components/0/target | an object of this file at \"/B\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "probe": "/A"}]}]})",
         "/objects/0/components/0/probe | an object with a Probe at \"/A\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": 1.5}]}]})",
         "/objects/0/components/0/count | a whole number"},
        {R"({"objects": [{"name": "A", "position": [1, 2]}]})",
         "/objects/0/position | an array of 3 numbers"},
        {R"({"objects": [{"tag": "x"}]})", "/objects/0/name | a name"},
        {R"({"objects": [{"name": "A", "colour": 1}]})",
         "/objects/0/colour | one of name, tag, active, static, keepAlive, position, rotation, "
         "scale, "
         "components, children, template, comment"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "spawn": "Missing"}]}]})",
         "/objects/0/components/0/spawn | the name of a template (\"Missing\" names no file in "
         "templates)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "onPress":
             [{"object": "/A", "component": "Holder", "method": "Fly"}]}]}]})",
         "/objects/0/components/0/onPress/0/method | an operation of Holder"},
        {R"({"scenes": []})", "/scenes | only the keys \"objects\" and \"comment\""},
    };
    // The text is streamed so that a failure shows which row it came from.
    for (const Case& c : cases) EXPECT_EQ(FaultOf(c.text), c.fault) << c.text;
}

// A load that fails must leave no trace in the scene: the active name and the number of objects
// are compared with those from before the attempt.
TEST_F(Data, AFaultyFileLeavesTheCurrentSceneRunning) {
    ASSERT_TRUE(engine.LoadSceneNow("Fixture"));
    const size_t before = engine.Objects().size();
    EXPECT_FALSE(engine.LoadSceneNow("Broken"));
    EXPECT_EQ(engine.ActiveSceneName(), "Fixture");
    EXPECT_EQ(engine.Objects().size(), before);
    // Stops the test here when the log is empty, as back() on an empty history is undefined.
    ASSERT_FALSE(engine.Log().History().empty());
    // Reads the newest log entry, so this check belongs right after the Broken load, before the
    // further failing loads below.
    const std::string& message = engine.Log().History().back().message;
    EXPECT_NE(message.find("Broken.json: at /objects/0/components/0/speed: expected a number"),
              std::string::npos)
        << message;
    // Names that would leave the assets folder are refused before any file is opened.
    EXPECT_FALSE(engine.LoadSceneNow("../scenes/Fixture"));
    EXPECT_FALSE(engine.LoadSceneNow("Missing"));
}

TEST_F(Data, TheDumpShowsEveryObjectAndFieldByName) {
    engine.LoadScene("Fixture");
    engine.Tick();
    engine.Tick();
    const Json dump = BuildStateDump(engine);
    // The keys are collected into a vector, so their order is checked as well as their names. Any
    // key added by a subsystem would also fail this.
    std::vector<std::string> keys;
    for (const auto& [k, v] : dump.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"tick", "time", "realTime", "timeScale", "scene",
                                              "objects", "prefs", "log", "logDropped", "sounds"}));
    // Two ticks have run and the dump reads 1, so the number is one less than the ticks run.
    EXPECT_EQ(dump["tick"], 1);
    EXPECT_EQ(dump["scene"], "Fixture");
    const Json& root = dump["objects"][0];
    EXPECT_EQ(root["path"], "/Root");
    EXPECT_EQ(root["tag"], "Player");
    EXPECT_EQ(dump["objects"][1]["path"], "/Root/Child");  // children right after their parent
    const Json& holder = root["components"][1];
    EXPECT_EQ(holder["type"], "Holder");
    // The reference must carry the same id as the child's own entry, so a reader can go from one
    // to the other without relying on the path.
    const Json child = dump["objects"][1];
    EXPECT_EQ(holder["fields"]["target"], Json({{"id", child["id"]}, {"path", "/Root/Child"}}));
    EXPECT_EQ(holder["fields"]["spawn"], "Bullet");
    // The loader refuses this field in data, so the value can only have been set at run time.
    EXPECT_EQ(holder["fields"]["hidden"], 7.0);  // private fields too
    EXPECT_EQ(holder["fields"]["items"][0]["where"]["path"], "/Other");
    EXPECT_EQ(holder["fields"]["onPress"][0]["method"], "Press");
    // Compared with a tolerance, since angles pass through floating-point arithmetic.
    EXPECT_NEAR(root["rotation"][1].get<double>(), 90.0, 1e-3);

    Holder* h = engine.FindByPath("/Root")->GetComponent<Holder>();
    // Two awkward values for the next dump: a reference whose object is destroyed, which must read
    // as null, and an infinite number, which JSON cannot express and which must appear as the
    // string "Infinity".
    engine.Destroy(h->target.Get());
    h->hidden = std::numeric_limits<float>::infinity();
    engine.Tick();
    const Json later = BuildStateDump(engine);
    EXPECT_TRUE(later["objects"][0]["components"][1]["fields"]["target"].is_null());
    EXPECT_EQ(later["objects"][0]["components"][1]["fields"]["hidden"], "Infinity");
}

// Two copies of one template under the same parent share a path, so only the id can tell which of
// them a reference means.
TEST_F(Data, DumpIdsTellApartCopiesWhosePathsRepeat) {
    engine.LoadScene("Fixture");
    engine.Tick();
    Object* root = engine.FindByPath("/Root");
    Object& bullet = *engine.LoadTemplate("Bullet").Value();
    Object* first = engine.Instantiate(bullet, root);
    Object* second = engine.Instantiate(bullet, root);
    ASSERT_EQ(first->Path(), second->Path());
    // Points at the second copy, because a lookup by path alone could settle on the first and
    // still look right.
    root->GetComponent<Holder>()->target = second;
    const Json dump = BuildStateDump(engine);
    std::set<uint64_t> ids;
    for (const Json& o : dump["objects"]) ids.insert(o["id"].get<uint64_t>());
    // A set drops duplicates, so equal sizes mean that no id occurs twice.
    EXPECT_EQ(ids.size(), dump["objects"].size());  // unique
    EXPECT_EQ(dump["objects"][0]["components"][1]["fields"]["target"]["id"], second->Id());
    EXPECT_GT(second->Id(), first->Id());  // creation numbers

    // The same run gives the same ids.
    Engine again{EngineConfig{ZORVI_TEST_ASSETS}};
    // The second engine lives in the same process, so equal ids also show that numbering starts
    // afresh in each engine. The two bullets made above do not matter here, as the child was
    // created before them.
    again.Log().SetEcho(false);
    RegisterTestTypes(again);
    again.LoadScene("Fixture");
    again.Tick();
    EXPECT_EQ(again.FindByPath("/Root/Child")->Id(), engine.FindByPath("/Root/Child")->Id());
}

TEST_F(Data, DamagedFilesGiveFaultsNeverCrashes) {
    // Seeded damage to a valid scene: every result is a loaded scene or a fault of that file.
    std::ifstream in(std::string(ZORVI_TEST_ASSETS) + "/scenes/Fixture.json");
    // Reads the whole file unchanged, whitespace included, which stream extraction into a string
    // would not do.
    const std::string original((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // An unreadable file would leave nothing to damage, so the test stops here.
    ASSERT_FALSE(original.empty());
    // A fixed seed makes each run damage the file in the same way, so a failure can be repeated.
    Random random(99);
    // Mixes JSON syntax, which can leave a text that still parses but has a different shape, with
    // a control character and a byte that is not valid UTF-8.
    const char junk[] = "{}[]\",:0123456789.-eE/ \\tnulltruefalse\x01\xff";
    int loaded = 0, faults = 0;
    for (int round = 0; round < 400; ++round) {
        // Each round starts from the intact file; the edits within a round add up.
        std::string text = original;
        for (int edits = random.Range(1, 6); edits > 0; --edits) {
            const size_t at = size_t(random.Range(0, int(text.size())));
            switch (random.Range(0, 3)) {
                case 0:
                    text[at] = junk[random.Range(0, int(sizeof junk) - 1)];
                    break;
                case 1:
                    // erase stops at the end of the text: with 3 characters left and a count of 8,
                    // it removes 3.
                    text.erase(at, size_t(random.Range(1, 8)));
                    break;
                default:
                    text.insert(at, 1, junk[random.Range(0, int(sizeof junk) - 1)]);
                    break;
            }
        }
        Json doc;
        try {
            doc = Json::parse(text);
        } catch (const Json::exception&) {
            // A text that does not parse never reaches the builder, so the round ends here.
            ++faults;  // not JSON at all: the file reader reports these with their byte
            continue;
        }
        // Stands outside the try block, so an exception that escapes Build fails the test instead
        // of counting as a fault.
        if (const auto built = SceneBuilder(engine).Build(doc, "damaged.json", false)) {
            ++loaded;
        } else {
            EXPECT_EQ(built.Error().file, "damaged.json");
            ++faults;
        }
    }
    EXPECT_EQ(loaded + faults, 400);
    // Without this, the test would also pass if no edit had ever done any damage.
    EXPECT_GT(faults, 0);
}
