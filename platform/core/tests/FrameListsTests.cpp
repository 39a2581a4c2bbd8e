// What the frame keeps instead of searching: components found through their type's record, the
// active flag kept down the hierarchy, the lists of components to start and to update, the
// objects by tag, the world matrices, and what the destroys take out of each list. Each must
// answer as the search it replaces would.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/tests/TestComponents.h"

using namespace zorvi;
using namespace zorvi::test;

namespace {
// What a bullet's target implements beside being a component.
struct Target {
    virtual ~Target() = default;
    int hits = 0;
};

class Armour : public Component, public Target {
    ZORVI_COMPONENT(Armour)
};
ZORVI_DEFINE_COMPONENT(Armour)
void Armour::Describe(TypeBuilder<Armour>&) {}

// A subclass that does not describe itself: its Type() is Probe's, its steps its own.
class Counting : public Probe {
public:
    int ownUpdates = 0;

protected:
    void Update() override { ++ownUpdates; }
};

struct Frame : testing::Test {
    Engine engine{EngineConfig{ZORVI_TEST_ASSETS}};
    void SetUp() override {
        Trace().clear();
        engine.Log().SetEcho(false);
        RegisterTestTypes(engine);
        engine.Tick();
    }
};

// Retags another object as it goes: by then that one may have gone already.
class Retagger : public Component {
    ZORVI_COMPONENT(Retagger)
public:
    Object* other = nullptr;

protected:
    void OnDestroy() override { other->SetTag("Elsewhere"); }
};
ZORVI_DEFINE_COMPONENT(Retagger)
void Retagger::Describe(TypeBuilder<Retagger>&) {}

// As it goes, hangs a probe on another object (one that may have gone already) and on its own.
class Hanger : public Component {
    ZORVI_COMPONENT(Hanger)
public:
    Object* other = nullptr;

protected:
    void OnDestroy() override {
        other->AddComponent<Probe>()->label = "Late";
        GetObject().AddComponent<Probe>()->label = "Own";
    }
};
ZORVI_DEFINE_COMPONENT(Hanger)
void Hanger::Describe(TypeBuilder<Hanger>&) {}

// The world matrix as it was worked out before it was kept: the parents' matrices multiplied
// out on every call.
Mat4 WorldByWalk(const Object& o) {
    const Mat4 local = glm::translate(Mat4(1.0f), o.LocalPosition()) *
                       glm::mat4_cast(o.LocalRotation()) * glm::scale(Mat4(1.0f), o.LocalScale());
    return o.Parent() ? WorldByWalk(*o.Parent()) * local : local;
}
Vec3 PositionByWalk(const Object& o) {
    if (!o.Parent()) return o.LocalPosition();
    return Vec3(WorldByWalk(*o.Parent()) * Vec4(o.LocalPosition(), 1.0f));
}
bool SameBits(const Mat4& a, const Mat4& b) {
    return std::memcmp(&a, &b, sizeof(Mat4)) == 0;
}
bool SameBits(const Vec3& a, const Vec3& b) {
    return std::memcmp(&a, &b, sizeof(Vec3)) == 0;
}

// What ActiveInHierarchy said before it was kept: the object and all its parents active.
bool WalkUp(const Object* o) {
    for (; o; o = o->Parent())
        if (!o->ActiveSelf()) return false;
    return true;
}
}  // namespace

TEST_F(Frame, LookupsByTypeAnswerAsACastWouldForEveryClassOnTheObject) {
    Object* a = engine.CreateObject("A");
    Object* b = engine.CreateObject("B");
    Armour* armour = a->AddComponent<Armour>();
    Counting* counting = a->AddComponent<Counting>();
    Probe* probe = b->AddComponent<Probe>();
    // Twice each: the second answer comes from what the first one learnt.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(a->GetComponent<Target>(), static_cast<Target*>(armour));
        EXPECT_EQ(a->GetComponent<Armour>(), armour);
        EXPECT_EQ(a->GetComponent<Probe>(), counting);
        EXPECT_EQ(a->GetComponent<Counting>(), counting);
        // Probe's record must not take what it learnt of a Counting for every Probe.
        EXPECT_EQ(b->GetComponent<Counting>(), nullptr);
        EXPECT_EQ(b->GetComponent<Probe>(), probe);
        EXPECT_EQ(b->GetComponent<Target>(), nullptr);
        EXPECT_EQ(a->GetComponents<Component>().size(), 2u);
    }
    EXPECT_EQ(engine.FindObjectOfType<Target>(), static_cast<Target*>(armour));
    // The subclass's own per-frame step runs although its type record is Probe's.
    engine.Tick();
    engine.Tick();
    EXPECT_EQ(counting->ownUpdates, 2);
    EXPECT_EQ(probe->updates, 2);
}

