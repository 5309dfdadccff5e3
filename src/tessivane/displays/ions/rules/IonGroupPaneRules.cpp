/*
 * Free functions turn plain values into the texts, styles and plans the ion pane shows, and keep
 * nothing between calls. Failing input is answered with an empty result, a neutral text or a
 * refusal. FocusHandBack alone has state: its owner calls tick() until it settles or gives up, and
 * restart() before the next round.
 */
#include "tessivane/displays/ions/rules/IonGroupPaneRules.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/core/DecodeLimits.h"
#include "platform/core/Value.h"
#include "platform/core/ValueCodec.h"

namespace tessivane {
namespace {

// A label's data is a small dictionary: more is no label.
constexpr std::size_t largestLabelBytes = 4096;

std::optional<double> finiteNumber(const Value::Dictionary& dictionary, std::string_view key) {
  const auto found = dictionary.find(key);
  if (found == dictionary.end()) return std::nullopt;
  const std::optional<double> value = found->second.doubleValue();
  // A missing key, a value that is no number, NaN and infinity all end as none, so labelDropOf has
  // one case to test.
  return value && std::isfinite(*value) ? value : std::nullopt;
}

}  // namespace

std::string ionGroupPaneTitle(std::string_view kindOfObject, std::int64_t numberOfIons,
                              const std::optional<std::string>& chromatogramName) {
  std::string title = fmt::format("{} ({}) ", kindOfObject, numberOfIons);
  if (chromatogramName) title += " (" + *chromatogramName + ")";
  return title;
}

std::vector<IonColumnPaste> ionColumnPastePlan(std::span<const std::string> selectedColumnsInTableOrder,
                                               std::size_t itemCount) {
  std::vector<IonColumnPaste> plan;
  for (const std::string& column : selectedColumnsInTableOrder) {
    // Each accepted column takes exactly one item, so the plan's size is also the index of the
    // next item. With "mz", "sequence", "retentionTime" and three items the plan is just {"mz",
    // 0}.
    if (plan.size() == itemCount) break;
    // The key is a view, so it must refer to the constant; a view of the caller's string would
    // dangle once that string is gone.
    if (column == ionMzColumn) plan.push_back({ionMzColumn, plan.size()});
    else if (column == ionRetentionTimeColumn) plan.push_back({ionRetentionTimeColumn, plan.size()});
    else if (column == ionNormQuantityColumn) plan.push_back({ionNormQuantityColumn, plan.size()});
    else break;
  }
  return plan;
}

std::uint64_t alternativeIonQuantificationType(std::optional<std::uint64_t> storedType, bool quantifyByPeakMatching) {
  // No stored quantity counts as type 0, so peak matching decides: 2 with it, 1 without. A stored
  // 1 gives 2 either way.
  const std::uint64_t type = storedType.value_or(0);
  if (type == 2) return 1;
  if (type == 0) return quantifyByPeakMatching ? 2 : 1;
  return 2;
}

IonQuantityCellStyle ionQuantityCellStyle(double value, bool normalised) {
  // The negated test also catches NaN, for which every comparison is false. It comes first, so a
  // negative normalised value is red and not bold.
  if (!(value >= 0.0)) return {IonQuantityColour::systemRed, false};
  if (normalised) return {IonQuantityColour::normalised, true};
  return {IonQuantityColour::systemBlue, false};
}

std::string ionChargeStateText(std::optional<std::int64_t> charge) {
  if (!charge || *charge == 0) return "-";
  return std::to_string(*charge);
}

std::string ionChargeStateColumnTitle(const std::optional<std::string>& chromatogramName) {
  std::string title = "Charge State";
  if (chromatogramName) title += " (" + *chromatogramName + ")";
  return title;
}

std::string ionQuantityColumnTitle(const std::optional<std::string>& chromatogramName) {
  return chromatogramName ? *chromatogramName : std::string("Quantity");
}

std::vector<std::string> pastedTextLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    const std::string_view line = text.substr(0, end);
    std::size_t next = end;
    // CRLF is skipped as one break. At least one character goes with every break, so the loop
    // always ends.
    if (next < text.size()) next += (text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n') ? 2 : 1;
    text.remove_prefix(next);
    // Lines of spaces and tabs alone are dropped, but a kept line is not trimmed: " 500.2 " keeps
    // both spaces.
    if (line.find_first_not_of(" \t") != std::string_view::npos) lines.emplace_back(line);
  }
  return lines;
}

