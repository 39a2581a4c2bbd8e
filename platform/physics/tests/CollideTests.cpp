#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/physics/BroadPhase.h"
#include "platform/physics/Collide.h"
#include "platform/physics/tests/TestHelpers.h"

namespace zorvi::physics {
namespace {

using test::Turn;

WorldShape Box(glm::vec3 c, glm::vec3 half, glm::quat r = {1, 0, 0, 0}) {
    return WorldShape::MakeBox(c, r, half);
}
WorldShape Ball(glm::vec3 c, float r) {
    return WorldShape::MakeSphere(c, r);
}
WorldShape Pill(glm::vec3 a, glm::vec3 b, float r) {
    return WorldShape::MakeCapsule(a, b, r);
}

struct DistanceCase {
    std::string name;
    WorldShape a;
    WorldShape b;
    float distance;
};

// Exact distances (or depths) worked out by hand, including the awkward features: box edges
// and corners, a segment passing over a face, cores inside boxes.
TEST(Collide, DistancesAndDepthsMatchGeometry) {
    const WorldShape unit = Box({0, 0, 0}, {1, 1, 1});
    const float r2 = std::sqrt(2.0f);
    const DistanceCase cases[] = {
        {"sphere-sphere apart", Ball({3, 0, 0}, 1), Ball({0, 0, 0}, 1), 1.0f},
        {"sphere-sphere deep", Ball({0.5f, 0, 0}, 1), Ball({0, 0, 0}, 1), -1.5f},
        {"capsule-sphere side", Pill({0, -1, 0}, {0, 1, 0}, 0.5f), Ball({2, 0.3f, 0}, 0.5f), 1.0f},
        {"capsule-sphere cap", Pill({0, -1, 0}, {0, 1, 0}, 0.5f), Ball({0, 3, 0}, 0.5f), 1.0f},
        {"capsule-capsule crossed", Pill({0, -1, 0}, {0, 1, 0}, 0.5f),
         Pill({-1, 0, 3}, {1, 0, 3}, 0.5f), 2.0f},
        {"capsule-capsule parallel", Pill({0, -1, 0}, {0, 1, 0}, 0.25f),
         Pill({1, -3, 0}, {1, 0.5f, 0}, 0.25f), 0.5f},
        {"box-sphere face", unit, Ball({0.2f, 2.5f, 0.1f}, 0.5f), 1.0f},
        {"box-sphere edge", unit, Ball({2, 2, 0}, 0.5f), r2 - 0.5f},
        {"box-sphere corner", unit, Ball({2, 2, 2}, 0.5f), std::sqrt(3.0f) - 0.5f},
        {"box-sphere centre inside", unit, Ball({0, 0.7f, 0}, 0.2f), -0.5f},
        {"box-capsule face", unit, Pill({3, 0, -0.5f}, {3, 0, 0.5f}, 0.5f), 1.5f},
        {"box-capsule along edge", unit, Pill({2, 2, -3}, {2, 2, 3}, 0.5f), r2 - 0.5f},
        {"box-capsule over face, past both edges", unit, Pill({-3, 1.5f, 0}, {3, 1.5f, 0}, 0.25f),
         0.25f},
        {"box-capsule crossing corner", unit, Pill({3, 1, 0}, {1, 3, 0}, 0.1f), r2 - 0.1f},
        {"box-capsule core inside", unit, Pill({-0.5f, 0.9f, 0}, {0.5f, 0.9f, 0}, 0.25f), -0.35f},
        {"box-box face", unit, Box({3, 0.5f, 0}, {1, 1, 1}), 1.0f},
        {"box-box overlap", unit, Box({1.5f, 0, 0}, {1, 1, 1}), -0.5f},
        {"box-box corner on face", unit, Box({3, 0, 0}, {1, 1, 1}, Turn(45, {0, 1, 0})), 2.0f - r2},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Separation ab = Separate(c.a, c.b);
        const Separation ba = Separate(c.b, c.a);
        EXPECT_NEAR(ab.distance, c.distance, 1e-4f);
        EXPECT_NEAR(ba.distance, c.distance, 1e-4f);
        EXPECT_NEAR(glm::length(ab.normal), 1.0f, 1e-4f);
        // The same contact seen from the other side.
        EXPECT_NEAR(glm::dot(ab.normal, ba.normal), -1.0f, 1e-3f);
        // Apart: the witness points are exactly the gap apart, along the normal.
        if (c.distance > 0.0f) {
            EXPECT_NEAR(glm::dot(ab.pointA - ab.pointB, ab.normal), c.distance, 1e-3f);
        }
    }
}

struct RayCase {
    std::string name;
    WorldShape shape;
    glm::vec3 origin;
    glm::vec3 dir;
    bool hits;
    float distance;
    glm::vec3 normal;
};

TEST(Collide, RaysEnterShapesFromOutsideOnly) {
    const WorldShape pill = Pill({0, -1, 0}, {0, 1, 0}, 0.5f);
    const RayCase cases[] = {
        {"box face", Box({0, 0, 0}, {1, 1, 1}), {-5, 0.3f, 0}, {1, 0, 0}, true, 4, {-1, 0, 0}},
        {"turned box",
         Box({0, 0, 0}, {1, 1, 1}, Turn(45, {0, 1, 0})),
         {0.3f, 0, -5},
         {0, 0, 1},
         true,
         5.3f - std::sqrt(2.0f),
         glm::normalize(glm::vec3(1, 0, -1))},
        {"box missed", Box({0, 0, 0}, {1, 1, 1}), {-5, 1.5f, 0}, {1, 0, 0}, false, 0, {}},
        {"box from inside", Box({0, 0, 0}, {1, 1, 1}), {0, 0, 0}, {1, 0, 0}, false, 0, {}},
        {"box out of reach", Box({0, 0, 0}, {1, 1, 1}), {-50, 0, 0}, {1, 0, 0}, false, 0, {}},
        {"sphere", Ball({0, 0, 3}, 1), {0, 0, 0}, {0, 0, 1}, true, 2, {0, 0, -1}},
        {"sphere behind", Ball({0, 0, -3}, 1), {0, 0, 0}, {0, 0, 1}, false, 0, {}},
        {"capsule side", pill, {-4, 0.5f, 0}, {1, 0, 0}, true, 3.5f, {-1, 0, 0}},
        {"capsule top cap", pill, {0, 5, 0}, {0, -1, 0}, true, 3.5f, {0, 1, 0}},
        {"capsule from inside", pill, {0, 0, 0}, {0, 1, 0}, false, 0, {}},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        RayHit hit;
        ASSERT_EQ(RayCast(c.shape, c.origin, c.dir, 20.0f, &hit), c.hits);
        if (!c.hits) continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        EXPECT_NEAR(glm::distance(hit.normal, c.normal), 0.0f, 1e-4f);
    }
}

WorldShape RandomShape(std::mt19937& rng) {
    std::uniform_real_distribution<float> pos(-2.0f, 2.0f);
    std::uniform_real_distribution<float> size(0.05f, 1.0f);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    const glm::vec3 c(pos(rng), pos(rng), pos(rng));
    const glm::quat r = Turn(angle(rng), {pos(rng), pos(rng), pos(rng) + 5.0f});
    switch (rng() % 3) {
        case 0:
            return Box(c, {size(rng), size(rng) * 0.2f, size(rng)}, r);
        case 1:
            return Ball(c, size(rng) * 0.3f);
        default: {
            const glm::vec3 half = r * glm::vec3(0, size(rng), 0);
            return Pill(c - half, c + half, size(rng) * 0.3f);
        }
    }
}

// The swept test against brute force: for random pairs of every kind and long random motions,
// any overlap found by sampling the path densely must be found by the sweep, no later.
TEST(Collide, SweepNeverMissesWhatDenseSamplingFinds) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int sampledHits = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        const WorldShape target = RandomShape(rng);
        WorldShape mover = RandomShape(rng);
        const glm::vec3 start(unit(rng) * 8.0f, unit(rng) * 8.0f, unit(rng) * 8.0f);
        mover = mover.Translated(start);
        // Aim roughly through the target so that many paths hit it.
        const glm::vec3 aim =
            target.center - mover.center + glm::vec3(unit(rng), unit(rng), unit(rng)) * 1.5f;
        const glm::vec3 motion = aim * 2.0f;
        if (Separate(mover, target).distance <= 0.0f) continue;

