// The back end of builds without a window or a renderer of their own (the node build, and the
// browser until its runner comes): headless only, and no pictures.
#include "app/Runner.h"

namespace zorvi {

std::unique_ptr<Runner> MakeWindowRunner(bool) {
    return nullptr;
}

std::unique_ptr<OffscreenRenderer> MakeOffscreenRenderer(int, int, std::shared_ptr<FontLibrary>,
                                                         std::string* error) {
    if (error) *error = "this build has no renderer";
    return nullptr;
}

}  // namespace zorvi