TEST_F(Frame, TheKeptActiveFlagFollowsEveryChangeAboveIt) {
    Object* root = engine.CreateObject("Root");
    Object* mid = engine.CreateObject("Mid", root);
    Object* leaf = engine.CreateObject("Leaf", mid);
    Object* other = engine.CreateObject("Other");
    Probe* probe = leaf->AddComponent<Probe>();
    probe->label = "leaf";
    Trace().clear();
    const std::vector<Object*> all = {root, mid, leaf, other};
    const std::vector<std::function<void()>> changes = {
        [&] { root->SetActive(false); },
        [&] { mid->SetActive(false); },
        [&] { root->SetActive(true); },
        [&] { leaf->SetParent(other); },  // from under an inactive parent to an active one
        [&] { other->SetActive(false); },
        [&] { leaf->SetParent(root); },  // back under an active one
        [&] { mid->SetActive(true); },
        [&] { mid->SetParent(other); },  // a whole branch under an inactive object
        [&] { other->SetActive(true); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        for (const Object* o : all)
            EXPECT_EQ(o->ActiveInHierarchy(), WalkUp(o)) << o->Name() << " after change " << i;
        EXPECT_EQ(probe->IsActiveAndEnabled(), WalkUp(leaf)) << "after change " << i;
    }
    // The enable steps ran as the flag changed: off, on, off, on at the first, fourth, fifth
    // and sixth changes.
    int enables = 0, disables = 0;
    for (const std::string& t : Trace()) {
        enables += t == "leaf:OnEnable";
        disables += t == "leaf:OnDisable";
    }
    EXPECT_EQ(enables, 2);
    EXPECT_EQ(disables, 2);
}

TEST_F(Frame, StartsWaitInCreationOrderAndOnlyWhatExistedStartsThisTick) {
    Object* sleeper = engine.CreateObject("Sleeper");
    Probe* late = sleeper->AddComponent<Probe>();
    late->label = "sleeper";
    sleeper->SetActive(false);
    Object* first = engine.CreateObject("First");
    first->AddComponent<Probe>()->label = "first";
    engine.Tick();
    Trace().clear();
    // Woken after a later object started: it starts in its creation place among those that wait.
    sleeper->SetActive(true);
    Object* second = engine.CreateObject("Second");
    second->AddComponent<Probe>()->label = "second";
    Trace().clear();
    engine.Tick();
    const std::vector<std::string> tick = {"sleeper:Start", "second:Start", "sleeper:Update",
                                           "first:Update", "second:Update"};
    EXPECT_EQ(Trace(), tick);
}

TEST_F(Frame, TagListsKeepCreationOrderThroughRetagsAndDestroys) {
    Object* a = engine.CreateObject("A");
    Object* b = engine.CreateObject("B");
    Object* c = engine.CreateObject("C");
    b->SetTag("Enemy");
    c->SetTag("Enemy");
    a->SetTag("Enemy");  // tagged last, created first: it comes first
    EXPECT_EQ(engine.FindWithTag("Enemy"), a);
    EXPECT_EQ(engine.FindAllWithTag("Enemy"), (std::vector<Object*>{a, b, c}));
    a->SetTag("Untagged");
    EXPECT_EQ(engine.FindWithTag("Enemy"), b);
    b->SetActive(false);
    EXPECT_EQ(engine.CountWithTag("Enemy"), 1u);
    EXPECT_EQ(engine.TaggedObjects("Enemy").size(), 2u);  // inactive ones included
    engine.Destroy(c);
    engine.Tick();
    EXPECT_EQ(engine.FindWithTag("Enemy"), nullptr);
    EXPECT_EQ(engine.TaggedObjects("Enemy"), (std::vector<Object*>{b}));
    EXPECT_TRUE(engine.TaggedObjects("Nobody").empty());
}

TEST_F(Frame, KeptWorldMatricesFollowEveryMoveAboveThemBitForBit) {
    Object* top = engine.CreateObject("Top");
    Object* middle = engine.CreateObject("Middle", top);
    Object* child = engine.CreateObject("Child", middle);
    Object* leaf = engine.CreateObject("Leaf", child);
    Object* other = engine.CreateObject("Other");
    top->SetLocalPosition(Vec3(1, 2, 3));
    top->SetLocalEulerAngles(Vec3(0, 90, 0));
    middle->SetLocalPosition(Vec3(0.3f, 0, 1));
    middle->SetLocalScale(Vec3(2, 1, 0.5f));
    child->SetLocalPosition(Vec3(0, 1, 0.7f));
    child->SetLocalEulerAngles(Vec3(10, 20, 30));
    leaf->SetLocalPosition(Vec3(0.1f, 0.2f, 0.3f));
    other->SetLocalPosition(Vec3(-4, 0, 2));
    other->SetLocalEulerAngles(Vec3(0, -35, 5));
    const std::vector<Object*> all = {top, middle, child, leaf, other};
    const auto readAll = [&] {
        for (Object* o : all) (void)o->Position();
    };
    // Each step runs with every matrix kept from the reads before it.
    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"top moved", [&] { top->SetLocalPosition(Vec3(5, -1, 0.25f)); }},
        {"middle turned", [&] { middle->SetLocalRotation(math::Euler(Vec3(0, 45, 0))); }},
        {"top scaled", [&] { top->SetLocalScale(Vec3(1.5f, 1.5f, 1.5f)); }},
        {"middle turned by angles", [&] { middle->SetLocalEulerAngles(Vec3(3, 60, 0)); }},
        {"child placed in the world", [&] { child->SetPosition(Vec3(2, 3, 4)); }},
        {"child turned in the world", [&] { child->SetRotation(math::Euler(Vec3(0, 10, 0))); }},
        {"middle moved in the world", [&] { middle->Translate(Vec3(0.5f, 0, -0.5f)); }},
        {"child reparented, keeping its place", [&] { child->SetParent(other); }},
        {"its former parent moved", [&] { middle->SetLocalPosition(Vec3(9, 9, 9)); }},
        {"its new parent moved", [&] { other->SetLocalPosition(Vec3(-1, 1, -1)); }},
        {"child reparented as it stands", [&] { child->SetParent(top, false); }},
        {"top moved again", [&] { top->SetLocalPosition(Vec3(0, 0, 7)); }},
        {"child made a root", [&] { child->SetParent(nullptr); }},
        {"the former top moved", [&] { top->SetLocalPosition(Vec3(3, 3, 3)); }},
        {"the leaf itself moved", [&] { leaf->SetLocalPosition(Vec3(1, 0, 0)); }},
    };
    readAll();
    for (const auto& [name, step] : steps) {
        step();
        for (Object* o : all) {
            EXPECT_TRUE(SameBits(o->LocalToWorld(), WorldByWalk(*o))) << name << ": " << o->Name();
            EXPECT_TRUE(SameBits(o->Position(), PositionByWalk(*o))) << name << ": " << o->Name();
        }
        readAll();
    }
}

