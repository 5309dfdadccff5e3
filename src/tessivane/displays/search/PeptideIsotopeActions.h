// PeptideIsotopeActions - what the peptide panes of search results, search groups and protein
// groups do beyond their pane with their peptides: the isotope distribution window of the selected
// peptides (measured at once up to 60 peptide-chromatogram pairs, else in the background), the
// summed spectrum of one peptide's isotope pattern in the spectrum pane linked below the pane, and
// the molecular marker group made from a search's (or a search group's) identified sequences.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Error.h"

class QWidget;

namespace tessivane {

class Chromatogram;
class DisplayPane_DisplayManager;
class IsotopeClusterDisplay;
class ManagedObject;
class ManagedObjectID;
class MolecularReferenceGroup;
class Operation;
class ProcessServices;
class WindowServices;

namespace PeptideIsotopeActions {

// Starts operation with completion after it, as the asking pane starts its operations.
using Starter = std::function<void(const ProcessServices& services, const std::shared_ptr<Operation>& operation,
                                   const std::shared_ptr<Operation>& completion)>;

// How the alerts name the ions: the peptide panes' words unless a pane gives its own.
struct IonWording {
  const char* noIons = "No peptide ions found to show the isotopic distribution of.";
  const char* errorsOccurred = "Errors occurred when determining the isotopic distribution of peptides.";
};

// The isotope distributions of ions in chromatograms, in the isotope distribution window of
// container (one per container); display shows the single patterns the window asks for. Missing
// ions or chromatograms, a cancelled run and errors are told in alerts over alertWindow. The
// window comes from windowServices (none: it is not shown).
void showIsotopeDistributionWindow(ManagedObject& container, const std::vector<ManagedObject*>& ions,
                                   const std::vector<Chromatogram*>& chromatograms,
                                   const std::shared_ptr<IsotopeClusterDisplay>& display, QWidget* alertWindow,
                                   WindowServices* windowServices, const Starter& start, const IonWording& wording = {});

// What a pattern needs of a peptide, read by the pane that shows it.
struct PeptideIon {
  double mz = 0.0;
  std::int64_t charge = 0;  // 0 counts as 1
  std::string sequence{};
  double retentionTime = 0.0;  // in the chromatogram's own time
};
// The summed spectrum over ion's isotope peaks around its retention time, in the spectrum pane
// manager links as "IonSpectrum" (a new row below its pane the first time).
Expected<void> displayIsotopicDistribution(DisplayPane_DisplayManager& manager, const PeptideIon& ion,
                                           MolecularReferenceGroup* referenceGroup, Chromatogram& chromatogram);
// The error of a pattern asked for an object that is no peptide of the pane.
Error withoutPeptideError();

// Asks in the conversion sheet of windows over sheetWindow, then makes and fills a marker group from
// search's identified sequences (search is a result, or a search group when searchGroup);
// completion gets the group's ID unless the run was cancelled or failed (both told in alerts).
void createMolecularMarkerGroup(ManagedObject& search, bool searchGroup, QWidget* sheetWindow, WindowServices* windows,
                                std::function<void(const ManagedObjectID& groupID)> completion, Starter start);

}  // namespace PeptideIsotopeActions
}  // namespace tessivane
