#include "platform/render/RenderLog.h"

#include <cstdio>

namespace zorvi {

namespace {
RenderLogSink& Sink() {
    static RenderLogSink sink;
    return sink;
}
}  // namespace

void SetRenderLogSink(RenderLogSink sink) {
    Sink() = std::move(sink);
}

void RenderLogError(const std::string& message) {
    if (Sink()) {
        Sink()(message);
    } else {
        std::fprintf(stderr, "[render] %s\n", message.c_str());
    }
}

}  // namespace zorvi
