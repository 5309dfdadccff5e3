// ChromatographicIon - its lines in ruvTxt documents.
#include <cmath>

#include "platform/text/NumberFormatting.h"
#include "platform/text/NumberParsing.h"
#include "stored/ions/ChromatographicIon.h"
#include "stored/ions/RuvTxtWriterServices.h"

namespace tessivane {
namespace {

// The exchange formats' number text: the shortest that reads back, one NaN whatever its sign.
std::string ionRuvTxtNumberText(double value) {
  return std::isnan(value) ? std::string("nan") : formatShortest(value);
}

}  // namespace

ChromatographicIon::TextRows ChromatographicIon::attributesAsTxt() const {
  return textRows(entityName, attributeTypes());
}

// Both rows are built in one pass over the types, so the nth name and the nth value stay in the
// same column. Values are fetched by name through the virtual doubleAttribute(), which lets a
// derived ion add a column by extending the map it passes in.
ChromatographicIon::TextRows ChromatographicIon::textRows(std::string_view rowsEntityName,
                                                          const std::map<std::string, std::int64_t>& types) const {
  TextRows rows;
  rows.entityName = std::string(rowsEntityName);
  // std::map orders the names by character code, as the rows need.
  for (const auto& [name, type] : types) {
    rows.headerRow += '\t';
    rows.headerRow += name;
    rows.valueRow += '\t';
    // An integer column prints the charge state without looking at its name, so chargeState has to
    // remain the one integer attribute in the map.
    rows.valueRow +=
        type == integerAttributeType ? std::to_string(chargeState_) : ionRuvTxtNumberText(doubleAttribute(name));
    ++rows.numberOfColumns;
  }
  // Each column was written with a tab in front, so "\tmzMeasured\tmzValue" becomes
  // "mzMeasured\tmzValue" here. An empty map leaves both rows empty, with nothing to erase.
  if (!rows.headerRow.empty()) {
    rows.headerRow.erase(0, 1);
    rows.valueRow.erase(0, 1);
  }
  return rows;
}

// A name that is not listed gives 0 instead of an error, so an override has to answer its own
// names before it falls back to this one.
double ChromatographicIon::doubleAttribute(std::string_view name) const {
  if (name == "elutionTime") return elutionTime_;
  if (name == "elutionTimeMeasured") return elutionTimeMeasured_;
  if (name == "mzValue") return mzValue_;
  if (name == "mzMeasured") return mzMeasured_;
  return 0;
}

// The header row and the section lines go to the writer; the value row is returned, closed by a
// carriage return.
std::string ChromatographicIon::ruvTxtRow(RuvTxtWriterServices& writer) const {
  TextRows rows = attributesAsTxt();
  writer.registerHeaderRow(rows.headerRow, rows.entityName);
  writer.appendSectionLines(rows.entityName, ruvTxtContainerEntityName(), relationshipName);
  return rows.valueRow + "\r";
}

std::shared_ptr<ChromatographicIon> ChromatographicIon::initWithRuvTxtValues(const RuvTxtValues& values) {
  std::shared_ptr<ChromatographicIon> ion(new ChromatographicIon());
  ion->takeRuvTxtValues(values);
  return ion;
}

// A key that is missing, or whose text does not parse, leaves its field as it was and reports
// nothing, so a partial set of values still gives an ion.
void ChromatographicIon::takeRuvTxtValues(const RuvTxtValues& values) {
  const std::pair<std::string_view, double*> doubles[] = {{"mzValue", &mzValue_},
                                                          {"mzMeasured", &mzMeasured_},
                                                          {"elutionTime", &elutionTime_},
                                                          {"elutionTimeMeasured", &elutionTimeMeasured_}};
  for (auto [name, field] : doubles)
    if (auto found = values.find(name); found != values.end())
      if (Expected<double> number = parseDouble(found->second)) *field = *number;
  if (auto found = values.find("chargeState"); found != values.end())
    if (Expected<std::int64_t> number = parseInteger(found->second)) chargeState_ = *number;
}

}  // namespace tessivane
