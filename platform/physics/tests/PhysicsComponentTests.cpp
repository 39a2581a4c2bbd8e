// Colliders and the character controller on objects, through the engine's frame.
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/physics/PhysicsSystem.h"

using namespace zorvi;

namespace {
/// Notes the contact steps its object receives.
class ContactLog : public Component {
    ZORVI_COMPONENT(ContactLog)
public:
    std::vector<std::string> events;
    Vec3 lastNormal{0, 0, 0};

protected:
    void Start() override { events.push_back("start"); }
    void OnCollisionBegin(const Collision& c) override {
        events.push_back("begin:" + (c.other ? c.other->Name() : std::string("gone")));
        lastNormal = c.contacts.at(0).normal;
    }
    void OnCollisionEnd(const Collision& c) override {
        events.push_back("end:" + (c.other ? c.other->Name() : std::string("gone")));
    }
};
ZORVI_DEFINE_COMPONENT(ContactLog)
void ContactLog::Describe(TypeBuilder<ContactLog>&) {}

/// Switches its target on in its first update.
class Switcher : public Component {
    ZORVI_COMPONENT(Switcher)
public:
    Object* target = nullptr;

protected:
    void Update() override {
        if (target && !target->ActiveSelf()) target->SetActive(true);
    }
};
ZORVI_DEFINE_COMPONENT(Switcher)
void Switcher::Describe(TypeBuilder<Switcher>&) {}

/// Creates an object with a collider the first time its object stops touching something.
class SpawnOnEnd : public Component {
    ZORVI_COMPONENT(SpawnOnEnd)
protected:
    void OnCollisionEnd(const Collision&) override {
        if (spawned_) return;
        spawned_ = true;
        Object* o = GetObject().GetEngine().CreateObject("Spawned");
        o->SetPosition({100, 0, 0});
        o->AddComponent<BoxCollider>();
    }

private:
    bool spawned_ = false;
};
ZORVI_DEFINE_COMPONENT(SpawnOnEnd)
void SpawnOnEnd::Describe(TypeBuilder<SpawnOnEnd>&) {}

struct PhysicsScene : testing::Test {
    Engine engine;
    PhysicsSystem physics;
    void SetUp() override {
        engine.Log().SetEcho(false);
        engine.AddSubsystem(&physics);
        engine.Tick();
    }
    Object* Box(const std::string& name, Vec3 at, Vec3 size, bool isStatic = false) {
        Object* o = engine.CreateObject(name);
        o->SetStatic(isStatic);
        o->SetPosition(at);
        o->SetActive(false);
        o->AddComponent<BoxCollider>()->size = size;
        o->AddComponent<ContactLog>();
        o->SetActive(true);
        return o;
    }
    static std::vector<std::string> Events(Object* o) {
        std::vector<std::string> contacts = o->GetComponent<ContactLog>()->events;
        std::erase(contacts, "start");
        return contacts;
    }
    static const std::vector<std::string>& Steps(Object* o) {
        return o->GetComponent<ContactLog>()->events;
    }
};
}  // namespace

