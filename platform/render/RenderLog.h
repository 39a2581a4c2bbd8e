#pragma once

#include <string>

namespace zorvi {

// Reports one error line from the render layer (GL errors among them) to the run's one log.
void RenderLogError(const std::string& message);

}  // namespace zorvi