TEST_F(Frame, AnObjectMadeWhereAnotherWentInTheSameTickHasItsOwnPlace) {
    Object* holder = engine.CreateObject("Holder");
    holder->SetLocalPosition(Vec3(10, 0, 0));
    Object* gone = engine.CreateObject("Gone", holder);
    Object* below = engine.CreateObject("Below", gone);
    gone->SetLocalPosition(Vec3(0, 5, 0));
    below->SetLocalPosition(Vec3(1, 0, 0));
    EXPECT_EQ(below->Position(), Vec3(11, 5, 0));
    engine.Destroy(gone);
    engine.Tick();
    // Often at the freed object's own address: nothing it kept may carry over.
    Object* fresh = engine.CreateObject("Fresh", holder);
    Object* freshBelow = engine.CreateObject("FreshBelow", fresh);
    freshBelow->SetLocalPosition(Vec3(0, 0, 2));
    EXPECT_EQ(freshBelow->Position(), Vec3(10, 0, 2));
    engine.Destroy(fresh);
    Object* again = engine.CreateObject("Again", holder);
    again->SetLocalPosition(Vec3(0, 1, 0));
    Object* againBelow = engine.CreateObject("AgainBelow", again);
    engine.Tick();
    holder->SetLocalPosition(Vec3(20, 0, 0));
    EXPECT_EQ(againBelow->Position(), Vec3(20, 1, 0));
    EXPECT_TRUE(SameBits(againBelow->LocalToWorld(), WorldByWalk(*againBelow)));
}

