// Runs the real game headless on one of its scenes, so tests can feed touches tick by tick and
// read any component's fields by the names the dump uses.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/Game.h"
#include "platform/HostApi.h"

namespace zorvi::test {

class PlayFixture : public testing::Test {
protected:
    /// Loads a scene headless. The play scene opens with a fade-in and a countdown while game
    /// time stands still; `skipIntro` runs past them, so a test starts where play starts. A
    /// second load starts a new game on a fresh preference file.
    void Load(const std::string& scene, bool skipIntro = true, uint64_t seed = 1);
    void TearDown() override;

    /// Runs n ticks.
    void Ticks(int n = 1);
    /// Queues a touch event for the next tick.
    void Down(int finger, Vec2 at);
    void Move(int finger, Vec2 to);
    void Up(int finger);

    /// The live object at an absolute path. Missing: throws, which fails the test with the path.
    Object& At(const std::string& path);
    /// The screen point of a user-interface object's centre.
    Vec2 ScreenPoint(const std::string& path);
    /// A field of the component of that type on the object at `path`, as the dump shows it;
    /// throws (failing the test with a message) when there is none.
    Json Field(const std::string& path, const std::string& type, const std::string& field);
    float FloatField(const std::string& path, const std::string& type, const std::string& field) {
        return Field(path, type, field).get<float>();
    }
    /// A tuning value of the character, as the scene sets it.
    float PlayerTuning(const std::string& field) {
        return FloatField("/Player", "ZorviCtrl", field);
    }

    Engine& GetEngine() { return game_->GetEngine(); }

private:
    void Release();

    std::unique_ptr<Game> game_;
    std::filesystem::path folder_;
};

/// Yaw difference a - b folded into (-180, 180].
float YawDelta(float a, float b);

}  // namespace zorvi::test