TEST_F(PhysicsScene, ContactsBeginOnceAndEndOnceWithNormalsOutOfTheOther) {
    Object* wall = Box("Wall", {0, 0, 0}, {1, 1, 1}, true);
    Object* ball = engine.CreateObject("Ball");
    ball->SetPosition({3, 0, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    ball->AddComponent<ContactLog>();
    engine.Tick();
    EXPECT_TRUE(Events(wall).empty());

    ball->SetPosition({0.9f, 0, 0});  // overlapping from the right
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(Events(ball), (std::vector<std::string>{"begin:Wall"}));
    EXPECT_EQ(Events(wall), (std::vector<std::string>{"begin:Ball"}));
    EXPECT_NEAR(ball->GetComponent<ContactLog>()->lastNormal.x, 1.0f, 1e-4f);  // out of the wall
    EXPECT_NEAR(wall->GetComponent<ContactLog>()->lastNormal.x, -1.0f, 1e-4f);

    ball->SetPosition({5, 0, 0});
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(Events(ball), (std::vector<std::string>{"begin:Wall", "end:Wall"}));
}

TEST_F(PhysicsScene, SwitchedOffAndDestroyedCollidersEndTheirContacts) {
    Object* a = Box("A", {0, 0, 0}, {1, 1, 1});
    Object* b = Box("B", {0.5f, 0, 0}, {1, 1, 1});
    Object* c = Box("C", {-0.5f, 0, 0}, {1, 1, 1});
    engine.Tick();  // created overlapping: they begin in the next physics step
    EXPECT_EQ(Events(a).size(), 2u);
    b->GetComponent<BoxCollider>()->SetEnabled(false);
    engine.Tick();
    EXPECT_EQ(Events(a).back(), "end:B");
    engine.Destroy(c);
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(Events(a).back(), "end:gone");  // the other side no longer exists
    // Static pairs never touch, and a paused game runs no physics at all.
    Box("Floor", {0, -10, 0}, {10, 1, 10}, true);
    Box("Roof", {0, -10, 0}, {10, 1, 10}, true);
    engine.SetTimeScale(0);
    const size_t before = Events(a).size();
    b->GetComponent<BoxCollider>()->SetEnabled(true);
    engine.Tick();
    EXPECT_EQ(Events(a).size(), before);
    engine.SetTimeScale(1);
    engine.Tick();
    EXPECT_EQ(Events(a).back(), "begin:B");
    EXPECT_TRUE(Events(engine.FindByPath("/Roof")).empty());  // two statics never touch
}

// A collider made while the contacts of a destroyed one are still being delivered takes over
// its body slot; the later contacts of the destroyed one must not name the newcomer.
TEST_F(PhysicsScene, EndsOfADestroyedColliderNeverNameTheOneReusingItsSlot) {
    Object* a = Box("A", {0, 0, 0}, {1, 1, 1});
    a->AddComponent<SpawnOnEnd>();
    Object* b = Box("B", {0, 0, 0}, {1, 1, 1});
    Object* x = Box("X", {0, 0, 0}, {1, 1, 1});
    engine.Tick();
    ASSERT_EQ(Events(b).size(), 2u);
    engine.Destroy(x);
    engine.Tick();
    engine.Tick();
    ASSERT_NE(engine.FindByPath("/Spawned"), nullptr);
    EXPECT_EQ(Events(a).back(), "end:gone");
    EXPECT_EQ(Events(b).back(), "end:gone");
}

TEST_F(PhysicsScene, TheControllerStandsOnTheGroundAndMovesItsObject) {
    Box("Ground", {0, -0.5f, 0}, {50, 1, 50}, true);
    Object* hero = engine.CreateObject("Hero");
    hero->SetPosition({0, 0.5f, 0});
    auto* controller = hero->AddComponent<CharacterController>();
    for (int i = 0; i < 60; ++i) {
        engine.Tick();
        controller->SimpleMove({0, 0, 0});
    }
    EXPECT_TRUE(controller->IsGrounded());
    EXPECT_NEAR(hero->Position().y, 0.0f, 0.1f);
    for (int i = 0; i < 60; ++i) controller->SimpleMove({0, 0, 3});
    EXPECT_NEAR(hero->Position().z, 3.0f, 0.05f);  // 3 units a second for 60 ticks
    controller->SetEnabled(false);
    controller->SimpleMove({0, 0, 3});
    EXPECT_NEAR(hero->Position().z, 3.0f, 0.05f);
}

TEST_F(PhysicsScene, NoContactReachesAComponentBeforeItsStart) {
    // Switched on during an update, overlapping a wall.
    Object* wall = Box("Wall", {0, 0, 0}, {1, 1, 1}, true);
    Object* late = Box("Late", {0.5f, 0, 0}, {1, 1, 1});
    late->SetActive(false);
    engine.CreateObject("Switch")->AddComponent<Switcher>()->target = late;
    engine.Tick();  // wall starts; the switch turns Late on during its update
    engine.Tick();
    EXPECT_EQ(Steps(late), (std::vector<std::string>{"start", "begin:Wall"}));
    EXPECT_EQ(Steps(wall), (std::vector<std::string>{"start", "begin:Late"}));

    // A scene's first tick: everything created overlapping starts before it touches.
    Object* a = Box("A", {10, 0, 0}, {1, 1, 1});
    Object* b = Box("B", {10.5f, 0, 0}, {1, 1, 1});
    engine.Tick();
    EXPECT_EQ(Steps(a), (std::vector<std::string>{"start", "begin:B"}));
    EXPECT_EQ(Steps(b), (std::vector<std::string>{"start", "begin:A"}));
}

TEST_F(PhysicsScene, PairsOfObjectsWithNoContactStepAreLeftOut) {
    Object* ball = Box("Ball", {0, 0, 0}, {1, 1, 1});  // with a ContactLog
    auto bare = [&](const std::string& name, Vec3 at) {
        Object* o = engine.CreateObject(name);
        o->SetPosition(at);
        o->AddComponent<BoxCollider>();
        return o;
    };
    bare("Crate", {0.5f, 0, 0});
    Object* rock = bare("Rock", {1.2f, 0, 0});  // touches the crate only
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(Events(ball), (std::vector<std::string>{"begin:Crate"}));
    EXPECT_EQ(physics.World().ContactCount(), 1u);  // the crate and the rock were not tested
    // A contact step arriving on the rock brings its pair with the crate in.
    rock->AddComponent<ContactLog>();
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(Events(rock), (std::vector<std::string>{"begin:Crate"}));
    EXPECT_EQ(physics.World().ContactCount(), 2u);
    engine.Destroy(rock->GetComponent<ContactLog>());
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(physics.World().ContactCount(), 1u);
}
