// ProteinQuantityGraphs - the quantity graphs of protein identifications and protein group
// proteins: their stored quantities across chromatograms, or across reference ions.
//
// The chromatograms are numbered for the graph from the first one's time on (sorted by time, then
// name), so that runs of equal time stand apart; the numbers are the graph's own and are never
// written back into the chromatograms. Reference objects enter the graph by their mass shift: a
// quantity kept under a reference group (which has none) is left out.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "foundations/CharacterStrings.h"
#include "platform/core/UserInteraction.h"
#include "stored/Chromatogram.h"
#include "stored/MolecularReference.h"
#include "stored/Protein.h"
#include "stored/ProteinID.h"
#include "stored/identifications/ProteinQuantityDictionary.h"

namespace tessivane {
namespace {

// Turns a protein's stored quantities, a map from text keys to values, into the series and legend
// of a graph. The entry points at the end pass their archive and label text to quantityGraph,
// which decodes the map, has graphInput sort its keys into chromatograms and reference ions,
// settles the x axis and then looks the values up again by rebuilding the same keys. GraphInput is
// only read once built, so axis positions, series labels and legend show the same numbers. Finding
// nothing to draw, or a cancelled question, ends in an empty optional.
constexpr std::size_t labelLength = 15;
constexpr int circlePointStyle = 3;

// The uri is the very key of the chromatogram's own quantity and also the first part of its
// reference keys. The number stays 0 until graphInput has sorted the list.
struct NumberedChromatogram {
  Chromatogram* chromatogram = nullptr;
  std::string uri;
  std::int64_t number = 0;
};

struct ReferenceIon {
  std::string uri;
  std::int64_t massShift = 0;  // truncated towards zero
};

struct GraphInput {
  std::vector<NumberedChromatogram> chromatograms;  // sorted and numbered
  std::vector<ReferenceIon> references;             // in the order of the keys
  std::string keySeparator;                         // between a key's chromatogram and reference
};

// A missing, infinite or NaN value counts as 0, because it has no integer equivalent; otherwise
// the fraction is dropped, so 12.7 gives 12 and -1.9 gives -1.
std::int64_t wholeNumber(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return 0;
  return static_cast<std::int64_t>(std::trunc(*value));
}

// Keys come in two shapes: a chromatogram's URI alone, or that URI, the separator and a
// reference's URI. A chromatogram enters only through its own key, so one that occurs only in
// front of references gets no number and is not drawn.
GraphInput graphInput(const ProteinQuantityMap& quantities, ManagedObjectContext& context) {
  GraphInput input;
  input.keySeparator = proteinQuantityURISeparator(&context);
  const std::string_view separator = input.keySeparator;
  for (const auto& [key, value] : quantities) {
    const std::size_t first = key.find(separator);
    if (first == std::string::npos) {
      auto* chromatogram = dynamic_cast<Chromatogram*>(objectOfProteinQuantityKey(context, key));
      if (chromatogram != nullptr) input.chromatograms.push_back({chromatogram, key, 0});
      continue;
    }
    const std::string referenceURI = key.substr(first + separator.size());
    // With a second separator the rest is not a single URI, so the key is left out.
    if (referenceURI.find(separator) != std::string::npos) continue;
    const auto* reference = dynamic_cast<MolecularReference*>(objectOfProteinQuantityKey(context, referenceURI));
    // A reference recurs under each chromatogram that has a value for it; three such keys must
    // still give one entry, or its series would be drawn three times.
    const bool known =
        std::ranges::any_of(input.references, [&](const ReferenceIon& ion) { return ion.uri == referenceURI; });
    if (reference != nullptr && !known) input.references.push_back({referenceURI, wholeNumber(reference->deltaMass())});
  }
  // A missing time sorts as 0 and a missing name as empty text. The sort is stable, so
  // chromatograms equal in both keep the order of their keys in the map.
  std::ranges::stable_sort(input.chromatograms, [](const NumberedChromatogram& a, const NumberedChromatogram& b) {
    const double timeA = a.chromatogram->time().value_or(0.0);
    const double timeB = b.chromatogram->time().value_or(0.0);
    if (timeA != timeB) return timeA < timeB;
    return a.chromatogram->chromatogramName().value_or("") < b.chromatogram->chromatogramName().value_or("");
  });
  if (!input.chromatograms.empty()) {
    // Only the first time counts for the numbering: sorted times of 12.7, 12.7 and 40.2 give 12,
    // 13 and 14.
    const std::int64_t first = wholeNumber(input.chromatograms.front().chromatogram->time());
    for (std::size_t index = 0; index < input.chromatograms.size(); ++index)
      input.chromatograms[index].number = first + static_cast<std::int64_t>(index);
  }
  return input;
}

// The graph's own category, else the user's choice when both would do; none when cancelled.
std::optional<std::string> xAxisCategory(const std::optional<std::string>& graphCategory, const GraphInput& input,
                                         UserInteraction& interaction) {
  // The graph's category is passed on unchecked; one that matches neither axis name leads to no
  // series and so to no graph.
  if (graphCategory) return graphCategory;
  if (!input.references.empty() && input.chromatograms.size() >= 2) {
    Question question{
        .style = ReportStyle::informational,
        .messageText = "Display the Changes between different Chromatograms or between Reference Ions ?",
        .informativeText = {},
        .buttons = {"Cancel", "Reference Ions", "Chromatograms"},
        .unattendedAnswer = 0,
    };
    // The answer is an index into buttons, so their order and these cases must change together. 0,
    // which is also the unattended answer, reaches the default and cancels.
    switch (interaction.ask(question)) {
      case 1:
        return std::string(ProteinQuantityGraph::molecularReferenceAxis);
      case 2:
        return std::string(ProteinQuantityGraph::chromatogramAxis);
      default:
        return std::nullopt;
    }
  }
  // With a single chromatogram, an axis of chromatograms could show only one point per series, so
  // existing references win without a question.
  return std::string(input.references.empty() ? ProteinQuantityGraph::chromatogramAxis
                                              : ProteinQuantityGraph::molecularReferenceAxis);
}

// A missing key gives no value rather than 0, so a series skips that position instead of dropping
// to zero.
std::optional<double> plottedValue(const ProteinQuantityMap& quantities, const std::string& key) {
  auto found = quantities.find(key);
  if (found == quantities.end()) return std::nullopt;
  // The detour through float rounds to single precision: a stored 0.1 is plotted as about
  // 0.1000000015.
  return static_cast<double>(static_cast<float>(found->second));
}

// Must join the parts exactly as graphInput split them, or the lookups find nothing and the
// reference series vanish silently.
std::string referenceKey(const GraphInput& input, const NumberedChromatogram& chromatogram,
                         const ReferenceIon& reference) {
  return chromatogram.uri + input.keySeparator + reference.uri;
}

void addSeries(std::vector<GraphSeries>& series, std::vector<XYPoint> points, std::string label) {
  if (points.empty()) return;
  series.push_back(
      {.points = std::move(points), .pointStyle = circlePointStyle, .connected = true, .label = std::move(label)});
}

// The protein's own quantities come first under the plain label, then one series per reference.
// Chromatograms 12 and 13 with a reference of shift 6 give own values at x 12 and 13, and a second
// series ending in "Ref. 6" at the same positions.
std::vector<GraphSeries> seriesAcrossChromatograms(const ProteinQuantityMap& quantities, const GraphInput& input,
                                                   const std::string& label) {
  std::vector<GraphSeries> series;
  std::vector<XYPoint> own;
  for (const NumberedChromatogram& chromatogram : input.chromatograms)
    if (std::optional<double> value = plottedValue(quantities, chromatogram.uri))
      own.push_back({static_cast<double>(chromatogram.number), *value});
  addSeries(series, std::move(own), label);
  for (const ReferenceIon& reference : input.references) {
    std::vector<XYPoint> points;
    for (const NumberedChromatogram& chromatogram : input.chromatograms)
      if (std::optional<double> value = plottedValue(quantities, referenceKey(input, chromatogram, reference)))
        points.push_back({static_cast<double>(chromatogram.number), *value});
    addSeries(series, std::move(points), fmt::format("{}, Ref. {}", label, reference.massShift));
  }
  return series;
}

std::vector<GraphSeries> seriesAcrossReferences(const ProteinQuantityMap& quantities, const GraphInput& input,
                                                const std::string& label) {
  std::vector<GraphSeries> series;
  std::vector<XYPoint> own;
  // An own quantity belongs to no reference ion and is placed at mass shift 0, so three
  // chromatograms give three points at the same x.
  for (const NumberedChromatogram& chromatogram : input.chromatograms)
    if (std::optional<double> value = plottedValue(quantities, chromatogram.uri)) own.push_back({0.0, *value});
  addSeries(series, std::move(own), label);
  // Points follow the order of the keys, not of the mass shifts, and shifts of 6.01 and 6.02 both
  // land on x 6.
  for (const NumberedChromatogram& chromatogram : input.chromatograms) {
    std::vector<XYPoint> points;
    for (const ReferenceIon& reference : input.references)
      if (std::optional<double> value = plottedValue(quantities, referenceKey(input, chromatogram, reference)))
        points.push_back({static_cast<double>(reference.massShift), *value});
    addSeries(series, std::move(points), fmt::format("{}, Chrom. {}", label, chromatogram.number));
  }
  return series;
}

std::string chromatogramLegend(const GraphInput& input) {
  std::string legend = "Chromatograms:\r";
  for (const NumberedChromatogram& chromatogram : input.chromatograms)
    legend +=
        fmt::format("\t{} : {}\r", chromatogram.number, chromatogram.chromatogram->chromatogramName().value_or(""));
  // Drops the line break after the last entry. The list must not be empty, or the heading would
  // lose its own break; quantityGraph ensures that.
  legend.pop_back();
  return legend;
}

std::optional<ProteinQuantityGraph> quantityGraph(const ManagedObject& protein,
                                                  const std::optional<ArchivedBytes>& stored,
                                                  const std::optional<std::string>& proteinText,
                                                  const std::optional<std::string>& graphCategory,
                                                  UserInteraction& interaction) {
  const ProteinQuantityMap quantities = decodedProteinQuantities(stored, protein);
  ManagedObjectContext* context = protein.managedObjectContext();
  if (quantities.empty() || context == nullptr) return std::nullopt;
  const GraphInput input = graphInput(quantities, *context);
  // Tested before the category is settled, so that the user is not asked about a graph that cannot
  // be drawn.
  if (input.chromatograms.empty()) return std::nullopt;
  const std::optional<std::string> category = xAxisCategory(graphCategory, input, interaction);
  if (!category) return std::nullopt;
  // The text is shortened before the builders append their "Ref." or "Chrom." part, which
  // therefore stays whole.
  const std::string label = shortVersionWithLength(proteinText.value_or(""), labelLength);
  ProteinQuantityGraph graph{.typeOfXAxis = *category};
  if (*category == ProteinQuantityGraph::chromatogramAxis)
    graph.dataGraphObjects = seriesAcrossChromatograms(quantities, input, label);
  else if (*category == ProteinQuantityGraph::molecularReferenceAxis)
    graph.dataGraphObjects = seriesAcrossReferences(quantities, input, label);
  // Each numbered chromatogram has an own quantity, so both builders return at least one series;
  // none are left only when the category is neither axis name. This keeps the promise that a
  // graph's series are never empty.
  if (graph.dataGraphObjects.empty()) return std::nullopt;
  graph.legend = chromatogramLegend(input);
  return graph;
}

}  // namespace

// The series are labelled with the protein description; without one the label starts from empty
// text.
std::optional<ProteinQuantityGraph> ProteinID::dataGraphObjectsForQuantitiesForGraph(
    const std::optional<std::string>& xAxisCategory, UserInteraction& interaction) const {
  return quantityGraph(*this, quantity(), proteinDescription(), xAxisCategory, interaction);
}

// Differs from the ProteinID variant only in taking the label from info().
std::optional<ProteinQuantityGraph> Protein::dataGraphObjectsForQuantitiesForGraph(
    const std::optional<std::string>& xAxisCategory, UserInteraction& interaction) const {
  return quantityGraph(*this, quantity(), info(), xAxisCategory, interaction);
}

}  // namespace tessivane
