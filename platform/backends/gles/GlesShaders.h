#pragma once

namespace zorvi::gles {

// GLSL ES 3.00 sources; each pair shares its in/out names. They run unchanged on WebGL 2.
extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kGroundVertex;
extern const char* const kGroundFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace zorvi::gles