TEST_F(Frame, DestroysLeaveEveryListAsASweepWould) {
    engine.Types().Register<Retagger>();
    // Earliest to latest: each kind of list loses entries at its start, middle and end.
    std::vector<Object*> made;
    std::vector<Probe*> probes;
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
        Object* o = engine.CreateObject(name);
        o->SetTag("Enemy");
        Probe* p = o->AddComponent<Probe>();
        p->label = name;
        made.push_back(o);
        probes.push_back(p);
    }
    Object* a = made[0];
    Object* c = made[2];
    Object* d = made[3];
    Object* f = made[5];
    Object* dChild = engine.CreateObject("D1", d);
    dChild->SetTag("Enemy");
    dChild->AddComponent<Probe>()->label = "D1";
    Probe* cSecond = c->AddComponent<Probe>();
    cSecond->label = "C2";
    engine.Tick();

    engine.Destroy(a);
    engine.Destroy(d);          // and its child with it
    engine.Destroy(probes[2]);  // C's first probe alone: C stays
    engine.Destroy(f);
    Object* g = engine.CreateObject("G");  // made in the frame of the destroys
    g->SetTag("Enemy");
    g->AddComponent<Probe>()->label = "G";
    engine.Tick();

    std::vector<std::string> names;
    for (const auto& o : engine.Objects()) names.push_back(o->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"B", "C", "E", "G"}));
    EXPECT_EQ(engine.TaggedObjects("Enemy"), (std::vector<Object*>{made[1], c, made[4], g}));
    EXPECT_EQ(c->Components().size(), 1u);
    EXPECT_EQ(c->GetComponent<Probe>(), cSecond);
    std::vector<std::string> found;
    for (Probe* p : engine.FindObjectsOfType<Probe>()) found.push_back(p->label);
    EXPECT_EQ(found, (std::vector<std::string>{"B", "E", "C2", "G"}));
    Trace().clear();
    engine.Tick();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"B:Update", "E:Update", "C2:Update", "G:Update"}));

    // Retagged after it went, by a later destroy step: it is no longer in its tag's list, and
    // must not stay behind in the one it was in.
    Object* first = engine.CreateObject("First");
    first->SetTag("Enemy");
    Object* second = engine.CreateObject("Second");
    second->AddComponent<Retagger>()->other = first;
    engine.Tick();
    engine.Destroy(first);
    engine.Destroy(second);
    engine.Tick();
    EXPECT_EQ(engine.TaggedObjects("Enemy"), (std::vector<Object*>{made[1], c, made[4], g}));
    EXPECT_TRUE(engine.TaggedObjects("Elsewhere").empty());
    EXPECT_EQ(engine.Objects().size(), 4u);
}

TEST_F(Frame, AComponentAddedToWhatIsGoingGoesWithIt) {
    // Added by a destroy step to an object that went earlier in the same frame, and to its own
    // object while the engine walks that object's components: neither may outlive its object in
    // the engine's lists (the sanitizer build reads them next tick).
    engine.Types().Register<Hanger>();
    Object* first = engine.CreateObject("First");
    Object* second = engine.CreateObject("Second");
    for (int i = 0; i < 8; ++i) second->AddComponent<Probe>()->label = "Filler";
    second->AddComponent<Hanger>()->other = first;
    Object* stays = engine.CreateObject("Stays");
    stays->AddComponent<Probe>()->label = "Stays";
    engine.Tick();
    engine.Destroy(first);
    engine.Destroy(second);
    engine.Tick();
    Trace().clear();
    engine.Tick();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Stays:Update"}));
    std::vector<std::string> found;
    for (Probe* p : engine.FindObjectsOfType<Probe>()) found.push_back(p->label);
    EXPECT_EQ(found, (std::vector<std::string>{"Stays"}));
    ASSERT_EQ(engine.Objects().size(), 1u);
}
