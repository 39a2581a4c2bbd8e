/*
 * Passes render errors to WriteTo as Error lines tagged "render".
 */
#include "platform/render/RenderLog.h"

#include "platform/log/Log.h"

namespace zorvi {

void RenderLogError(Log* log, const std::string& message) {
    WriteTo(log, LogKind::Error, "render", message);
}

}  // namespace zorvi
