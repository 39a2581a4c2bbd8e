// How objects and components come and go: creation, start, per-frame, destruction, scene loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/tests/TestComponents.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
struct Fixture : testing::Test {
    Engine engine{EngineConfig{ZORVI_TEST_ASSETS}};
    void SetUp() override {
        Trace().clear();
        engine.Log().SetEcho(false);
        RegisterTestTypes(engine);
    }
    // The boot tick (tick 0) loads the first scene at its end.
    void Boot(const std::string& scene) {
        engine.LoadScene(scene);
        engine.Tick();
    }
    size_t IndexOf(const std::string& entry) {
        auto it = std::find(Trace().begin(), Trace().end(), entry);
        return it == Trace().end() ? size_t(-1) : size_t(it - Trace().begin());
    }
};
}  // namespace

TEST_F(Fixture, SceneLoadCreatesInTreeOrderAndStartsBeforeTheFirstUpdate) {
    Boot("Fixture");
    EXPECT_GT(engine.Time().GameTime(), 0.0f);  // the boot tick already ran
    const std::vector<std::string> created = {"root:Awake",     "root:OnEnable", "child:Awake",
                                              "child:OnEnable", "other:Awake",   "other:OnEnable"};
    EXPECT_EQ(Trace(), created);  // the sleeper is inactive, the bullet's flash too
    Trace().clear();
    engine.Tick();
    const std::vector<std::string> firstFrame = {"root:Start",  "child:Start",  "other:Start",
                                                 "root:Update", "child:Update", "other:Update"};
    EXPECT_EQ(Trace(), firstFrame);
}

TEST_F(Fixture, InactiveObjectsAndDisabledComponentsWaitUntilSwitchedOn) {
    Boot("Fixture");
    engine.Tick();
    Trace().clear();
    Object* sleeper = engine.FindByPath("/Root/Sleeper");
    ASSERT_NE(sleeper, nullptr);
    sleeper->SetActive(true);  // creation runs inside the call
    EXPECT_EQ(Trace(), (std::vector<std::string>{"sleeper:Awake", "sleeper:OnEnable"}));
    Trace().clear();
    engine.Tick();
    EXPECT_LT(IndexOf("sleeper:Start"), IndexOf("sleeper:Update"));

    Probe* other = engine.FindByPath("/Other")->GetComponent<Probe>();
    other->SetEnabled(false);
    const int before = other->updates;
    engine.Tick();
    EXPECT_EQ(other->updates, before);
    other->SetEnabled(true);
    engine.Tick();
    EXPECT_EQ(other->updates, before + 1);

    // A component enabled for the first time after load starts at the next start phase.
    Object* late = engine.CreateObject("Late");
    Probe* p = late->AddComponent<Probe>();
    p->SetEnabled(false);
    engine.Tick();
    EXPECT_EQ(p->updates, 0);
    p->label = "late";
    Trace().clear();
    p->SetEnabled(true);
    engine.Tick();
    EXPECT_LT(IndexOf("late:Start"), IndexOf("late:Update"));
}

TEST_F(Fixture, GoingAwayAndComingBackReachEveryStartedComponentOnceEach) {
    Boot("Fixture");
    Trace().clear();
    engine.SetApplicationPaused(true);  // nothing has started yet
    engine.SetApplicationPaused(false);
    EXPECT_EQ(Trace(), std::vector<std::string>{});
    engine.Tick();
    engine.FindByPath("/Other")->GetComponent<Probe>()->SetEnabled(false);
    Trace().clear();
    engine.SetApplicationPaused(true);
    engine.SetApplicationPaused(true);
    EXPECT_TRUE(engine.ApplicationPaused());
    engine.SetApplicationPaused(false);
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"root:Away", "child:Away", "root:Back", "child:Back"}));
}

