#include "platform/render/RenderLog.h"

#include "platform/log/Log.h"

namespace zorvi {

void RenderLogError(const std::string& message) {
    LogTo("render", LogKind::Error, message);
}

}  // namespace zorvi
