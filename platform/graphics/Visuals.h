// What the world looks like: meshes on objects, the scene's sky and light, particle bursts.
#pragma once

#include <string>
#include <vector>

#include "platform/core/GameContext.h"
#include "platform/math/Random.h"

namespace zorvi {

/// A mesh: a primitive ("box", "sphere", "capsule", "cylinder", "plane") or a file of
/// assets/meshes (NAME.json).
extern const AssetKind kMeshAsset;

/// Draws a mesh on its object: a primitive ("box", "sphere", "capsule", "cylinder", "plane")
/// or the name of a mesh file in assets/meshes.
class MeshRenderer : public Component {
    ZORVI_COMPONENT(MeshRenderer)
public:
    std::string mesh = "box";
    Vec4 colour{0.8f, 0.8f, 0.8f, 1.0f};
    bool unlit = false;
    bool castShadow = true;
};

/// The scene's look: sky, sun, ambient light, fog and the ground's checker (one per scene).
class Environment : public Component {
    ZORVI_COMPONENT(Environment)
public:
    Vec3 skyHorizon{0.80f, 0.88f, 0.95f};
    Vec3 skyZenith{0.35f, 0.58f, 0.88f};
    Vec3 sunDirection{0.4f, -0.8f, 0.45f};
    Vec3 sunColour{1.0f, 0.96f, 0.88f};
    Vec3 ambient{0.42f, 0.45f, 0.52f};
    Vec3 fogColour{0.80f, 0.88f, 0.95f};
    float fogStart = 40;
    float fogEnd = 160;
    bool showGround = true;
    Vec3 groundColourA{0.55f, 0.72f, 0.45f};
    Vec3 groundColourB{0.50f, 0.67f, 0.41f};
    Vec3 groundLines{0.44f, 0.60f, 0.37f};
    float groundCell = 2;
};

/// A burst of sprites (muzzle flash, hit, destruction): plays on creation, or on Play().
class ParticleBurst : public Component {
    ZORVI_COMPONENT(ParticleBurst)
public:
    int count = 16;
    float lifetime = 0.5f;
    float speed = 3;
    float size = 0.2f;
    float gravity = 0;
    Vec4 startColour{1.0f, 0.85f, 0.4f, 1.0f};
    Vec4 endColour{1.0f, 0.3f, 0.1f, 0.0f};
    bool additive = true;
    bool playOnAwake = true;
    bool loop = false;

    /// Starts the burst again from its object's position.
    void Play();

    struct Particle {
        Vec3 position, velocity;
        float age;
    };
    const std::vector<Particle>& Particles() const { return particles_; }

protected:
    void Awake() override;
    void Update() override;

private:
    std::vector<Particle> particles_;
    Random random_;  // its own, so effects never change the game's random draws
    int alive = 0;
};

void RegisterGraphicsTypes(TypeRegistry& types);

}  // namespace zorvi