TEST_F(Fixture, DestructionIsDeferredAndReferencesThenReadEmpty) {
    Boot("Fixture");
    engine.Tick();
    Object* root = engine.FindByPath("/Root");
    ObjectRef rootRef = root, childRef = engine.FindByPath("/Root/Child");
    Holder* holder = root->GetComponent<Holder>();
    Ref<Holder> holderRef = holder;
    Trace().clear();

    engine.Destroy(root);
    // Still there until the end of the frame: readable and findable.
    EXPECT_TRUE(rootRef);
    EXPECT_EQ(engine.FindWithTag("Player"), root);
    EXPECT_FLOAT_EQ(root->Position().x, 1.0f);
    engine.Tick();
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(childRef);  // children go with their parent
    EXPECT_FALSE(holderRef);
    EXPECT_EQ(engine.FindWithTag("Player"), nullptr);
    EXPECT_NE(IndexOf("root:OnDisable"), size_t(-1));
    EXPECT_LT(IndexOf("root:OnDisable"), IndexOf("root:OnDestroy"));
    EXPECT_LT(IndexOf("root:Update"), IndexOf("root:OnDestroy"));  // it ran its last frame
    EXPECT_NE(IndexOf("child:OnDestroy"), size_t(-1));
    EXPECT_EQ(IndexOf("sleeper:OnDestroy"), size_t(-1));  // never created, never destroyed

    // One component alone.
    Object* other = engine.FindByPath("/Other");
    Ref<Probe> probe = other->GetComponent<Probe>();
    engine.Destroy(probe.Get());
    EXPECT_TRUE(probe);
    engine.Tick();
    EXPECT_FALSE(probe);
    EXPECT_NE(engine.FindByPath("/Other"), nullptr);
}

// A raw pointer kept past the tick that destroyed its target: the call is named, and nothing
// freed is read. On in debug builds; turned on here in every build.
TEST(DepartedDeathTest, ACallOnWhatAnEarlierTickFreedIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EngineConfig config{ZORVI_TEST_ASSETS};
    config.checkDeparted = true;
    Engine engine(config);
    engine.Log().SetEcho(false);
    RegisterTestTypes(engine);
    engine.LoadScene("Fixture");
    engine.Tick();
    Object* other = engine.FindByPath("/Other");
    Object* root = engine.FindByPath("/Root");
    Probe* probe = other->GetComponent<Probe>();
    const std::string otherId = std::to_string(other->Id());
    engine.Destroy(probe);
    engine.Destroy(probe);  // twice in its own tick: still there, no fault
    engine.Tick();
    const std::string freedIn = std::to_string(engine.Clock().tick);
    EXPECT_DEATH(engine.Destroy(probe),
                 "zorvi: fault: Engine::Destroy called on the Probe of the "
                 "object \"Other\" \\(id " +
                     otherId + "\\), which was freed at the end of tick " + freedIn +
                     ": a raw pointer was kept past the tick");
    engine.Destroy(other);
    engine.Tick();
    engine.Tick();
    EXPECT_DEATH(engine.Instantiate(*root, other),
                 "Engine::Instantiate called on the object \"Other\" \\(id " + otherId + "\\)");
    EXPECT_DEATH(engine.Destroy(other), "Engine::Destroy called on the object \"Other\"");

    // A new object may be made where a freed one was: calls on it are no fault.
    for (int i = 0; i < 50; ++i) {
        Object* fresh = engine.CreateObject("Fresh", root);
        engine.Tick();
        engine.Destroy(fresh);
        engine.Tick();
    }
    EXPECT_EQ(engine.FindByPath("/Root/Fresh"), nullptr);
}

