// FolderAnalysisReport - the text of a MaxQuant folder's analysis report.
#include "tessivane/windows/import/rules/FolderAnalysisReport.h"

#include "foundations/protocols/SearchResultFileDictionary.h"
#include "platform/text/AttributedText.h"

namespace tessivane {

// Reads the errorInfos entry as attributed text and keeps its characters alone; a missing entry, a
// value that does not convert and an empty text all end in noReport, so the result is never empty.
std::string FolderAnalysisReport::text(const Value::Dictionary& folderRow) {
  auto found = folderRow.find(SearchResultFileDictionary::errorInfos);
  if (found == folderRow.end()) return std::string(noReport);
  Expected<AttributedText> report = AttributedText::fromValue(found->second);
  if (!report || report->string().empty()) return std::string(noReport);
  return report->string();
}

}  // namespace tessivane
