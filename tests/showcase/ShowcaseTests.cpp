// The showcase scene: its picture (drawn offscreen by the real renderer) and its bound events.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/graphics/RenderSystem.h"
#include "platform/render/Png.h"
#include "tests/support/PlayFixture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

using namespace zorvi;
using namespace zorvi::test;

namespace {
struct Showcase : PlayFixture {
    void SetUp() override {
        Load("Showcase");
        Ticks(10);
    }
    Json ReadoutField(const char* field) { return Field("/Readout", "Readout", field); }
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // Pixel at (x, y) from the top-left, as an image viewer shows it.
    Vec3 At(int x, int y) const {
        const unsigned char* p = &rgba[size_t((y * width + x) * 4)];
        return Vec3(p[0], p[1], p[2]) / 255.0f;
    }
};
}  // namespace

TEST_F(Showcase, ThePictureShowsSkyGroundObjectsAndTheControls) {
    // Per process: other test runs on the machine use the temporary folder at the same time.
    const auto file = std::filesystem::temp_directory_path() /
                      ("zorvi-showcase-test-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(
        GetEngine().GetSubsystem<RenderSystem>()->CapturePicture(GetEngine(), file.string()))
        << "no renderer: is Mesa's offscreen GL available?";
    Picture pic;
    int channels = 0;
    unsigned char* data = stbi_load(file.string().c_str(), &pic.width, &pic.height, &channels, 4);
    ASSERT_NE(data, nullptr);
    pic.rgba.assign(data, data + size_t(pic.width * pic.height * 4));
    stbi_image_free(data);
    std::filesystem::remove(file);
    ASSERT_EQ(pic.width, 1280);
    ASSERT_EQ(pic.height, 720);

    const Vec3 sky = pic.At(200, 20), ground = pic.At(100, 680);
    EXPECT_GT(sky.b, sky.r + 0.15f) << "sky at the top";
    EXPECT_GT(ground.g, ground.r + 0.05f) << "ground at the bottom";
    EXPECT_GT(ground.g, ground.b + 0.1f);
    // The spinning red box, left of the centre, and the red swatch on the panel.
    int red = 0;
    for (int y = 300; y < 480; y += 4)
        for (int x = 380; x < 640; x += 4) {
            const Vec3 c = pic.At(x, y);
            red += c.r > 0.6f && c.g < 0.4f && c.b < 0.4f;
        }
    EXPECT_GT(red, 100);
    const Vec3 swatch = pic.At(910, 570);
    EXPECT_GT(swatch.r, 0.8f);
    EXPECT_LT(swatch.g, 0.4f);
    // The title's white letters on the dark panel.
    int white = 0, dark = 0;
    for (int y = 100; y < 140; ++y)
        for (int x = 900; x < 1200; ++x) {
            const Vec3 c = pic.At(x, y);
            white += c.r > 0.85f && c.g > 0.85f && c.b > 0.85f;
            dark += c.r < 0.3f && c.g < 0.3f;
        }
    EXPECT_GT(white, 500);
    EXPECT_GT(dark, 2000);
}

TEST_F(Showcase, ControlsCallTheOperationsTheirDataNames) {
    const Vec2 button = ScreenPoint("/Canvas/Panel/Button");
    Down(1, button);
    Ticks(1);
    Up(1);
    Ticks(1);
    EXPECT_EQ(ReadoutField("clicks"), 1);
    EXPECT_EQ(Field("/Canvas/Panel/Readout", "Text", "text"), "clicked 1 time");

    // Dragging the slider to its right end.
    const Vec2 slider = ScreenPoint("/Canvas/Panel/Slider");
    Down(2, slider);
    Ticks(1);
    Move(2, slider + Vec2(400, 0));
    Ticks(1);
    Up(2);
    Ticks(1);
    EXPECT_FLOAT_EQ(ReadoutField("lastSlider").get<float>(), 1.0f);

    // Opening the drop-down, then choosing its third option below the field.
    const Vec2 dropdown = ScreenPoint("/Canvas/Panel/Dropdown");
    Down(3, dropdown);
    Ticks(1);
    Up(3);
    Ticks(1);
    ASSERT_TRUE(Field("/Canvas/Panel/Dropdown", "Dropdown", "expanded").get<bool>());
    int chosen = -1;
    for (float dy = 40; dy < 300 && chosen != 2; dy += 8) {
        // Walk down the open list until the third option is the one under the finger.
        Down(4, dropdown - Vec2(0, dy));
        Ticks(1);
        Up(4);
        Ticks(1);
        chosen = Field("/Canvas/Panel/Dropdown", "Dropdown", "value").get<int>();
        if (chosen != 2 && !Field("/Canvas/Panel/Dropdown", "Dropdown", "expanded").get<bool>()) {
            Down(3, dropdown);  // that was another option: open it again
            Ticks(1);
            Up(3);
            Ticks(1);
        }
    }
    EXPECT_EQ(chosen, 2);
    EXPECT_EQ(ReadoutField("lastOption"), 2);
}

TEST(TestTypes, TheToyComponentsExistOnlyWhenAskedFor) {
    const auto prefs = std::filesystem::temp_directory_path() /
                       ("zorvi-test-types-" + std::to_string(::getpid()) + ".json");
    for (const bool testTypes : {false, true}) {
        Options options;
        options.headless = true;
        options.prefsFile = prefs.string();
        options.testTypes = testTypes;
        Game game(options);
        game.GetEngine().Log().SetEcho(false);
        EXPECT_EQ(game.GetEngine().Types().Find("Spinner") != nullptr, testTypes);
        EXPECT_EQ(game.GetEngine().LoadSceneNow("Showcase"), testTypes);
        // Every game type is there either way, under its class's own name.
        for (const char* type : {"ZorviCtrl", "Cam1Ctrl", "UIButtonsManager", "BoxCollider"}) {
            ASSERT_NE(game.GetEngine().Types().Find(type), nullptr) << type;
            EXPECT_EQ(game.GetEngine().Types().Find(type)->name, type);
        }
    }
    std::error_code ignored;
    std::filesystem::remove(prefs, ignored);
}

TEST(TestTypes, ABaseClassFieldIsListedOnceAndComesFirst) {
    std::vector<std::string> names;
    for (const FieldInfo& f : BoxCollider::StaticType().fields) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"center", "solid", "size"}));
    names.clear();
    for (const FieldInfo& f : Slider::StaticType().fields) names.push_back(f.name);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "interactable");
    EXPECT_EQ(names[1], "pressed");
    EXPECT_EQ(std::count(names.begin(), names.end(), "interactable"), 1);
}