TEST_F(Fixture, DelayedDestroyComesDueInGameTime) {
    Boot("Fixture");
    ObjectRef other = engine.FindByPath("/Other");
    engine.Destroy(other.Get(), 0.1);
    for (int i = 0; i < 5; ++i) engine.Tick();
    EXPECT_TRUE(other);
    engine.Tick();  // the sixth tick of 1/60 s reaches 0.1 s
    EXPECT_FALSE(other);

    ObjectRef root = engine.FindByPath("/Root");
    engine.Destroy(root.Get(), 0.05);
    engine.SetTimeScale(0);
    for (int i = 0; i < 20; ++i) engine.Tick();
    EXPECT_TRUE(root);  // game time stands still
    engine.SetTimeScale(1);
    for (int i = 0; i < 3; ++i) engine.Tick();
    EXPECT_FALSE(root);

    // One component after a delay, its object staying.
    Object* survivor = engine.CreateObject("Survivor");
    Ref<Probe> probe = survivor->AddComponent<Probe>();
    engine.Destroy(probe.Get(), 0.05);
    engine.Tick();
    engine.Tick();
    EXPECT_TRUE(probe);
    engine.Tick();
    EXPECT_FALSE(probe);
    EXPECT_NE(engine.FindByPath("/Survivor"), nullptr);
}

TEST_F(Fixture, CopiesOfTemplatesTakeRunTimeWritesAndRemapReferences) {
    Boot("Fixture");
    Holder* owner = engine.FindByPath("/Root")->GetComponent<Holder>();
    ASSERT_TRUE(owner->spawn);
    Object& bullet = *owner->spawn;
    EXPECT_TRUE(bullet.IsTemplate());
    EXPECT_EQ(engine.FindWithTag("PlayerBullet")->Name(),
              "Placed Bullet");  // templates are out of play

    bullet.GetComponent<Holder>()->speed = 99;  // a write into the template
    Object* copy = engine.Instantiate(bullet, Vec3(4, 0, 0), math::Euler(0, 90, 0));
    Holder* h = copy->GetComponent<Holder>();
    EXPECT_FLOAT_EQ(h->speed, 99);
    EXPECT_EQ(h->word, "pew");
    // The reference into the template's own tree now names the copy's child.
    ASSERT_NE(h->target.Get(), nullptr);
    EXPECT_EQ(h->target.Get(), copy->Find("Flash"));
    EXPECT_NE(h->target.Get(), bullet.Find("Flash"));
    EXPECT_FLOAT_EQ(copy->Position().x, 4.0f);
    EXPECT_NEAR(copy->Forward().x, 1.0f, 1e-5f);

    // References out of the copied tree stay as they are.
    Object* root = engine.FindByPath("/Root");
    Object* rootCopy = engine.Instantiate(*root);
    EXPECT_EQ(rootCopy->GetComponent<Holder>()->items[0].where.Get(), engine.FindByPath("/Other"));
    EXPECT_EQ(rootCopy->GetComponent<Holder>()->target.Get(), rootCopy->Find("Child"));
    EXPECT_EQ(rootCopy->GetComponent<Holder>()->probe.Get(),
              rootCopy->Find("Child")->GetComponent<Probe>());
    EXPECT_FLOAT_EQ(rootCopy->GetComponent<Holder>()->hidden, 7);  // private fields start afresh
}

TEST_F(Fixture, SceneLoadReplacesTheSceneButKeepsSurvivors) {
    Boot("Fixture");
    engine.Tick();
    Object* other = engine.FindByPath("/Other");
    engine.DontDestroyOnLoad(other);
    ObjectRef otherRef = other, rootRef = engine.FindByPath("/Root");
    auto* seq = other->AddComponent<Sequencer>();
    auto* doomed = engine.FindByPath("/Root")->AddComponent<Sequencer>();
    seq->StartSequence(seq->WaitGame(1.0, "kept"));
    doomed->StartSequence(doomed->WaitGame(1.0, "ended"));
    Trace().clear();

    engine.LoadScene("Second");
    EXPECT_EQ(engine.ActiveSceneName(), "Fixture");  // not before the end of the frame
    engine.Tick();
    EXPECT_EQ(engine.ActiveSceneName(), "Second");
    EXPECT_FALSE(rootRef);
    EXPECT_TRUE(otherRef);
    EXPECT_NE(engine.FindByPath("/Newcomer"), nullptr);
    EXPECT_EQ(engine.FindWithTag("Enemy"), other);  // finders see survivors too
    for (int i = 0; i < 70; ++i) engine.Tick();
    EXPECT_EQ(seq->steps.back().rfind("kept:end", 0), 0u);
    // The new scene's starts came in the frame after the load.
    EXPECT_LT(IndexOf("new:Awake"), IndexOf("new:Start"));
}

