#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "platform/physics/World.h"
#include "platform/physics/tests/TestHelpers.h"

namespace zorvi::physics {
namespace {

using test::AddGround;
using test::At;
using test::Desc;
using test::kDt;
using test::Turn;

void ExpectDirection(const glm::vec3& actual, const glm::vec3& expected, float tol = 1e-3f) {
    EXPECT_NEAR(glm::length(actual), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(actual, glm::normalize(expected)), 0.0f, tol)
        << "got (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

struct NormalCase {
    std::string name;
    Shape a;  // key 1
    Pose poseA;
    Shape b;  // key 2
    Pose poseB;
    glm::vec3 outOfB;  // expected normal on a's side
};

// For every pair kind, both ways round: a's normal points out of b towards a, b's the opposite.
TEST(World, ContactNormalsPointOutOfTheOtherBody) {
    const Shape ball = Shape::Sphere({0, 0, 0}, 0.5f);
    const Shape upright = Shape::Capsule({0, 0, 0}, 0.5f, 2.0f, 1);
    const Shape lying = Shape::Capsule({0, 0, 0}, 0.5f, 2.0f, 0);
    const Shape cube = Shape::Box({0, 0, 0}, {2, 2, 2});
    const Shape small = Shape::Box({0, 0, 0}, {1, 1, 1});
    const glm::quat tilt = Turn(45, {0, 0, 1});
    const NormalCase cases[] = {
        {"sphere on sphere", ball, At({0.9f, 0, 0}), ball, At({0, 0, 0}), {1, 0, 0}},
        {"sphere on capsule cap", ball, At({0, 1.4f, 0}), upright, At({0, 0, 0}), {0, 1, 0}},
        {"capsule on sphere", upright, At({0, 0, -0.9f}), ball, At({0, 0, 0}), {0, 0, -1}},
        {"capsule across capsule", lying, At({0, 0, 0.9f}), upright, At({0, 0, 0}), {0, 0, 1}},
        {"sphere on box", ball, At({0, 0, -1.4f}), cube, At({0, 0, 0}), {0, 0, -1}},
        {"box on sphere", cube, At({0, 1.4f, 0}), ball, At({0, 0, 0}), {0, 1, 0}},
        {"sphere on tilted box", ball, At(tilt * glm::vec3(0, 1.4f, 0)), cube, At({0, 0, 0}, tilt),
         tilt * glm::vec3(0, 1, 0)},
        {"capsule on box", upright, At({1.3f, 0.2f, 0}), cube, At({0, 0, 0}), {1, 0, 0}},
        {"box on capsule", cube, At({-1.4f, 0, 0}), upright, At({0, 0, 0}), {-1, 0, 0}},
        {"box on box",
         small,
         At({0, 1.4f, 0}, Turn(30, {0, 1, 0})),
         cube,
         At({0, 0, 0}),
         {0, 1, 0}},
        {"box under box",
         cube,
         At({0, -1.4f, 0.3f}),
         small,
         At({0, 0, 0}, Turn(20, {0, 1, 0})),
         {0, -1, 0}},
    };
    for (const NormalCase& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.Add(Desc(c.a, c.poseA, 1));
        world.Add(Desc(c.b, c.poseB, 2));
        const StepEvents& ev = world.Step();
        ASSERT_EQ(ev.begins.size(), 1u);
        const ContactEvent& e = ev.begins[0];
        EXPECT_EQ(e.first.key, 1u);
        EXPECT_EQ(e.second.key, 2u);
        ExpectDirection(e.first.normal, c.outOfB);
        ExpectDirection(e.second.normal, -c.outOfB);
        // Both sides name one point, between the two bodies' centres along the normal.
        EXPECT_NEAR(glm::distance(e.first.point, e.second.point), 0.0f, 1e-5f);
        const float along = glm::dot(e.first.point - c.poseB.position, c.outOfB);
        EXPECT_GT(along, 0.0f);
        EXPECT_LT(along, glm::dot(c.poseA.position - c.poseB.position, c.outOfB));
    }
}

TEST(World, ContactBeginsOnceAndEndsOnce) {
    World world;
    world.Add(Desc(Shape::Box({0, 0, 0}, {1, 1, 1}), At({0, 0, 0}), 7, true));
    const BodyId ball = world.Add(Desc(Shape::Sphere({0, 0, 0}, 0.25f), At({-3, 0, 0}), 3));
    int begins = 0;
    int ends = 0;
    int touchingSteps = 0;
    for (int step = 0; step < 120; ++step) {
        world.SetPose(ball, At({-3.0f + step * 0.05f, 0, 0}));
        const StepEvents& ev = world.Step();
        begins += static_cast<int>(ev.begins.size());
        ends += static_cast<int>(ev.ends.size());
        if (!ev.begins.empty()) {
            EXPECT_EQ(ends, 0);
            EXPECT_EQ(ev.begins[0].first.key, 3u);
            ExpectDirection(ev.begins[0].first.normal, {-1, 0, 0});
        }
        touchingSteps += world.Contacts().empty() ? 0 : 1;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    // From x = -0.75 to 0.75 the ball touches: 31 positions at 0.05 spacing.
    EXPECT_NEAR(touchingSteps, 31, 1);
}

TEST(World, BodiesCreatedOverlappingBeginAtTheNextStep) {
    World world;
    world.Add(Desc(Shape::Sphere({0, 0, 0}, 1), At({0, 0, 0}), 1));
    world.Add(Desc(Shape::Sphere({0, 0, 0}, 1), At({1, 0, 0}), 2));
    EXPECT_TRUE(world.Contacts().empty());
    EXPECT_EQ(world.Step().begins.size(), 1u);
    EXPECT_TRUE(world.Step().begins.empty());
    // A third appears over both, after they already touch.
    world.Add(Desc(Shape::Sphere({0, 0, 0}, 1), At({0.5f, 0.5f, 0}), 3));
    const StepEvents& ev = world.Step();
    ASSERT_EQ(ev.begins.size(), 2u);
    EXPECT_EQ(ev.begins[0].first.key, 1u);
    EXPECT_EQ(ev.begins[0].second.key, 3u);
    EXPECT_EQ(ev.begins[1].first.key, 2u);
    EXPECT_EQ(ev.begins[1].second.key, 3u);
    EXPECT_TRUE(ev.ends.empty());
}

TEST(World, SwitchedOffAndRemovedBodiesEndTheirContacts) {
    World world;
    const BodyId a =
        world.Add(Desc(Shape::Sphere({0, 0, 0}, 1), At({0, 0, 0}), 5, false, true, 50));
    const BodyId b =
        world.Add(Desc(Shape::Sphere({0, 0, 0}, 1), At({1, 0, 0}), 6, false, true, 60));
    ASSERT_EQ(world.Step().begins.size(), 1u);

    world.SetEnabled(a, false);
    {
        const StepEvents& ev = world.Step();
        ASSERT_EQ(ev.ends.size(), 1u);
        EXPECT_EQ(ev.ends[0].first.key, 5u);
        EXPECT_TRUE(ev.begins.empty());
    }
    EXPECT_TRUE(world.Step().ends.empty());
    world.SetEnabled(a, true);
    EXPECT_EQ(world.Step().begins.size(), 1u);

    ASSERT_TRUE(world.Remove(b));
    EXPECT_FALSE(world.Contains(b));
    EXPECT_FALSE(world.SetPose(b, At({0, 0, 0})));
    EXPECT_FALSE(world.Remove(b));
    {
        const StepEvents& ev = world.Step();
        ASSERT_EQ(ev.ends.size(), 1u);
        // The survivor learns who left: key, owner and handle of the removed body.
        EXPECT_EQ(ev.ends[0].second.key, 6u);
        EXPECT_EQ(ev.ends[0].second.owner, 60u);
        EXPECT_EQ(ev.ends[0].second.body, b);
        EXPECT_EQ(ev.ends[0].first.owner, 50u);
    }
    // The freed slot comes back under a new handle; the old one stays dead.
    const BodyId c = world.Add(Desc(Shape::Sphere({0, 0, 0}, 1), At({0, 5, 0}), 8));
    EXPECT_EQ(c.index, b.index);
    EXPECT_FALSE(c == b);
    EXPECT_FALSE(world.Contains(b));
    EXPECT_TRUE(world.Contains(c));
    EXPECT_TRUE(world.Step().ends.empty());
}

// The world's contacts over many steps against every pair tested by hand, while bodies jump
// across cells, grow and shrink, are removed and replaced, and are switched off and on. Every
// move is a teleport, so that a contact is exactly an overlap where the bodies stand.
TEST(World, ContactsMatchEveryPairTestedAsBodiesChange) {
    World world;
    const BodyId ground = AddGround(world);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto somewhere = [&] {
        return glm::vec3((unit(rng) * 2 - 1) * 12, unit(rng) * 2 - 0.6f, (unit(rng) * 2 - 1) * 12);
    };
    auto shape = [&] {
        const float size = 0.2f + unit(rng);
        return unit(rng) < 0.5f ? Shape::Sphere({0, 0, 0}, size * 0.5f)
                                : Shape::Box({0, 0, 0}, glm::vec3(size, size * 0.5f, size));
    };
    std::uint64_t nextKey = 1;
    std::vector<BodyId> bodies;
    for (int i = 0; i < 200; ++i) {
        bodies.push_back(world.Add(Desc(shape(), At(somewhere()), nextKey++, i % 10 == 0)));
    }
    using KeyPairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    std::size_t contacts = 0;
    for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        for (BodyId& id : bodies) {
            const float r = unit(rng);
            if (r < 0.4f) continue;
            if (r < 0.7f) {
                // A short hop (often into the next cell) or a jump across the arena.
                Pose p = world.Describe(id)->pose;
                p.position = r < 0.65f ? p.position + (glm::vec3(unit(rng), 0, unit(rng)) - 0.5f)
                                       : somewhere();
                world.Teleport(id, p);
            } else if (r < 0.8f) {
                world.SetShape(id, r < 0.72f ? Shape::Box({0, 0, 0}, {30, 0.2f, 30}) : shape());
            } else if (r < 0.87f) {
                world.SetEnabled(id, !world.Describe(id)->enabled);
            } else if (r < 0.93f) {
                world.Remove(id);
                id = world.Add(Desc(shape(), At(somewhere()), nextKey++, unit(rng) < 0.1f));
            }
        }
        world.Step();
        KeyPairs expected;
        for (std::size_t a = 0; a < bodies.size(); ++a) {
            const BodyDesc da = *world.Describe(bodies[a]);
            if (!da.enabled) continue;
            const WorldShape sa = *world.PlacedShape(bodies[a]);
            for (std::size_t b = a + 1; b < bodies.size(); ++b) {
                const BodyDesc db = *world.Describe(bodies[b]);
                if (!db.enabled || (da.isStatic && db.isStatic)) continue;
                if (Separate(sa, *world.PlacedShape(bodies[b])).distance > 0.0f) continue;
                expected.emplace_back(std::min(da.key, db.key), std::max(da.key, db.key));
            }
            // The ground, static, meets only the moving bodies.
            if (!da.isStatic && Separate(sa, *world.PlacedShape(ground)).distance <= 0.0f) {
                expected.emplace_back(da.key, 1000000);
            }
        }
        std::sort(expected.begin(), expected.end());
        KeyPairs found;
        for (const ContactEvent& e : world.Contacts())
            found.emplace_back(e.first.key, e.second.key);
        ASSERT_EQ(found, expected);
        contacts += found.size();
    }
    EXPECT_GT(contacts, 1000u);  // the scene is busy enough to show a fault
}

// Static bodies live in a grid of their own between steps: every change to one of them must
// still show at the next step, and a static slot handed to a moving body must not stay static.
TEST(World, ChangesToStaticBodiesShowAtTheNextStep) {
    World world;
    const Shape cube = Shape::Box({0, 0, 0}, {1, 1, 1});
    const BodyId wall = world.Add(Desc(cube, At({0, 0, 0}), 1, true));
    const BodyId other = world.Add(Desc(cube, At({0.5f, 0, 0}), 2, true));
    const BodyId ball = world.Add(Desc(Shape::Sphere({0, 0, 0}, 0.25f), At({5, 0, 0}), 3));
    auto step = [&] {
        const StepEvents& ev = world.Step();
        std::string out;
        for (const ContactEvent& e : ev.begins) {
            out += "+" + std::to_string(e.first.key) + std::to_string(e.second.key) + " ";
        }
        for (const ContactEvent& e : ev.ends) {
            out += "-" + std::to_string(e.first.key) + std::to_string(e.second.key) + " ";
        }
        return out;
    };
    EXPECT_EQ(step(), "");  // two statics never touch
    world.Teleport(wall, At({5, 0, 0}));
    EXPECT_EQ(step(), "+13 ");
    world.SetEnabled(wall, false);
    EXPECT_EQ(step(), "-13 ");
    world.SetEnabled(wall, true);
    EXPECT_EQ(step(), "+13 ");
    world.SetShape(wall, Shape::Box({0, 0, 0}, {0.1f, 0.1f, 0.1f}));
    world.Teleport(wall, At({5, 2, 0}));
    world.Teleport(other, At({5, 2.2f, 0}));
    EXPECT_EQ(step(), "-13 ");
    world.SetStatic(other, false);
    EXPECT_EQ(step(), "+12 ");  // no longer static, so it touches the static wall
    world.SetStatic(other, true);
    EXPECT_EQ(step(), "-12 ");
    ASSERT_TRUE(world.Remove(wall));
    world.Step();
    // The wall's slot comes back as a moving body beside the ball; the other static sits on it.
    const BodyId moved = world.Add(Desc(cube, At({5, 1.3f, 0}), 4));
    EXPECT_EQ(moved.index, wall.index);
    EXPECT_EQ(step(), "+24 ");
    world.SetPose(ball, At({5, 0.7f, 0}));
    EXPECT_EQ(step(), "+34 ");
}

TEST(World, PairsThatNeverTouch) {
    const Shape ball = Shape::Sphere({0, 0, 0}, 1);
    World world;
    // Two statics, and two bodies of one owner, overlap without a contact.
    world.Add(Desc(ball, At({0, 0, 0}), 1, true));
    world.Add(Desc(ball, At({0.5f, 0, 0}), 2, true));
    world.Add(Desc(ball, At({20, 0, 0}), 3, false, true, 77));
    world.Add(Desc(ball, At({20.5f, 0, 0}), 4, false, true, 77));
    EXPECT_TRUE(world.Step().begins.empty());
    // A non-solid body still reports contacts, with statics too.
    world.Add(Desc(ball, At({0.2f, 1, 0}), 5, false, false));
    const StepEvents& ev = world.Step();
    ASSERT_EQ(ev.begins.size(), 2u);
    EXPECT_EQ(ev.begins[0].second.key, 5u);
    EXPECT_EQ(ev.begins[1].second.key, 5u);
}

struct TunnelCase {
    std::string name;
    Shape projectile;
    Shape target;
    float speed;
    float targetSpeed;  // the target flies head-on towards the projectile
    glm::vec3 normal;   // expected on the projectile's side
};

// Fast small projectiles against thin targets: no step ever sees them overlap, only the path.
TEST(World, FastProjectilesDoNotPassThroughThinTargets) {
    const Shape plate = Shape::Box({0, 0, 0}, {2, 2, 0.2f});
    const Shape turret = Shape::Capsule({0, 0, 0}, 0.3f, 2.0f, 1);
    const Shape bullet = Shape::Sphere({0, 0, 0}, 0.05f);
    const Shape laser = Shape::Capsule({0, 0, 0}, 0.05f, 0.4f, 2);
    const Shape brick = Shape::Box({0, 0, 0}, {0.1f, 0.1f, 0.1f});
    std::vector<TunnelCase> cases;
    for (float speed : {60.0f, 600.0f}) {
        const std::string s = std::to_string(static_cast<int>(speed));
        cases.push_back({"sphere at plate " + s, bullet, plate, speed, 0, {0, 0, -1}});
        cases.push_back({"capsule at plate " + s, laser, plate, speed, 0, {0, 0, -1}});
        cases.push_back({"box at plate " + s, brick, plate, speed, 0, {0, 0, -1}});
        cases.push_back({"sphere at turret " + s, bullet, turret, speed, 0, {0, 0, -1}});
        cases.push_back({"capsule at turret " + s, laser, turret, speed, 0, {0, 0, -1}});
        cases.push_back({"sphere at oncoming plate " + s, bullet, plate, speed, 60, {0, 0, -1}});
    }
    for (const TunnelCase& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        AddGround(world);
        // The start is chosen so that no step lands on the target.
        const float start = c.speed > 100 ? -12.0f : -12.55f;
        const BodyId target = world.Add(Desc(c.target, At({0, 1, 0}), 20));
        const BodyId shot = world.Add(Desc(c.projectile, At({0, 1, start}), 10));
        world.Step();
        int hits = 0;
        const int steps = static_cast<int>((20.0f - start) / (c.speed * kDt)) + 2;
        for (int step = 1; step < steps; ++step) {
            world.SetPose(shot, At({0, 1, start + c.speed * kDt * step}));
            world.SetPose(target, At({0, 1, -c.targetSpeed * kDt * step}));
            const StepEvents& ev = world.Step();
            for (const ContactEvent& e : ev.begins) {
                if (e.first.key != 10u) continue;  // the target resting on the ground
                ASSERT_EQ(e.second.key, 20u);
                ExpectDirection(e.first.normal, c.normal, 2e-2f);
                ++hits;
            }
        }
        EXPECT_EQ(hits, 1);
    }
}

TEST(World, TeleportedBodiesSkipThePathTest) {
    World world;
    world.Add(Desc(Shape::Box({0, 0, 0}, {2, 2, 0.2f}), At({0, 0, 0}), 1, true));
    const BodyId shot = world.Add(Desc(Shape::Sphere({0, 0, 0}, 0.05f), At({0, 0, -5}), 2));
    world.Step();
    world.Teleport(shot, At({0, 0, 5}));
    EXPECT_TRUE(world.Step().begins.empty());
    // The next ordinary move sweeps again.
    world.SetPose(shot, At({0, 0, -5}));
    EXPECT_EQ(world.Step().begins.size(), 1u);
}

// Same bodies added in another order give the same events, sorted by the pairs' keys.
TEST(World, EventOrderIsDeterministicAndSortedByKeys) {
    struct Item {
        Shape shape;
        Pose pose;
        std::uint64_t key;
        bool isStatic;
    };
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> pos(-6.0f, 6.0f);
    std::vector<Item> items;
    std::vector<std::uint64_t> keys(150);
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = 1000 + i * 7;
    std::shuffle(keys.begin(), keys.end(), rng);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const glm::vec3 p(pos(rng), pos(rng) * 0.2f, pos(rng));
        Shape s = (i % 3 == 0)   ? Shape::Box({0, 0, 0}, {1, 1, 1})
                  : (i % 3 == 1) ? Shape::Sphere({0, 0, 0}, 0.6f)
                                 : Shape::Capsule({0, 0, 0}, 0.3f, 1.5f, static_cast<int>(i % 3));
        items.push_back({s, At(p, Turn(pos(rng) * 30, {0, 1, 0.2f})), keys[i], i % 5 == 0});
    }
    auto run = [&](bool reversed) {
        World world;
        std::vector<Item> order = items;
        if (reversed) std::reverse(order.begin(), order.end());
        for (const Item& it : order) world.Add(Desc(it.shape, it.pose, it.key, it.isStatic));
        return world.Step().begins;
    };
    const std::vector<ContactEvent> forward = run(false);
    const std::vector<ContactEvent> backward = run(true);
    ASSERT_GT(forward.size(), 20u);
    ASSERT_EQ(forward.size(), backward.size());
    for (std::size_t i = 0; i < forward.size(); ++i) {
        EXPECT_LT(forward[i].first.key, forward[i].second.key);
        if (i > 0) {
            EXPECT_LT(std::make_pair(forward[i - 1].first.key, forward[i - 1].second.key),
                      std::make_pair(forward[i].first.key, forward[i].second.key));
        }
        EXPECT_EQ(forward[i].first.key, backward[i].first.key);
        EXPECT_EQ(forward[i].second.key, backward[i].second.key);
        EXPECT_NEAR(glm::distance(forward[i].first.normal, backward[i].first.normal), 0, 1e-4f);
    }
}

TEST(World, QueriesHonourTheirFilters) {
    World world;
    AddGround(world, 1);
    world.Add(Desc(Shape::Box({0, 0, 0}, {2, 2, 0.5f}), At({0, 1, 5}), 2));           // wall
    world.Add(Desc(Shape::Sphere({0, 0, 0}, 0.5f), At({0, 1, 2}), 3, false, false));  // not solid
    world.Add(Desc(Shape::Capsule({0, 0, 0}, 0.5f, 2, 1), At({0, 1, 0}), 4, false, true, 9));

    QueryHit hit;
    QueryFilter all;
    ASSERT_TRUE(world.Raycast({0, 1, -5}, {0, 0, 1}, 100, all, &hit));
    EXPECT_EQ(hit.key, 4u);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    QueryFilter solidNotNine;
    solidNotNine.solidOnly = true;
    solidNotNine.ignoreOwner = 9;
    ASSERT_TRUE(world.Raycast({0, 1, -5}, {0, 0, 1}, 100, solidNotNine, &hit));
    EXPECT_EQ(hit.key, 2u);
    EXPECT_NEAR(hit.distance, 9.75f, 1e-4f);
    ExpectDirection(hit.normal, {0, 0, -1});
    ASSERT_TRUE(world.Raycast({0, 5, 0}, {0, -1, 0}, 100, solidNotNine, &hit));
    EXPECT_EQ(hit.key, 1u);
    EXPECT_FALSE(world.Raycast({0, 5, 0}, {0, 1, 0}, 100, all, &hit));

    const std::vector<QueryHit> over =
        world.OverlapShape(WorldShape::MakeSphere({0, 0.5f, 1}, 1.2f), all);
    ASSERT_EQ(over.size(), 3u);  // ground, the loose sphere and the capsule, in key order
    EXPECT_EQ(over[0].key, 1u);
    EXPECT_EQ(over[1].key, 3u);
    EXPECT_EQ(over[2].key, 4u);

    // A capsule swept along z stops at the wall, passing what the filter leaves out.
    ASSERT_TRUE(
        world.SweepCapsule({0, 0.6f, -1}, {0, 1.6f, -1}, 0.5f, {0, 0, 1}, 20, solidNotNine, &hit));
    EXPECT_EQ(hit.key, 2u);
    EXPECT_NEAR(hit.distance, 5.25f, 1e-3f);
    ExpectDirection(hit.normal, {0, 0, -1});
    // Sweeping down into the ground it overlaps stops at once.
    ASSERT_TRUE(
        world.SweepCapsule({0, 0.4f, -1}, {0, 1.6f, -1}, 0.5f, {0, -1, 0}, 1, solidNotNine, &hit));
    EXPECT_EQ(hit.key, 1u);
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_TRUE(hit.startedInside);
}

TEST(World, BadNumbersAreLeftOutQuietly) {
    World world;
    zorvi::Log log;
    log.SetEcho(false);
    world.SetLog(&log);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    world.Add(Desc(Shape::Sphere({0, 0, 0}, 1), At({0, 0, 0}), 1));
    const BodyId bad = world.Add(Desc(Shape::Sphere({0, 0, 0}, 1), At({nan, 0, 0}), 2));
    world.Add(Desc(Shape::Capsule({0, 0, 0}, -0.5f, -3, 7), At({0, 2.2f, 0}), 3));  // odd sizes
    Pose zeroRotation = At({1, 0, 0});
    zeroRotation.rotation = glm::quat(0, 0, 0, 0);
    world.Add(Desc(Shape::Box({0, 0, 0}, {-1, -1, -1}), zeroRotation, 4));

    const StepEvents& ev = world.Step();
    ASSERT_EQ(ev.begins.size(), 2u);  // 1-3 (the capsule reads as upright, radius 0.5) and 1-4
    EXPECT_EQ(ev.begins[0].second.key, 3u);
    EXPECT_EQ(ev.begins[1].second.key, 4u);
    ASSERT_EQ(log.History().size(), 1u);
    EXPECT_EQ(log.History()[0].source, "physics");
    EXPECT_EQ(log.History()[0].kind, zorvi::LogKind::Error);
    QueryHit hit;
    EXPECT_FALSE(world.Raycast({nan, 0, 0}, {1, 0, 0}, 10, {}, &hit));
    EXPECT_FALSE(world.Raycast({-5, 0, 0}, {0, 0, 0}, 10, {}, &hit));

    // Once it gets a good pose it joins in.
    world.SetPose(bad, At({0.5f, 0, 0}));
    EXPECT_EQ(world.Step().begins.size(), 3u);
}

// A pair is tested when either body's contacts are wanted; switching that changes the pair at
// the next step, as switching a body off would.
TEST(World, PairsThatNobodyListensToAreNeverTested) {
    struct Case {
        bool first, second;
        size_t begins;
    };
    for (const Case& c :
         {Case{true, true, 1}, Case{true, false, 1}, Case{false, true, 1}, Case{false, false, 0}}) {
        World world;
        BodyDesc a = Desc(Shape::Sphere({0, 0, 0}, 1), At({0, 0, 0}), 1);
        BodyDesc b = Desc(Shape::Box({0, 0, 0}, {1, 1, 1}), At({1, 0, 0}), 2, true);
        a.listening = c.first;
        b.listening = c.second;
        const BodyId ia = world.Add(a);
        world.Add(b);
        EXPECT_EQ(world.Step().begins.size(), c.begins) << c.first << c.second;
        EXPECT_EQ(world.ContactCount(), c.begins);
        // Queries see every body, listened to or not.
        EXPECT_EQ(world.OverlapShape(WorldShape::MakeSphere({1, 0, 0}, 0.1f), {}).size(), 2u);
        if (c.begins == 0) {
            world.SetListening(ia, true);
            EXPECT_EQ(world.Step().begins.size(), 1u);  // already touching: it begins now
            world.SetListening(ia, false);
            EXPECT_EQ(world.Step().ends.size(), 1u);
        }
    }
}

}  // namespace
}  // namespace zorvi::physics
