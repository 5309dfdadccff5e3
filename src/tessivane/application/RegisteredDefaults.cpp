// RegisteredDefaults - the table of the application's registered user defaults.
#include "tessivane/application/RegisteredDefaults.h"

#include <string>

#include "foundations/Color.h"

namespace tessivane {
namespace {

// 1 January 2001, 00:00:00 UTC: the reference date of the platform's clock.
constexpr Date referenceDate{978'307'200.0};

// Archives the colour once and stores the same data under two keys, so "ColorOfOverlay" also
// yields "ColorOfOverlay-DarkMode". Adding a colour through this helper is what keeps the pair
// complete; a direct insert of the light key would leave the dark appearance without a default.
void addColor(Value::Dictionary& defaults, std::string_view key, const Color& color) {
  Data archive = color.archivedData();
  defaults.insert_or_assign(std::string(key), archive);
  // A std::string_view cannot simply be joined to another one with +, so both parts become strings
  // first.
  defaults.insert_or_assign(std::string(key) + std::string(RegisteredDefaults::darkModeSuffix), archive);
}

// The keys here are the ones listed in RegisteredDefaults::colorKeys. The two lists are kept by
// hand, so a colour added to one has to be added to the other.
void addColors(Value::Dictionary& defaults) {
  addColor(defaults, RegisteredDefaults::colorOfSpectrumKey, Color::named(NamedColor::systemBlue));
  addColor(defaults, RegisteredDefaults::colorOfChromatogramSpectrumKey, Color::sRGB(0.7529, 0.2078, 0.0627));
  addColor(defaults, RegisteredDefaults::colorOfOverlayKey, Color::sRGB(0.4, 0.07, 0.04));
  addColor(defaults, RegisteredDefaults::colorOfMSMSChromatogramKey, Color::sRGB(0.96, 0.35, 0.15));
}

// The form of each literal is part of the default: "2" is registered as text, 9 as an integer and
// true as a boolean. Rewriting "YES" as true would change the type that is registered, not only
// its spelling.
void addLabelsAndFragments(Value::Dictionary& defaults) {
  defaults.insert_or_assign("AutomaticPeakXLabeling", "YES");
  defaults.insert_or_assign("AutomaticPeakYLabeling", "NO");
  defaults.insert_or_assign("ManualYLabeling", "NO");
  defaults.insert_or_assign("NumberOfXLabelDigits", "2");
  defaults.insert_or_assign("NumberOfYLabelDigits", "0");
  defaults.insert_or_assign("LabelFontSize", 9);
  // Each series name is a complete key of its own, without a prefix. Another default with such a
  // short name, say "c", would replace the entry, because insert_or_assign overwrites.
  for (const char* series : {"a", "b", "b17", "b18", "c", "x", "y", "y17", "y18", "z1"}) {
    defaults.insert_or_assign(series, true);
  }
  defaults.insert_or_assign("AverageMass", false);
  defaults.insert_or_assign("ChargeState", 1);
  defaults.insert_or_assign("NegativePolarity", false);
}

void addSpectraAndQuantities(Value::Dictionary& defaults) {
  defaults.insert_or_assign("widthOfChromatogram", "0");
  defaults.insert_or_assign("modelSpectrum", true);
  defaults.insert_or_assign("centroidedPeakIntensityThresholdForMS", "2.0");
  defaults.insert_or_assign("centroidedPeakIntensityThresholdForMSMS", "2.0");
  defaults.insert_or_assign("quantifyByPeakMatching", true);
  defaults.insert_or_assign("proteinQuantityByNormalizedPeptideSum", true);
  // The decimal point matters: 10.0 is passed as a floating-point number, 10 would be passed as an
  // integer.
  defaults.insert_or_assign("normCurveTimeResolution", 10.0);
  defaults.insert_or_assign("chromatogramNormalizationByTotalIonCount", true);
  defaults.insert_or_assign("displayNormalizedProteinQuantities", true);
}

void addPrecursorSelection(Value::Dictionary& defaults) {
  // The range is held in two independent keys, 300.0 to 1200.0; keep the low one below the high
  // one when changing either.
  defaults.insert_or_assign("precursorSelection_mzLow", 300.0);
  defaults.insert_or_assign("precursorSelection_mzHigh", 1200.0);
  defaults.insert_or_assign("precursorSelection_intensityThreshold", 50000.0);
  defaults.insert_or_assign("precursorSelection_relativeIntensityThreshold", 1.0);
  defaults.insert_or_assign("precursorSelection_dynamicExclusionTime", 0.6);
  defaults.insert_or_assign("precursorSelection_excludedPrecursors", "");
  defaults.insert_or_assign("precursorSelection_excludeSinglyCharged", true);
  defaults.insert_or_assign("precursorSelection_preferedChargeState", 2);
  defaults.insert_or_assign("precursorSelection_preselectedPrecursors", 4);
  defaults.insert_or_assign("precursorSelection_acquisitionTimePerSpectrum", 1.5);
}

void addComparisonsAndApplication(Value::Dictionary& defaults) {
  defaults.insert_or_assign("ionGroupComparison_mzTolerance", 0.1);
  defaults.insert_or_assign("ionGroupComparison_timeTolerance", 0.5);
  defaults.insert_or_assign("databaseSearchSignificance_falsePositiveRate", 0.01);
  defaults.insert_or_assign("displayInfoMessages", "YES");
  // A real date is registered, so the key has a value of the right type before the first backup.
  // Its 978,307,200 seconds are 11,323 days of 86,400 seconds: 31 years of 365 days and 8 leap
  // days, counted from the Unix epoch.
  defaults.insert_or_assign("lastBackupDate", referenceDate);
  defaults.insert_or_assign(std::string(RegisteredDefaults::showIntroductoryWindowKey), true);
  defaults.insert_or_assign("modifiedAAInSequencesWhileImporting", true);
  defaults.insert_or_assign("referenceQuantityDisplayIsRelative", true);
  defaults.insert_or_assign("referenceQuantityByPeakHeightComparison", false);
  defaults.insert_or_assign("useIndex", true);
  defaults.insert_or_assign("mzPeakWideningFactor", 1.0);
  defaults.insert_or_assign("molecularMarkerQuantificationByMS", false);
  defaults.insert_or_assign("multipleIsotopePeptideQuantification", false);
  defaults.insert_or_assign("closesAppleScriptInitiatedPanels", true);
  defaults.insert_or_assign("threeDIcons", false);
  defaults.insert_or_assign(std::string(RegisteredDefaults::fixDisplayModeKey), false);
  // Registered as the integer 1, whereas the neighbouring fixDisplayModeKey holds a boolean.
  defaults.insert_or_assign(std::string(RegisteredDefaults::fixLightModeKey), 1);
  defaults.insert_or_assign("postPoneDeleteOperations", 1);
}

}  // namespace

// Builds a new dictionary on each call, so a caller may change its copy freely. The groups share
// no key, so their order has no effect now; if two groups ever set the same key, the later call
// would win.
Value::Dictionary RegisteredDefaults::dictionary() {
  Value::Dictionary defaults;
  addColors(defaults);
  addLabelsAndFragments(defaults);
  addSpectraAndQuantities(defaults);
  addPrecursorSelection(defaults);
  addComparisonsAndApplication(defaults);
  return defaults;
}

}  // namespace tessivane