TEST_F(Fixture, FindersLookAtActiveObjectsEarliestFirst) {
    Boot("Fixture");
    Object* a = engine.CreateObject("A");
    a->SetTag("Enemy");
    EXPECT_EQ(engine.FindWithTag("Enemy")->Name(), "Other");
    EXPECT_EQ(engine.FindAllWithTag("Enemy").size(), 2u);
    engine.FindByPath("/Other")->SetActive(false);
    EXPECT_EQ(engine.FindWithTag("Enemy"), a);
    EXPECT_EQ(engine.FindObjectOfType<Holder>()->GetObject().Name(), "Root");
    Object* root = engine.FindByPath("/Root");
    EXPECT_EQ(root->Find("Sleeper")->Name(), "Sleeper");  // child paths include inactive ones
    EXPECT_EQ(root->Find("Nope/Child"), nullptr);
    EXPECT_EQ(engine.FindByPath("/Root/Child")->Path(), "/Root/Child");
}

TEST_F(Fixture, TransformHierarchy) {
    Boot("Fixture");
    Object* root = engine.FindByPath("/Root");         // at (1,2,3), yawed 90
    Object* child = engine.FindByPath("/Root/Child");  // local (0,0,1)
    EXPECT_NEAR(child->Position().x, 2.0f, 1e-5f);     // local forward is world right
    EXPECT_NEAR(child->Position().z, 3.0f, 1e-5f);
    EXPECT_NEAR(child->EulerAngles().y, 90.0f, 1e-3f);
    child->SetPosition(Vec3(1, 2, 5));
    EXPECT_NEAR(child->LocalPosition().x, -2.0f, 1e-5f);
    child->SetParent(nullptr);
    EXPECT_NEAR(child->Position().z, 5.0f, 1e-5f);
    EXPECT_EQ(child->Path(), "/Child");
    child->SetParent(root, false);
    EXPECT_NEAR(child->LocalPosition().z, 5.0f, 1e-5f);
}

namespace {
/// Fails in its own way every update.
class Thrower : public Component {
    ZORVI_COMPONENT(Thrower)
public:
    int kind = 0;
    int updates = 0;

protected:
    void Update() override {
        ++updates;
        if (kind == 0) throw std::runtime_error("bad state");
        throw 42;  // not a std::exception
    }
};
ZORVI_DEFINE_COMPONENT(Thrower)
void Thrower::Describe(TypeBuilder<Thrower>&) {}
}  // namespace

TEST_F(Fixture, AFailingStepIsLoggedWithItsComponentAndTheFrameGoesOn) {
    engine.Tick();
    Object* o = engine.CreateObject("Broken");
    auto* standard = o->AddComponent<Thrower>();
    auto* other = o->AddComponent<Thrower>();
    other->kind = 1;
    auto* probe = o->AddComponent<Probe>();
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(standard->updates, 2);
    EXPECT_EQ(other->updates, 2);
    EXPECT_EQ(probe->updates, 2);  // later components still run
    ASSERT_EQ(engine.Log().History().size(), 4u);
    const LogMessage& first = engine.Log().History()[0];
    EXPECT_EQ(first.kind, LogKind::Error);
    EXPECT_EQ(first.source, "Thrower.Update");
    EXPECT_EQ(first.stackTrace, "Thrower.Update");
    EXPECT_NE(first.message.find("bad state"), std::string::npos);
    EXPECT_NE(engine.Log().History()[1].message.find("unknown exception"), std::string::npos);
    // Outside any step the log names no component.
    engine.Log().Info("between frames");
    EXPECT_EQ(engine.Log().History().back().source, "engine");
}

