/*
 * Describes the image's fields and attaches a check to the texture name. The check answers with an
 * empty string for a good name and otherwise with a phrase saying what was expected.
 */
#include "platform/ui/Image.h"

#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/ui/TextureCache.h"

namespace zorvi {

namespace {
std::string CheckPicture(Engine& engine, const std::string& name) {
    if (name.empty()) return "";
    const std::string path = engine.Config().assetsDir + "/textures/" + name;
    std::error_code ec;
    // The name must pass IsSafeName before the disk is asked. With the error_code overload a
    // failed lookup gives false instead of throwing, so it ends in the message below.
    if (TextureCache::IsSafeName(name) && std::filesystem::is_regular_file(path, ec)) return "";
    return "\"\" or a file of textures (\"" + name + "\" names none)";
}
}  // namespace

const AssetKind kPictureAsset{"picture", CheckPicture};

ZORVI_DEFINE_COMPONENT(Image)
void Image::Describe(TypeBuilder<Image>& t) {
    t.Public(ZF(colour))
        .Public(ZF(shape))
        .Public(ZF(cornerRadius))
        .Public(ZF(texture))
        .Asset(kPictureAsset)
        .Public(ZF(raycastTarget));
}

}  // namespace zorvi
