/*
 * Turns a threshold typed by the user into changed stored data and one closing report. The type
 * name and the text are parsed first, so that bad input ends the method before stored data is
 * touched. Then the poor peptides lose their spectra, groups left empty are deleted and protein
 * quantities are computed again, each step working on what the one before it left. The save and
 * the alerts come last.
 */
#include "tessivane/displays/search/DatabaseSearchPeptideUnlinking.h"

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonVolumeGroup.h"
#include "stored/PeptideID.h"
#include "stored/ProteinID.h"
#include "stored/identifications/QuantifiedContainerChromatograms.h"
#include "stored/identifications/ThresholdUnlinking.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/DisplayPane.h"
#include "tessivane/displays/search/DatabaseSearchPeptide_DisplayManager.h"
#include "tessivane/displays/search/ThresholdUnlinkingAlerts.h"
#include "tessivane/ui/Alert.h"

namespace tessivane {
namespace {

void showReport(QWidget* window, const ThresholdUnlinkingReport& report) {
  auto* alert = new Alert();
  alert->setAlertStyle(Alert::Style::informational);
  alert->setMessageText(QString::fromStdString(report.messageText));
  alert->setInformativeText(QString::fromStdString(report.informativeText));
  alert->addButtonWithTitle(QStringLiteral("OK"));
  alert->beginSheetModalForWindow(window, nullptr);
}

}  // namespace

void DatabaseSearchPeptideUnlinking::unlinkPeptidesWithThresholdOfType(std::string_view thresholdText,
                                                                       std::string_view type) {
  DatabaseSearchResult* result = pane_.searchResult();
  const std::optional<ThresholdType> chosen = thresholdTypeNamed(type);
  // An unknown type ends silently, whereas a text that is no usable number is told to the user
  // below.
  if (result == nullptr || !chosen) return;
  QWidget* window = pane_.viewIfLoaded();
  const std::optional<float> threshold = thresholdFromText(thresholdText);
  if (!threshold) {
    tellThresholdIsNoNumber(window, thresholdText);
    return;
  }
  ManagedObjectContext& context = *result->managedObjectContext();
  const std::vector<PeptideID*> peptides = result->peptideID();
  const std::vector<PeptideID*> poor = peptidesBeyondThreshold(peptides, *threshold, *chosen);
  // The groups are collected before the unlinking, and the same list is then searched for those it
  // has emptied.
  const std::vector<IonVolumeGroup*> groups = result->ionVolumeGroups();
  const std::size_t unlinkedSpectra = unlinkPeptidesFromFragmentSpectra(poor, groups);
  deleteEmptiedIonVolumeGroups(context, groups);
  // Every protein is computed once for each chromatogram, so 3 chromatograms and 200 proteins make
  // 600 calculations.
  for (Chromatogram* chromatogram :
       containerChromatograms(result->chromatogramGroup(), result->chromatogram()).chromatograms)
    for (ProteinID* protein : result->proteinID()) protein->calculateQuantityForChromatogram(chromatogram);
  // The assigned peptides are counted after the unlinking, so the report sets the spectra unlinked
  // against the peptides that still have one.
  const ThresholdUnlinkingReport report =
      thresholdUnlinkingReport(unlinkedSpectra, peptidesAssignedToFragmentSpectra(peptides));
  // A failed save is told before the report, so that the user knows the unlinking is not stored yet.
  if (Expected<void> saved = context.save(); !saved) {
    logError(displaysLogCategory, "Could not save file after unlining peptides from their fragment spectrum. Reason: " +
                                      saved.error().description());
    tellUnlinkingNotSaved(window, saved.error().description());
  }
  // Runs after a failed save too, because the unlinking already holds in memory and the rows must
  // show it.
  pane_.quantities().reloadRowsInColumns({DatabaseSearchPeptide_DisplayManager::sequenceColumn});
  showReport(window, report);
}

}  // namespace tessivane
