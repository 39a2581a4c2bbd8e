/*
 * Describes the visual components' fields to the type system, checks mesh names, and runs particle
 * bursts. Play fills the particle list at the object's position, Update ages and moves it each
 * tick, and the draw step reads it from outside. Once a burst has run out its list is emptied, and
 * a looping one is played again.
 */
#include "platform/graphics/Visuals.h"

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SceneBuilder.h"
#include "platform/graphics/Camera.h"

namespace zorvi {

namespace {
// An empty answer means the name is good; otherwise the text says what was expected. The
// primitives listed here need to match the names RenderSystem builds itself, or a name would pass
// here and then be looked for as a file.
std::string CheckMesh(Engine& engine, const std::string& name) {
    for (const char* primitive : {"box", "sphere", "capsule", "cylinder", "plane"})
        if (name == primitive) return "";
    if (SceneBuilder::AssetFileExists(engine, "meshes", name, ".json")) return "";
    return "a primitive (box, sphere, capsule, cylinder, plane) or a file of meshes (\"" + name +
           "\" names none)";
}
}  // namespace

const AssetKind kMeshAsset{"mesh", CheckMesh};

ZORVI_DEFINE_COMPONENT(MeshRenderer)
void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
    t.Public(ZF(mesh))
        .Asset(kMeshAsset)
        .Public(ZF(colour))
        .Public(ZF(unlit))
        .Public(ZF(castShadow));
}

ZORVI_DEFINE_COMPONENT(Environment)
void Environment::Describe(TypeBuilder<Environment>& t) {
    t.Public(ZF(skyHorizon))
        .Public(ZF(skyZenith))
        .Public(ZF(sunDirection))
        .Public(ZF(sunColour))
        .Public(ZF(ambient))
        .Public(ZF(fogColour))
        .Public(ZF(fogStart))
        .Public(ZF(fogEnd))
        .Public(ZF(showGround))
        .Public(ZF(groundColourA))
        .Public(ZF(groundColourB))
        .Public(ZF(groundLines))
        .Public(ZF(groundCell));
}

ZORVI_DEFINE_COMPONENT(ParticleBurst)
void ParticleBurst::Describe(TypeBuilder<ParticleBurst>& t) {
    t.Public(ZF(count))
        .Public(ZF(lifetime))
        .Public(ZF(speed))
        .Public(ZF(size))
        .Public(ZF(gravity))
        .Public(ZF(startColour))
        .Public(ZF(endColour))
        .Public(ZF(additive))
        .Public(ZF(playOnAwake))
        .Public(ZF(loop))
        .Private(ZF(alive));
}

void ParticleBurst::Awake() {
    // Seeding comes before Play, which draws from this generator; the same serial number gives the
    // same burst.
    random_.Seed(GetObject().Serial());
    if (playOnAwake) Play();
}

void ParticleBurst::Play() {
    const Vec3 origin = GetObject().Position();
    const int n = std::clamp(count, 0, 512);
    particles_.clear();
    for (int i = 0; i < n; ++i) {
        // Directions spread over the sphere, speeds a little uneven so a burst looks alive.
        const Vec3 d(random_.Range(-1.0f, 1.0f), random_.Range(-1.0f, 1.0f),
                     random_.Range(-1.0f, 1.0f));
        const float len = glm::length(d);
        // A draw too close to the centre has no usable direction, and dividing by its length could
        // give NaN, so it goes straight up.
        const Vec3 dir = len > 1e-3f ? d / len : Vec3(0, 1, 0);
        particles_.push_back({origin, dir * speed * random_.Range(0.5f, 1.0f), 0.0f});
    }
    alive = n;
}

void ParticleBurst::Update() {
    const float dt = Time().DeltaTime();
    alive = 0;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        if (p.age < lifetime) ++alive;
    }
    // Particles of a burst start together at age 0, so they run out in the same update. With a
    // count of 0 the list stays empty and even a looping burst isn't replayed.
    if (alive == 0 && !particles_.empty()) {
        particles_.clear();
        if (loop) Play();
    }
}

void RegisterGraphicsTypes(TypeRegistry& types) {
    types.Register<Camera>();
    types.Register<MeshRenderer>();
    types.Register<Environment>();
    types.Register<ParticleBurst>();
}

}  // namespace zorvi
