// CorrelationDiagnostics - the lines the correlation writes for whoever watches the process, not for
// the user: each the text alone on standard output, ended by a line break, written whole so that
// the lines of concurrent workers do not interleave.
#pragma once

#include <string_view>

namespace tessivane {

void writeCorrelationDiagnostic(std::string_view line);

}  // namespace tessivane