        float firstSampled = -1.0f;
        constexpr int kSamples = 2000;
        for (int s = 1; s <= kSamples; ++s) {
            const float t = static_cast<float>(s) / kSamples;
            if (Separate(mover.Translated(motion * t), target).distance <= 0.0f) {
                firstSampled = t;
                break;
            }
        }
        SweepHit hit;
        const bool swept = Sweep(mover, motion, target, 1e-4f, &hit);
        if (firstSampled >= 0.0f) {
            ++sampledHits;
            ASSERT_TRUE(swept) << "trial " << trial;
            EXPECT_LE(hit.fraction, firstSampled + 1e-6f) << "trial " << trial;
        }
        if (swept) {
            // Where the sweep stops the shapes really are (within tolerance) touching.
            const Separation at = Separate(mover.Translated(motion * hit.fraction), target);
            EXPECT_LE(at.distance, 2e-4f) << "trial " << trial;
        }
    }
    EXPECT_GT(sampledHits, 300);  // the trials do exercise hits
}

TEST(Collide, SweepReportsFirstTouchOnThinPlate) {
    const WorldShape plate = Box({0, 0, 0}, {1, 1, 0.1f});
    SweepHit hit;
    ASSERT_TRUE(Sweep(Ball({0, 0, -5}, 0.1f), {0, 0, 10}, plate, 1e-4f, &hit));
    EXPECT_FALSE(hit.startedInside);
    EXPECT_NEAR(hit.fraction, (5.0f - 0.2f) / 10.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(hit.contact.normal, glm::vec3(0, 0, -1)), 0.0f, 1e-4f);
    EXPECT_NEAR(hit.contact.Point().z, -0.1f, 1e-3f);
    // Passing beside it is a miss, and so is stopping short.
    EXPECT_FALSE(Sweep(Ball({1.2f, 0, -5}, 0.1f), {0, 0, 10}, plate, 1e-4f, nullptr));
    EXPECT_FALSE(Sweep(Ball({0, 0, -5}, 0.1f), {0, 0, 4}, plate, 1e-4f, nullptr));
}

