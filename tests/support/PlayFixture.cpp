/*
 * Builds a headless game in a temporary folder of its own and drives it for tests. Load must come
 * first, because the other helpers reach through the game it creates. Touches are only queued, so
 * a test has to run Ticks before it reads their effect through Field. Release undoes a load, both
 * at teardown and before the next one.
 */
#include "tests/support/PlayFixture.h"

#include <unistd.h>

#include <cmath>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "screens/PrepareScreen.h"

namespace zorvi::test {

void PlayFixture::Load(const std::string& scene, bool skipIntro, uint64_t seed) {
    Release();
    // Unique per process and fixture: CTest runs many of these side by side.
    static int count = 0;
    folder_ = std::filesystem::temp_directory_path() /
              ("zorvi-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    std::filesystem::create_directories(folder_);
    Options options;
    options.headless = true;
    options.testTypes = true;
    options.prefsFile = (folder_ / "prefs.json").string();
    options.seed = seed;
    game_ = std::make_unique<Game>(options);
    GetEngine().Log().SetEcho(false);
    GetEngine().LoadScene(scene);
    GetEngine().Tick();  // the boot tick loads the scene at its end
    // A failed assertion returns from Load alone, skipping the intro loop; the message is the last
    // log entry.
    ASSERT_EQ(GetEngine().ActiveSceneName(), scene)
        << (GetEngine().Log().History().empty() ? std::string("no log")
                                                : GetEngine().Log().History().back().message);
    // The wait ends after 1200 ticks even if a PrepareScreen still exists, and reports nothing in
    // that case.
    if (!skipIntro) return;
    // Real time only: game time stays where the scene left it.
    for (int i = 0; i < 1200 && GetEngine().FindObjectOfType<PrepareScreen>(); ++i) Ticks(1);
}

void PlayFixture::TearDown() {
    Release();
}

void PlayFixture::Release() {
    // The game is destroyed before its folder, which holds its preference file. An empty folder_
    // means nothing was loaded, so repeated calls do nothing.
    game_.reset();
    if (folder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
}

void PlayFixture::Ticks(int n) {
    for (int i = 0; i < n; ++i) GetEngine().Tick();
}

void PlayFixture::Down(int finger, Vec2 at) {
    GetEngine().Input().Queue(InputEvent::TouchDown(finger, at.x, at.y));
}
void PlayFixture::Move(int finger, Vec2 to) {
    GetEngine().Input().Queue(InputEvent::TouchMove(finger, to.x, to.y));
}
void PlayFixture::Up(int finger) {
    GetEngine().Input().Queue(InputEvent::TouchUp(finger));
}

Object& PlayFixture::At(const std::string& path) {
    Object* o = GetEngine().FindByPath(path);
    // Thrown, not dereferenced: the test stops with this message and the others still run.
    if (!o) throw std::runtime_error("no object at " + path);
    return *o;
}

Vec2 PlayFixture::ScreenPoint(const std::string& path) {
    return GetEngine().ScreenPointOf(At(path));
}

Json PlayFixture::Field(const std::string& path, const std::string& type,
                        const std::string& field) {
    Object& o = At(path);
    const TypeInfo* info = GetEngine().Types().Find(type);
    Component* c = info ? o.GetComponent(*info) : nullptr;
    const FieldInfo* f = info ? info->FindField(field) : nullptr;
    // One check covers an unknown type, an absent component and an unknown field, since a null
    // info leaves both pointers null.
    if (!c || !f) throw std::runtime_error("no field " + type + "." + field + " at " + path);
    return f->dump(info->self(*c), DumpContext{});
}

float YawDelta(float a, float b) {
    // fmod keeps the sign of a - b and stays within one turn, so a single correction is enough:
    // 350 and 10 give 340, then -20; exactly -180 becomes 180.
    float d = std::fmod(a - b, 360.0f);
    if (d <= -180) d += 360;
    if (d > 180) d -= 360;
    return d;
}

}  // namespace zorvi::test
