/*
 * Fans the engine's hooks out to the presenters in the order they were added, and serves the calls
 * they make back while a hook runs. EndOfTick, DrawUnder and DrawOver first store their engine in
 * engine_, which Mesh and Clip then rely on; before the first of them, no mesh or clip can be had.
 * Switching off stops the hooks, sounds and vibration alike.
 */
#include "platform/presentation/Presentation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/audio/AudioService.h"
#include "platform/graphics/RenderSystem.h"

namespace zorvi {

void PresentationSystem::Add(std::unique_ptr<Presenter> presenter) {
    if (presenter) presenters_.push_back(std::move(presenter));
}

void PresentationSystem::SetEnabled(bool enabled) {
    // Setting the same value again must not wipe effects under way.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    for (auto& p : presenters_) p->Reset();
}

void PresentationSystem::EndOfTick(Engine& engine) {
    if (!enabled_) return;
    engine_ = &engine;
    // The reset comes before Observe, so presenters meet a new scene with nothing left from the
    // old one.
    if (engine.SceneLoads() != sceneLoads_) {
        sceneLoads_ = engine.SceneLoads();
        for (auto& p : presenters_) p->Reset();
    }
    for (auto& p : presenters_) p->Observe(*this, engine);
}

void PresentationSystem::ObjectDestroyed(Object& object) {
    if (!enabled_) return;
    // engine_ is not set here: a sound played from Departing uses the engine of the last tick or
    // draw.
    for (auto& p : presenters_) p->Departing(*this, object);
}

void PresentationSystem::DrawUnder(Engine& engine, RenderFrame& frame) {
    if (!enabled_) return;
    engine_ = &engine;
    for (auto& p : presenters_) p->DrawUnder(*this, engine, frame);
}

void PresentationSystem::DrawOver(Engine& engine, RenderFrame& frame) {
    if (!enabled_) return;
    engine_ = &engine;
    for (auto& p : presenters_) p->DrawOver(*this, engine, frame);
}

MeshHandle PresentationSystem::Mesh(const std::string& name) {
    return render_ && engine_ ? render_->BuiltInMesh(*engine_, name) : 0;
}

void PresentationSystem::Vibrate(float seconds, float strength) {
    // The negated comparison also turns away NaN; infinity needs the isfinite test.
    if (!enabled_ || !haptics_ || !(seconds > 0.0f) || !std::isfinite(seconds)) return;
    // A pulse of 2.5 s at strength 1.7 becomes 1 s at 1. A NaN strength would pass through clamp,
    // so it becomes 0 first.
    haptics_->Vibrate(std::min(seconds, 1.0f),
                      std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.0f);
}

Vec2 PresentationSystem::MeasureText(const std::string& text, float fontSize, bool bold) const {
    return measure_ ? measure_(text, fontSize, bold) : Vec2(0.0f);
}

std::shared_ptr<const AudioClip> PresentationSystem::Clip(const std::string& name) {
    AudioService* audio = engine_ ? engine_->GetSubsystem<AudioService>() : nullptr;
    if (!audio) return nullptr;
    std::string fault;
    std::shared_ptr<const AudioClip> clip = audio->LoadClipQuietly(name, &fault);
    // Said on stderr, once: the run's log is the game's, and shows on its screen.
    if (!fault.empty()) std::fprintf(stderr, "zorvi: presentation: %s\n", fault.c_str());
    return clip;
}

void PresentationSystem::PreloadSound(const std::string& clip) {
    if (enabled_) Clip(clip);
}

bool PresentationSystem::PlaySound(const std::string& clip, float volume) {
    if (!enabled_) return false;
    std::shared_ptr<const AudioClip> c = Clip(clip);
    if (!c) return false;
    PlayParams params;
    params.volume = volume;
    params.priority = AudioSystem::kLowestPriority;
    // A non-null clip proves that engine_ and its audio service exist, so neither is tested again.
    return engine_->GetSubsystem<AudioService>()->System().PlayAside(c, params) != kNoVoice;
}

}  // namespace zorvi
