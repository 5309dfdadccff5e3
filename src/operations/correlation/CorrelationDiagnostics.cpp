// CorrelationDiagnostics - the correlation's lines on standard output.
#include "operations/correlation/CorrelationDiagnostics.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace tessivane {

void writeCorrelationDiagnostic(std::string_view line) {
  static std::mutex diagnosticsMutex;
  std::string text(line);
  text.push_back('\n');
  std::lock_guard lock(diagnosticsMutex);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace tessivane