LabelDrop labelDropOf(std::span<const std::uint8_t> bytes, std::string_view dataPointType) {
  LabelDrop drop;
  // The size is checked before decoding; this return and the one for a failed decode leave the
  // refusal at notADictionary.
  if (bytes.empty() || bytes.size() > largestLabelBytes) return drop;
  DecodeLimits limits;
  limits.maxBytes = largestLabelBytes;
  limits.maxDepth = 3;
  limits.maxElements = 64;
  limits.maxDecodedBytes = largestLabelBytes * 16;
  const Expected<Value> decoded = decodeCbor(bytes, limits);
  const Value::Dictionary* root = decoded ? decoded->dictionaryValue() : nullptr;
  if (root == nullptr) return drop;
  // From here the bytes are known to be a dictionary, so each return without a point reports
  // otherData. The value stays set beside a point too, which is why it counts only without one.
  drop.refusal = LabelDropRefusal::otherData;
  const auto type = root->find("typeOfData");
  const auto data = root->find("data");
  if (type == root->end() || type->second.stringValue() == nullptr || *type->second.stringValue() != dataPointType ||
      data == root->end() || data->second.dictionaryValue() == nullptr)
    return drop;
  const std::optional<double> mz = finiteNumber(*data->second.dictionaryValue(), "mz");
  const std::optional<double> time = finiteNumber(*data->second.dictionaryValue(), "time");
  const std::optional<double> intensity = finiteNumber(*data->second.dictionaryValue(), "intensity");
  if (mz && time) drop.point = LabelDropPoint{*mz, *time, intensity.value_or(0.0)};
  return drop;
}

ChargeStateReport chargeStateReport(bool cancelled, std::uint64_t determined, std::size_t numberOfIons) {
  if (cancelled) return {"Charge state determination cancelled", {}};
  return {"Charge State Determination Completed",
          fmt::format("{} charge states of {} ions determined.", determined, numberOfIons)};
}

std::optional<std::string> ionQuantityScriptError(const IonQuantityScriptFacts& facts) {
  constexpr std::string_view lead = "No ion quantification spectrum could be displayed since ";
  // The first missing fact decides the message, so the order runs from the ion to the link; the
  // chromatogram's name is used only by the last one.
  if (!facts.hasIon) return std::string(lead) + "no ion has been indicated.";
  if (!facts.isIon) return std::string(lead) + "the object whose quantity should be shown is not an ion.";
  if (!facts.hasChromatogram) return std::string(lead) + "no chromatogram has been indicated.";
  if (!facts.chromatogramLinked)
    return std::string(lead) + "the ion group is not linked to the chromatogram \"" + facts.chromatogramName +
           "\". Link the ion group first to the chromatogram you want to display a quantity from.";
  return std::nullopt;
}

FocusHandBack::Step FocusHandBack::tick(std::optional<std::uintptr_t> focus) {
  ++ticks_;
  if (focus) {
    // The comparison must come before last_ is overwritten. After a restart last_ is empty, so the
    // first focus read can't settle.
    const bool settled = last_ == focus;
    last_ = focus;
    if (settled) return Step::settle;
  }
  // Settling is tested first, so the 25th tick, about 5 s after the start, can still settle. Ticks
  // without a focus count as well.
  return ticks_ >= largestTickCount ? Step::giveUp : Step::wait;
}

void FocusHandBack::restart() {
  last_.reset();
  ticks_ = 0;
}

}  // namespace tessivane
