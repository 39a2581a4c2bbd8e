// A model file as the modelled art reads it: the file, its images as a renderer would decode
// them, and its names bound to an owner.
#include "platform/graphics/Model.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Engine.h"
#include "platform/graphics/ModelArt.h"
#include "platform/render/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zorvi;
    static const std::string folder = fuzz::Scratch();
    static Engine engine;
    static Object* owner = [] {
        engine.Log().SetEcho(false);
        Object* o = engine.CreateObject("Figure");
        Object* root = engine.CreateObject("Root", o);
        engine.CreateObject("Tip", root);
        engine.CreateObject("Block", o);
        return o;
    }();
    const std::string file = folder + "/fuzz.glb";
    fuzz::WriteBytes(file, fuzz::AsText(data, size));
    const Result<Model> read = ReadModelFile(file);
    if (read) {
        const Model& model = *read;
        for (const ModelImage& image : model.images) {
            int w = 0, h = 0;
            std::vector<std::uint8_t> rgba;
            std::string fault;
            if (DecodePng(image.png, kMaxModelTextureSide, &w, &h, &rgba, &fault) &&
                rgba.size() != std::size_t(w) * std::size_t(h) * 4)
                __builtin_trap();
        }
        ArtEntry entry;
        entry.hide = {"Root"};
        (void)BindModel(model, entry, *owner);  // a fault is an answer; only a crash is not
    }
    return 0;
}