// The grids against brute force: boxes from dust to ground-sized so that both grids and the
// passes over boxes kept out of them are used, boxes far outside the usual range, some of them
// static (never paired with each other), and a dense crowd that makes the moving grid switch to
// its finer cells. Each scene is searched several times, so both grids get checked.
TEST(BroadPhase, FindsExactlyTheOverlappingPairs) {
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    struct Scene {
        const char* name;
        float spread;       // half width of the area the boxes stand in
        float largeShare;   // of boxes 40 to 540 units long
        float staticShare;  // of boxes that are static
        bool crowded;       // the moving grid must switch to finer cells
    };
    const Scene scenes[] = {
        {"mixed sizes", 30.0f, 0.05f, 0.0f, false},
        {"mixed sizes, some static", 30.0f, 0.05f, 0.3f, false},
        {"dense crowd among statics", 3.0f, 0.0f, 0.1f, true},
        {"all static", 30.0f, 0.05f, 1.0f, false},
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        BroadPhase broad;
        for (int round = 0; round < 3; ++round) {
            std::vector<BroadPhase::Item> moving;
            std::vector<BroadPhase::Item> statics;
            std::vector<bool> isStatic;
            std::vector<BroadPhase::Item> all;
            for (std::uint32_t i = 0; i < 600; ++i) {
                const float r = unit(rng);
                const float size = r < 1.0f - scene.largeShare - 0.35f ? 0.05f + unit(rng)
                                   : r < 1.0f - scene.largeShare       ? 2.0f + 6.0f * unit(rng)
                                                                       : 40.0f + 500.0f * unit(rng);
                const glm::vec3 c((unit(rng) * 2 - 1) * scene.spread,
                                  (unit(rng) * 2 - 1) * scene.spread * 0.2f,
                                  (unit(rng) * 2 - 1) * scene.spread);
                const glm::vec3 half = glm::vec3(size, size * unit(rng), size * unit(rng)) * 0.5f;
                all.push_back({{c - half, c + half}, i * 3 + 1});
                isStatic.push_back(unit(rng) < scene.staticShare);
            }
            all.push_back({{glm::vec3(1e7f), glm::vec3(1e7f + 1)}, 9000});
            all.push_back({{glm::vec3(-1e7f), glm::vec3(-1e7f + 1)}, 9001});
            isStatic.push_back(false);
            isStatic.push_back(true);
            for (std::size_t i = 0; i < all.size(); ++i) {
                (isStatic[i] ? statics : moving).push_back(all[i]);
            }
            Pairs expected;
            for (std::size_t a = 0; a < all.size(); ++a) {
                for (std::size_t b = a + 1; b < all.size(); ++b) {
                    if (isStatic[a] && isStatic[b]) continue;
                    if (all[a].box.Overlaps(all[b].box)) {
                        expected.emplace_back(std::min(all[a].id, all[b].id),
                                              std::max(all[a].id, all[b].id));
                    }
                }
            }
            std::sort(expected.begin(), expected.end());
            if (scene.staticShare < 1.0f) {
                EXPECT_GT(expected.size(), 100u);
            }

            broad.SetStatic(statics);
            float firstCell = 0.0f;
            for (int search = 0; search < 3; ++search) {
                Pairs found;
                broad.FindPairs(moving, found);
                for (auto& p : found) {
                    if (p.first > p.second) std::swap(p.first, p.second);
                }
                std::sort(found.begin(), found.end());
                EXPECT_EQ(found, expected) << "round " << round << ", search " << search;
                if (search == 0) firstCell = broad.CellSize();
            }
            if (round == 0 && scene.crowded) {
                EXPECT_LT(broad.CellSize(), firstCell);
            }
        }
    }
}

