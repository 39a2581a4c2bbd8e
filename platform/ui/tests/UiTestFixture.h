// A real engine with the UI service, scenes written to a temporary assets folder, and a
// recorder component that event bindings call.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace zorvi::test {

/// Notes every operation an event calls, as "name" or "name:value".
class Recorder : public Component {
    ZORVI_COMPONENT(Recorder)
public:
    std::vector<std::string> calls;
    void ADown() { calls.push_back("A.down"); }
    void AUp() { calls.push_back("A.up"); }
    void AClick() { calls.push_back("A.click"); }
    void BDown() { calls.push_back("B.down"); }
    void BUp() { calls.push_back("B.up"); }
    void BClick() { calls.push_back("B.click"); }
    void Value(float v) { calls.push_back("value:" + std::to_string(v)); }
    void Index(int i) { calls.push_back("index:" + std::to_string(i)); }
};

inline const TypeInfo& Recorder::StaticType() {
    static const TypeInfo info = TypeBuilder<Recorder>::Build("Recorder");
    return info;
}
inline void Recorder::Describe(TypeBuilder<Recorder>& t) {
    t.Method(ZM(ADown))
        .Method(ZM(AUp))
        .Method(ZM(AClick))
        .Method(ZM(BDown))
        .Method(ZM(BUp))
        .Method(ZM(BClick))
        .Method(ZM(Value))
        .Method(ZM(Index));
}

/// A folder under the system's temporary folder, removed afterwards.
struct TempAssets {
    std::filesystem::path path;
    TempAssets() {
        static int counter = 0;
        path = std::filesystem::temp_directory_path() /
               ("zorvi-ui-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path / "scenes");
        std::filesystem::create_directories(path / "textures");
    }
    ~TempAssets() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

/// Binds an event to the recorder on /Canvas.
inline std::string Bind(const char* method) {
    return std::string(R"([{"object": "/Canvas", "component": "Recorder", "method": ")") + method +
           "\"}]";
}

struct UiTest : testing::Test {
    TempAssets assets;
    UiSystem ui;  // before the engine, so it outlives it
    Engine engine{EngineConfig{assets.path.string()}};

    void SetUp() override {
        engine.Log().SetEcho(false);
        RegisterUiTypes(engine.Types());
        engine.Types().Register<Recorder>();
        engine.AddSubsystem(&ui);
        engine.SetScreenSize(800, 600);
    }

    /// Loads a scene whose only root is "/Canvas" (with a Recorder) holding `children`.
    void LoadCanvas(const std::string& children, const std::string& moreRoots = "") {
        LoadScene(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"},
            {"type": "Recorder"}], "children": [)" +
                  children + "]}" + (moreRoots.empty() ? "" : ", " + moreRoots) + "]}");
    }
    void LoadScene(const std::string& json) {
        std::ofstream(assets.path / "scenes" / "Test.json") << json;
        ASSERT_TRUE(engine.LoadSceneNow("Test")) << LastLog();
    }
    std::string LastLog() {
        return engine.Log().History().empty() ? "" : engine.Log().History().back().message;
    }

    Object& At(const char* path) {
        Object* o = engine.FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    template <class T>
    T& Get(const char* path) {
        T* c = At(path).GetComponent<T>();
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }
    std::vector<std::string>& Calls() { return Get<Recorder>("/Canvas").calls; }

    void Down(int finger, float x, float y) {
        engine.Input().Queue(InputEvent::TouchDown(finger, x, y));
    }
    void MoveTo(int finger, float x, float y) {
        engine.Input().Queue(InputEvent::TouchMove(finger, x, y));
    }
    void Up(int finger) { engine.Input().Queue(InputEvent::TouchUp(finger)); }
    void Cancel(int finger) { engine.Input().Queue(InputEvent::TouchCancel(finger)); }
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) engine.Tick();
    }
    /// Puts a finger down at a point, lifts it the next tick, and ticks both.
    void Tap(Vec2 p, int finger = 0) {
        Down(finger, p.x, p.y);
        Tick();
        Up(finger);
        Tick();
    }
};

}  // namespace zorvi::test
