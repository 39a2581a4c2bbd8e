// A clip-set file: checked and built, then every clip sampled as the animator would.
#include "platform/anim/ClipSet.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvi;
    ClipSetResult loaded = ClipSet::Parse(fuzz::AsText(data, size), "fuzz.json");
    if (!loaded.Ok()) return 0;
    const ClipSet& set = **loaded;
    Pose pose(set.JointPaths().size());
    for (int clip = 0; clip < static_cast<int>(set.Clips().size()); ++clip)
        for (double t : {-1.0, 0.0, 0.37, 1e9}) set.SampleClip(clip, t, pose);
    (void)set.InitialClip();
    for (const auto& [state, clip] : set.States()) (void)set.ClipForState(state);
    return 0;
}