// The kept moving grid against brute force over many searches, where boxes drift across cells,
// grow to ground size and shrink back, jump far away, leave and come back, the statics change,
// the whole crowd grows (a new cell size), all of it moves for a while (the grid built anew on
// each search) and calms down again, and then bunches (the finer cells).
TEST(BroadPhase, KeptGridFindsExactlyTheOverlappingPairsAsBoxesChange) {
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto around = [&](float spread) {
        return glm::vec3((unit(rng) * 2 - 1) * spread, (unit(rng) * 2 - 1) * spread * 0.2f,
                         (unit(rng) * 2 - 1) * spread);
    };
    constexpr std::uint32_t kMovers = 400;
    constexpr std::uint32_t kStatics = 40;
    struct Body {
        glm::vec3 center;
        glm::vec3 half;
        bool in = true;
    };
    std::vector<Body> movers(kMovers);
    for (Body& b : movers) b = {around(20.0f), glm::vec3(0.1f + 0.4f * unit(rng)), true};
    auto boxOf = [](const Body& b) { return Aabb{b.center - b.half, b.center + b.half}; };
    // Statics take ids after the movers'.
    std::vector<BroadPhase::Item> statics;
    auto makeStatics = [&] {
        statics.clear();
        for (std::uint32_t s = 0; s < kStatics; ++s) {
            const glm::vec3 c = around(20.0f);
            const glm::vec3 half(0.5f + 2.0f * unit(rng), 0.5f + unit(rng),
                                 0.5f + 2.0f * unit(rng));
            statics.push_back({{c - half, c + half}, kMovers + s});
        }
        statics.push_back({{glm::vec3(-500, -1, -500), glm::vec3(500, -0.5f, 500)}, kMovers + 99});
    };
    makeStatics();

    BroadPhase broad;
    broad.SetStatic(statics);
    std::vector<float> cellSizes;
    for (int step = 0; step < 90; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        float scale = 1.0f;
        float spread = 20.0f;
        if (step == 25) scale = 4.0f;                   // every box grows: a new cell size
        if (step == 35) scale = 0.25f;                  // and back
        const bool restless = step >= 40 && step < 55;  // most boxes move on every search
        if (step >= 70) spread = 2.0f;                  // a bunch: the grid takes its finer cells
        if (step == 15 || step == 50 || step == 75) {
            makeStatics();
            broad.SetStatic(statics);
        }
        for (std::uint32_t id = 0; id < kMovers; ++id) {
            Body& b = movers[id];
            b.half *= scale;
            const float r = 0.6f + 0.4f * unit(rng);
            if (step == 70) {
                b.center = around(spread);
            } else if (!restless && unit(rng) < 0.85f) {
                // stays where it is
            } else if (r < 0.75f || restless) {
                b.center += (glm::vec3(unit(rng), unit(rng), unit(rng)) - 0.5f) * 0.6f;
            } else if (r < 0.8f) {
                b.half = glm::vec3(r < 0.77f ? 150.0f : 0.1f + 0.4f * unit(rng));
            } else if (r < 0.85f) {
                b.center = around(spread) + glm::vec3(r < 0.81f ? 5000.0f : 0.0f);
            } else if (r < 0.92f) {
                b.in = !b.in;
            }
            if (b.in) {
                broad.Move(id, boxOf(b));
            } else {
                broad.Leave(id);
            }
        }
        Pairs expected;
        for (std::uint32_t a = 0; a < kMovers; ++a) {
            if (!movers[a].in) continue;
            const Aabb box = boxOf(movers[a]);
            for (std::uint32_t b = a + 1; b < kMovers; ++b) {
                if (movers[b].in && box.Overlaps(boxOf(movers[b]))) expected.emplace_back(a, b);
            }
            for (const BroadPhase::Item& s : statics) {
                if (box.Overlaps(s.box)) expected.emplace_back(a, s.id);
            }
        }
        std::sort(expected.begin(), expected.end());
        Pairs found;
        broad.FindPairs(found);
        for (auto& p : found) {
            if (p.first > p.second) std::swap(p.first, p.second);
        }
        std::sort(found.begin(), found.end());
        ASSERT_EQ(found, expected);
        if (cellSizes.empty() || cellSizes.back() != broad.CellSize()) {
            cellSizes.push_back(broad.CellSize());
        }
    }
    // First cells, the grown crowd's, back, the restless crowd's, then the bunch's finer ones.
    EXPECT_GE(cellSizes.size(), 5u);
}

}  // namespace
}  // namespace zorvi::physics
