// IonGroupPaneRules - the arithmetic of the ion group pane: its title, which pasted column values go
// where, the type of the alternative quantitative ion chromatogram, how its quantity and charge
// cells look, the pasted text lines taken for ions, the dropped label's data point, the report of
// a charge state determination and why a script cannot show a quantity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessivane/displays/ErrorCodes.h"

namespace tessivane {

// "Ion Group (12) ", linked to a run: "Ion Group (12)  (Run 1)".
std::string ionGroupPaneTitle(std::string_view kindOfObject, std::int64_t numberOfIons,
                              const std::optional<std::string>& chromatogramName);

// The identifiers of the ion table's fixed columns that take pasted values.
inline constexpr std::string_view ionMzColumn = "mz";
inline constexpr std::string_view ionRetentionTimeColumn = "retentionTime";
inline constexpr std::string_view ionSequenceColumn = "sequence";
inline constexpr std::string_view ionChargeStateColumn = "chargeState";
// The reference quantity of a normalisation pane's ions.
inline constexpr std::string_view ionNormQuantityColumn = "normalizedQuantity";

// One pasted column: the ion key it sets and the item whose values it takes.
struct IonColumnPaste {
  std::string_view key;  // ionMzColumn, ionRetentionTimeColumn or ionNormQuantityColumn
  std::size_t item = 0;
  friend bool operator==(const IonColumnPaste&, const IonColumnPaste&) = default;
};
// The selected columns, in table order, taking the pasted items in turn: the walk ends when the
// items run out or at the first column that is none of "mz", "retentionTime" and
// "normalizedQuantity" (the columns before it keep what they took).
std::vector<IonColumnPaste> ionColumnPastePlan(std::span<const std::string> selectedColumnsInTableOrder,
                                               std::size_t itemCount);

// The quantification an alternative quantitative chromatogram asks for, from the type of the ion's
// stored quantity (none without one): 2 gives 1; 0 gives 2 when quantities are found by peak
// matching, else 1; any other type gives 2.
std::uint64_t alternativeIonQuantificationType(std::optional<std::uint64_t> storedType, bool quantifyByPeakMatching);

// How a quantity cell shows its value: blue for 0 and above (the normalised colour in bold when
// the quantity is normalised), red for negative values and for what is no number.
enum class IonQuantityColour { systemBlue, normalised, systemRed };
struct IonQuantityCellStyle {
  IonQuantityColour colour = IonQuantityColour::systemBlue;
  bool bold = false;
  friend bool operator==(const IonQuantityCellStyle&, const IonQuantityCellStyle&) = default;
};
IonQuantityCellStyle ionQuantityCellStyle(double value, bool normalised);

// The charge state cell: "-" for none and for 0, else the number; negative charges are red.
std::string ionChargeStateText(std::optional<std::int64_t> charge);

// The header of the charge state column: "Charge State", with " (<run>)" when the run has a name.
std::string ionChargeStateColumnTitle(const std::optional<std::string>& chromatogramName);
// The header of a quantity column: the run's name, "Quantity" without one.
std::string ionQuantityColumnTitle(const std::optional<std::string>& chromatogramName);

// The lines of pasted text, split at CR, LF or CRLF; blank lines are left out.
std::vector<std::string> pastedTextLines(std::string_view text);

// A label dropped on the pane: its data point, or why it is refused.
struct LabelDropPoint {
  double mz = 0.0;
  double time = 0.0;
  double intensity = 0.0;  // 0 when the label has none or it is no finite number
  friend bool operator==(const LabelDropPoint&, const LabelDropPoint&) = default;
};
enum class LabelDropRefusal { notADictionary, otherData };
struct LabelDrop {
  std::optional<LabelDropPoint> point{};
  LabelDropRefusal refusal = LabelDropRefusal::notADictionary;  // read only without a point
};
// The dropped bytes (a CBOR dictionary {"typeOfData": dataPointType, "data": {"mz", "time", ...}})
// read by a bounded schema: a point only when "typeOfData" is dataPointType and "mz" and "time"
// are finite numbers; bytes that are no small dictionary are notADictionary, any other
// dictionary otherData.
LabelDrop labelDropOf(std::span<const std::uint8_t> bytes, std::string_view dataPointType);

// What a finished charge state determination tells: nothing when it failed (its error is shown
// instead), else an alert.
struct ChargeStateReport {
  std::string title;
  std::string informative;  // empty: none
};
inline constexpr std::int64_t chargeStateErrorCode = DisplaysErrorCodes::code("chargeStatesNotDetermined");
inline constexpr std::string_view chargeStateOneErrorMessage = "An error occurred when determining charge states of ions.";
inline constexpr std::string_view chargeStateErrorsMessage = "Errors occurred when determining charge states of ions.";
inline constexpr std::string_view chargeStateNotSavedMessage =
    "Error when determining the charge state of ions. The result could not be saved.";
inline constexpr std::string_view chargeStatePresaveMessage =
    "Could not save the store while preparing the charge state determination of ions.";
ChargeStateReport chargeStateReport(bool cancelled, std::uint64_t determined, std::size_t numberOfIons);

// Why a script cannot show an ion's quantity, or none when it can (error number -10000).
struct IonQuantityScriptFacts {
  bool hasIon = false;
  bool isIon = false;
  bool hasChromatogram = false;
  bool chromatogramLinked = false;
  std::string chromatogramName{};
};
inline constexpr int ionQuantityScriptErrorNumber = -10000;
std::optional<std::string> ionQuantityScriptError(const IonQuantityScriptFacts& facts);

// The focus hand-back after a chromatogram was shown: each tick of 0.2 s reads the window's focus
// (none while the pane has no window or nothing has the focus); once it is the same for two ticks
// in a row the table takes it back; after 25 ticks the hand-back gives up.
class FocusHandBack {
public:
  static constexpr int tickMilliseconds = 200;
  static constexpr int largestTickCount = 25;
  enum class Step { wait, settle, giveUp };

  Step tick(std::optional<std::uintptr_t> focus);
  void restart();

private:
  std::optional<std::uintptr_t> last_;
  int ticks_ = 0;
};

}  // namespace tessivane