// Nothing of an engine is the process's: a second engine made later, ticked in between and gone
// first, changes nothing that the first one's components see (its clocks, finders, sequences,
// log and per-engine values), and the other way round.
TEST_F(Fixture, TwoEnginesInOneProcessNeverSeeEachOther) {
    Boot("Fixture");
    auto second = std::make_unique<Engine>(EngineConfig{ZORVI_TEST_ASSETS, 9});
    second->Log().SetEcho(false);
    RegisterTestTypes(*second);
    second->LoadScene("Fixture");
    for (int i = 0; i < 50; ++i) second->Tick();

    Object* root = engine.FindWithTag("Player");
    Object* secondRoot = second->FindWithTag("Player");
    ASSERT_TRUE(root && secondRoot);
    EXPECT_NE(root, secondRoot);
    EXPECT_EQ(&root->Game(), &engine);
    EXPECT_EQ(&secondRoot->Game(), second.get());
    auto* probe = root->GetComponent<Probe>();
    EXPECT_EQ(probe->Time().TickCount(), 0) << "the first engine has run its boot tick only";
    EXPECT_EQ(secondRoot->GetComponent<Probe>()->Time().TickCount(), 49);

    // A wait runs on its own engine's clock, however far the other runs.
    auto* seq = root->AddComponent<Sequencer>();
    seq->StartSequence(seq->WaitGame(0.5, "w"));
    for (int i = 0; i < 60; ++i) second->Tick();
    EXPECT_EQ(seq->steps.size(), 1u);
    for (int i = 0; i < 30; ++i) engine.Tick();
    ASSERT_EQ(seq->steps.size(), 2u);
    EXPECT_EQ(seq->steps[1], "w:end@30");

    // Each writes to its own log, and keeps its own values.
    second->Log().Warning("only here");
    EXPECT_TRUE(engine.Log().History().empty());
    engine.Local<int>() = 5;
    EXPECT_EQ(second->Local<int>(), 0);
    EXPECT_EQ(probe->Game().Instantiate(*root)->Game().FindAllWithTag("Player").size(), 2u);
    EXPECT_EQ(second->FindAllWithTag("Player").size(), 1u);

    // The second goes first: the first runs on untouched.
    second.reset();
    engine.Tick();
    EXPECT_EQ(probe->Time().TickCount(), 31);
    EXPECT_EQ(engine.Local<int>(), 5);
}

namespace {
/// Presses the bound event during the user-interface step, as a button would.
struct PressEvents : Subsystem {
    Event event;
    std::function<void()> before;
    void UiEventsPhase(Engine&) override {
        if (before) before();
        event.Invoke();
    }
};
}  // namespace

TEST_F(Fixture, PointerEventsWaitForTheTargetsStart) {
    PressEvents ui;
    engine.AddSubsystem(&ui);
    engine.Tick();
    Object* started = engine.CreateObject("Started");
    auto* early = started->AddComponent<Holder>();
    ui.event.Add({started, "Holder", "Press"});
    Holder* late = nullptr;
    ui.before = [&] {
        // Made during the events step itself: it starts next frame, so it misses this press.
        if (late) return;
        Object* o = engine.CreateObject("Late");
        late = o->AddComponent<Holder>();
        ui.event.Add({o, "Holder", "Press"});
    };
    engine.Tick();  // `early` starts before the events of its first frame
    EXPECT_EQ(early->presses, 1);
    EXPECT_EQ(late->presses, 0);
    engine.Tick();
    EXPECT_EQ(early->presses, 2);
    EXPECT_EQ(late->presses, 1);
    // Outside the events step (a value set by code) the call goes through at once.
    Object* fresh = engine.CreateObject("Fresh");
    auto* direct = fresh->AddComponent<Holder>();
    Event byCode;
    byCode.Add({fresh, "Holder", "Press"});
    byCode.Invoke();
    EXPECT_EQ(direct->presses, 1);
}
