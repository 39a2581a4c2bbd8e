#pragma once

#include <string>

namespace zorvi {

class Log;

// Reports one error line from the render layer (GL errors among them) to the log its host gave
// it (the run's), or to standard error without one.
void RenderLogError(Log* log, const std::string& message);

}  // namespace zorvi
