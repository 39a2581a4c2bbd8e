// What the frame keeps instead of searching: components found through their type's record, the
// active flag kept down the hierarchy, the lists of components to start and to update, and the
// objects by tag. Each must answer as the search it replaces would.
#include <gtest/gtest.h>

#include <functional>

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
