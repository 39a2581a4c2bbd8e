// Small components that record what the engine does to them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Collision.h"
#include "platform/core/Engine.h"
#include "platform/core/Event.h"

namespace zorvi::test {

/// Every lifecycle call, as "label:Step".
std::vector<std::string>& Trace();

// Writes a line to the shared trace from each lifecycle hook it overrides, so the order of calls
// across several probes can be read from one list.
class Probe : public Component {
    ZORVI_COMPONENT(Probe)
public:
    std::string label = "probe";
    int updates = 0;

protected:
    void Awake() override { Trace().push_back(label + ":Awake"); }
    void OnEnable() override { Trace().push_back(label + ":OnEnable"); }
    void Start() override { Trace().push_back(label + ":Start"); }
    void Update() override {
        ++updates;
        Trace().push_back(label + ":Update");
    }
    void OnDisable() override { Trace().push_back(label + ":OnDisable"); }
    void OnDestroy() override { Trace().push_back(label + ":OnDestroy"); }
    // One hook serves both directions: true writes ":Away", false writes ":Back".
    void OnApplicationPause(bool paused) override {
        Trace().push_back(label + (paused ? ":Away" : ":Back"));
    }
};

struct Item {
    ZORVI_RECORD(Item)
    std::string name;
    float weight = 0;
    ObjectRef where;
    static void Describe(RecordBuilder<Item>& r) {
        r.Public(ZF(name)).Public(ZF(weight)).Public(ZF(where));
    }
};

// Carries fields of many kinds, from plain numbers to references, a list of records and an event.
// Its two methods leave a countable effect: Add(2) on a fresh holder makes speed 2.
class Holder : public Component {
    ZORVI_COMPONENT(Holder)
public:
    float speed = 0;
    int count = 0;
    bool flag = false;
    std::string word;
    Vec3 offset{0, 0, 0};
    Vec4 colour{1, 1, 1, 1};
    ObjectRef target;
    Ref<Probe> probe;
    TemplateRef spawn;
    std::vector<Item> items;
    Event onPress;
    float hidden = 7;  // private
    int presses = 0;

    void Press() { ++presses; }
    void Add(float amount) { speed += amount; }
};

/// Runs sequences and notes the tick at which each step ran.
class Sequencer : public Component {
    ZORVI_COMPONENT(Sequencer)
public:
    std::vector<std::string> steps;
    // The name is taken by value because a coroutine keeps its parameters in its frame; a
    // reference to a caller's temporary would dangle after the first wait.
    Sequence WaitGame(double seconds, std::string name);
    Sequence WaitReal(double seconds, std::string name);
    Sequence WaitEnd(std::string name);
    Sequence WaitNext(std::string name);
    void Note(const std::string& what);
};

/// Registers the test types with an engine.
void RegisterTestTypes(Engine& engine);

}  // namespace zorvi::test
