// PreferenceSettings - the preferences window's settings, revert lists and help texts.
#include "tessivane/application/PreferenceSettings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

#include <fmt/core.h>

#include "foundations/Color.h"
#include "platform/core/Log.h"
#include "tessivane/application/LogCategory.h"

namespace tessivane {
namespace {

// Describes the settings of four preference tabs as rows of key, kind and range, and turns stored
// values into ones that can be used. Lookups by tab or by key all go through settingsOfTab and so
// read the same rows. readableValue passes the stored value, and if need be the registered one, to
// readSettingAs, which applies the rules of the row's kind and gives nothing for a value that
// breaks them. The tool tips are a table of their own, found by control tags and not by setting
// keys.
constexpr double largestSettingValue = 1e12;

// The two numbers of a row are its smallest and largest allowed value, both included. Only integer
// and real settings are checked against them, so the other kinds leave them out. The row count is
// part of the array's type and has to change with the rows, whose order is also the order
// keysOfTab returns.
constexpr std::array<PreferenceSetting, 14> spectrumSettings{{
    {"ColorOfSpectrum", SettingKind::color},
    {"ColorOfChromatogramSpectrum", SettingKind::color},
    {"ColorOfOverlay", SettingKind::color},
    {"ColorOfMSMSChromatogram", SettingKind::color},
    {"AutomaticPeakXLabeling", SettingKind::flag},
    {"AutomaticPeakYLabeling", SettingKind::flag},
    {"ManualYLabeling", SettingKind::flag},
    // Mass labels show at least one fraction digit, intensity labels may show none.
    {"NumberOfXLabelDigits", SettingKind::integer, 1, 10},
    {"NumberOfYLabelDigits", SettingKind::integer, 0, 10},
    {"LabelFontSize", SettingKind::integer, 4, 72},
    {"modelSpectrum", SettingKind::flag},
    {"centroidedPeakIntensityThresholdForMS", SettingKind::real, 0, largestSettingValue},
    {"centroidedPeakIntensityThresholdForMSMS", SettingKind::real, 0, largestSettingValue},
    {"mzPeakWideningFactor", SettingKind::real, 0.01, 100},
}};

// A choice is read by the same rules as a flag, so it can only tell two options apart. A setting
// with three options would need another kind.
constexpr std::array<PreferenceSetting, 6> quantificationSettings{{
    {"quantifyByPeakMatching", SettingKind::choice},
    {"proteinQuantityByNormalizedPeptideSum", SettingKind::choice},
    {"referenceQuantityDisplayIsRelative", SettingKind::flag},
    {"referenceQuantityByPeakHeightComparison", SettingKind::flag},
    {"multipleIsotopePeptideQuantification", SettingKind::choice},
    {"molecularMarkerQuantificationByMS", SettingKind::flag},
}};

// The range of normCurveTimeResolution starts above 0, so a stored 0 is refused and the registered
// value is used.
constexpr std::array<PreferenceSetting, 3> normalisationSettings{{
    {"normCurveTimeResolution", SettingKind::real, 0.001, largestSettingValue},
    {"chromatogramNormalizationByTotalIonCount", SettingKind::flag},
    {"displayNormalizedProteinQuantities", SettingKind::flag},
}};

// Here 0 is within the range of widthOfChromatogram and is returned as a value, not treated as
// missing.
constexpr std::array<PreferenceSetting, 8> miscellaneousSettings{{
    {"widthOfChromatogram", SettingKind::real, 0, largestSettingValue},
    {"displayInfoMessages", SettingKind::flag},
    {"modifiedAAInSequencesWhileImporting", SettingKind::flag},
    {"closesAppleScriptInitiatedPanels", SettingKind::flag},
    {"threeDIcons", SettingKind::flag},
    {"fixDisplayMode", SettingKind::flag},
    {"fixLightMode", SettingKind::choice},
    {"postPoneDeleteOperations", SettingKind::flag},
}};

// Tool tips by tag and cell tag (-1: the control itself).
const std::map<std::pair<int, int>, std::string_view>& settingToolTips() {
  // Built once, at the first call. The views point to string literals, which live as long as the
  // program. Each pair must be unique, as the map keeps only one entry for a repeated pair and
  // reports nothing.
  static const std::map<std::pair<int, int>, std::string_view> texts{
      {{1, -1}, "Sets the number of fraction digits."},
      {{2, -1}, "Sets the number of fraction digits."},
      {{3, -1}, "Simulates complete spectra from centroided data for display."},
      {{4, -1},
       "Sets the minimal peak intensity a centroided peak should have in its expanded form for being retained during "
       "centroiding.\rThis setting acts as a threshold for the centroiding procedure."},
      {{11, -1},
       "Sets the minimal peak intensity a centroided peak should have in its expanded form for being retained during "
       "centroiding.\rThis setting acts as a threshold for the centroiding procedure."},
      {{5, -1}, "Displays cursor directed help infos like this one."},
      {{6, -1},
       "The time range that is considered when quantifying a precursor ion.\rExclusively this window is searched for "
       "the complete chromatographic peak of the precursor ion.\r0 means complete time range."},
      {{7, -1}, "The time range for chromatogram reconstructions.\r0 means complete time range."},
      {{8, 0}, "Peak matching can be used when the electrospray ion source was steady."},
      {{8, 1}, "Integration should be used when the electrospray ion source was unsteady."},
      {{9, -1},
       "Normalizes the protein quantities to the quantity of a norm-protein that can be defined for every "
       "chromatogram."},
      {{10, -1}, "Re-displays all optional dialogs."},
      {{12, -1},
       "The intensity values of ions in chromatograms can be normalized to the intensities of a set of standard ions "
       "added to the sample. The normalization factor for the chromatogram can vary with time. This value indicates "
       "the time gap between different normalization factors."},
      {{13, -1},
       "In general the intensity values of ions in chromatograms are normalized using a set of norm ions added to the "
       "sample. To compensate for varying total protein material used for the analysis a chromatogram can be "
       "normalized in addition by its total ion count. This setting indicates whether this normalization should be "
       "applied by default. It can be switched on or of on a case by case basis in Normalization Ion Group Views."},
      {{14, 0},
       "By averaging the three most abundant peptide quantities an attempt is made to determine an absolute protein "
       "quantity. This appears to be a logical choice however when comparing protein quantities between experiments "
       "this value tends to fluctuate more."},
      {{14, 1},
       "This method to determine protein quantities is robust against random fluctuations and is the method of "
       "choice when comparing different experiments. For peptides with identical sequences only the most abundant is "
       "considered."},
      {{15, -1},
       "When selected amino acid codes in imported sequences will be replaced by the codes of modified amino acids if "
       "the sequence carries a modification. The type of modification is identified by their descriptors (defined in "
       "the amino acid library). The inserted modified amino acid replaces the first occurrence of its unmodified "
       "form. This is not necessarily the correct location within the peptide."},
      {{16, -1},
       "When different from 1 this factor changes the expected m/z peak width of spectra and fragment spectra. This "
       "affects the m/z-range of automatically generated chromatograms. \rThe expected peak width was extracted from "
       "mass and fragment spectra when they were imported."},
      {{17, 0}, "Only the first isotope of the peptide ion is used to generate chromatograms for quantification."},
      {{17, 1},
       "Depending on the peptide's mass several isotopes are used to generate chromatograms for quantification. This "
       "mode is more robust against chromatographic peak overlaps."},
      {{18, -1}, "AppleScript initiated window panels will be closed automatically after 5 seconds when selected."},
      {{19, -1}, "Requires restart of the application."},
      {{20, -1}, "Fix the appearance independently from the system settings."},
      {{21, -1}, "Postpones large delete operations to after Tessivane terminated."},
  };
  return texts;
}

// Returns a view into the given text, so that text must outlive the result. A text of blanks only
// gives an empty view. The casts are needed because isspace is undefined for negative char values.
std::string_view trimmedSettingText(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// The sizes are compared first because std::equal is given no end for word and would read past it
// if text were longer.
bool equalsSettingWordIgnoringCase(std::string_view text, std::string_view word) {
  return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// Tries a boolean, then the numbers 0 and 1, then a few words in any case. Anything else gives
// nothing instead of counting as true, so a stored 2 or "maybe" is unusable.
std::optional<bool> flagOfSetting(const Value& value) {
  // Tests whether there is a boolean, not whether it is true: a stored false is returned here as
  // false.
  if (std::optional<bool> flag = value.boolValue()) return flag;
  if (std::optional<std::int64_t> number = value.integerValue(); number && (*number == 0 || *number == 1))
    return *number == 1;
  const std::string* text = value.stringValue();
  if (text == nullptr) return std::nullopt;
  const std::string_view word = trimmedSettingText(*text);
  for (std::string_view yes : {"YES", "TRUE", "1"})
    if (equalsSettingWordIgnoringCase(word, yes)) return true;
  for (std::string_view no : {"NO", "FALSE", "0"})
    if (equalsSettingWordIgnoringCase(word, no)) return false;
  return std::nullopt;
}

// A number, or a text that is one number and nothing else ("2", "2.0"; not "abc" or "2 mm").
std::optional<double> numberOfSetting(const Value& value) {
  std::optional<double> number = value.doubleValue();
  if (!number && value.stringValue() != nullptr) {
    const std::string_view text = trimmedSettingText(*value.stringValue());
    double parsed = 0.0;
    // from_chars ignores the locale, so the decimal sign is always a point. For "2,5" it reads 2
    // and stops at the comma, and the comparison of end with the end of the text then refuses the
    // value.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error == std::errc() && end == text.data() + text.size() && !text.empty()) number = parsed;
  }
  // from_chars also reads "inf" and "nan". NaN has to stop here, because the range checks in
  // readSettingAs ask whether a number is too small or too large, and both are false for NaN.
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

// The result has the type of the setting's kind, whatever form was stored: the text " yes "
// becomes true for a flag, and "2.0" becomes the integer 2 for an integer setting. A value outside
// the range is refused, not moved to the nearest limit: 80 for LabelFontSize (4 to 72) gives
// nothing, not 72.
std::optional<Value> readSettingAs(const PreferenceSetting& setting, const Value& value) {
  switch (setting.kind) {
    case SettingKind::flag:
    case SettingKind::choice:
      if (std::optional<bool> flag = flagOfSetting(value)) return Value(*flag);
      return std::nullopt;
    case SettingKind::integer: {
      std::optional<double> number = numberOfSetting(value);
      // A fraction is refused and not rounded, so 2.5 is no integer setting. The range check must
      // precede the cast below, which is undefined for numbers that do not fit 64 bits.
      if (!number || std::trunc(*number) != *number || *number < setting.minimum || *number > setting.maximum)
        return std::nullopt;
      return Value(static_cast<std::int64_t>(*number));
    }
    case SettingKind::real: {
      std::optional<double> number = numberOfSetting(value);
      if (!number || *number < setting.minimum || *number > setting.maximum) return std::nullopt;
      return Value(*number);
    }
    case SettingKind::color: {
      // The colour is decoded only to see whether that works. What is returned is the archive as
      // it was stored, so the caller still has to decode it.
      const Data* archive = value.dataValue();
      if (archive == nullptr || !Color::fromArchivedData(*archive)) return std::nullopt;
      return value;
    }
  }
  // Reached only when kind holds none of the listed values. A new kind needs its own case above,
  // or its settings would read as unusable.
  return std::nullopt;
}

// Quotation marks tell the text "12" from the number 12 in the log. Values that are neither text
// nor number, such as a colour archive, appear by the name of their type, which keeps their bytes
// out of the log.
std::string describeStoredSetting(const Value& value) {
  if (const std::string* text = value.stringValue()) return fmt::format("\"{}\"", *text);
  if (std::optional<double> number = value.doubleValue()) return fmt::format("{}", *number);
  return std::string(Value::typeName(value.type()));
}

}  // namespace

// The label must match exactly, including case; an unknown one gives an empty span, so keysOfTab
// returns an empty list for it. The spans point to constant tables and stay valid for the whole
// run.
std::span<const PreferenceSetting> PreferenceSettings::settingsOfTab(std::string_view label) {
  if (label == spectrumTab) return spectrumSettings;
  if (label == quantificationTab) return quantificationSettings;
  if (label == normalisationTab) return normalisationSettings;
  if (label == miscellaneousTab) return miscellaneousSettings;
  return {};
}

std::vector<std::string> PreferenceSettings::keysOfTab(std::string_view label) {
  std::vector<std::string> keys;
  for (const PreferenceSetting& setting : settingsOfTab(label)) keys.emplace_back(setting.key);
  return keys;
}

// The pointer leads into the constant tables, so it stays valid and is not the caller's to free.
// The inner loop must keep going by reference, since the address of a copy would dangle after the
// return. No key occurs in two tabs, so the order of the tabs does not affect the result.
const PreferenceSetting* PreferenceSettings::setting(std::string_view key) {
  for (std::string_view tab : {spectrumTab, quantificationTab, normalisationTab, miscellaneousTab})
    for (const PreferenceSetting& setting : settingsOfTab(tab))
      if (setting.key == key) return &setting;
  return nullptr;
}

std::optional<std::string> PreferenceSettings::toolTip(int tag, std::optional<int> cellTag) {
  // A missing cell tag is looked up as -1, and nothing falls back from a cell to its control or
  // the other way. Tag 8 has texts for cells 0 and 1 only, so asking for it without a cell gives
  // nothing, as does asking for cell 0 of tag 1.
  auto found = settingToolTips().find({tag, cellTag.value_or(-1)});
  if (found == settingToolTips().end()) return std::nullopt;
  return std::string(found->second);
}

std::optional<Value> PreferenceSettings::readableValue(const PreferenceSetting& setting,
                                                       const std::optional<Value>& stored,
                                                       const std::optional<Value>& registered) {
  if (stored) {
    // A usable stored value ends the search, even when it is false or 0, since only its presence
    // is tested. If "abc" is stored for LabelFontSize and 12 is registered, the read fails, the
    // warning is logged and 12 is returned.
    if (std::optional<Value> read = readSettingAs(setting, *stored)) return read;
    logWarning(applicationLogCategory, fmt::format("The setting \"{}\" holds {}, which it cannot use: the registered "
                                                   "value stands for it.",
                                                   setting.key, describeStoredSetting(*stored)));
  }
  // The registered value has to pass the same rules. If it fails, the result is empty and no
  // warning is logged, so callers must be ready for no value at all.
  if (registered) return readSettingAs(setting, *registered);
  return std::nullopt;
}

}  // namespace tessivane
