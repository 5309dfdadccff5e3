// DatabaseSearchJoinPeptideLinks - what a search group's peptide pane links the group to and unlinks
// it from: a chromatogram or a chromatogram group, with the table's quantity columns following each
// link and unlinking, and the group's poorly identified peptides unlinked from their fragment
// spectra and quantities by a threshold (with a progress window from 51 peptides), saved and
// reported in an alert. Main thread only.
#pragma once

#include <string_view>

#include "platform/core/Error.h"
#include "tessivane/displays/search/PeptideGroupLinks.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class DatabaseSearchJoinPeptide_DisplayManager;

class DatabaseSearchJoinPeptideLinks : public PeptideGroupLinks {
public:
  // pane is the search group's peptide pane manager: its group, its columns and its window.
  explicit DatabaseSearchJoinPeptideLinks(DatabaseSearchJoinPeptide_DisplayManager& pane) : pane_(pane) {}
  DatabaseSearchJoinPeptideLinks(const DatabaseSearchJoinPeptideLinks&) = delete;
  DatabaseSearchJoinPeptideLinks& operator=(const DatabaseSearchJoinPeptideLinks&) = delete;

  // Links the group to chromatogram; the chromatogram's columns come when the started correlation
  // ends without being cancelled. False, with the group's error in error, when none started.
  bool linkToChromatogram(Chromatogram* chromatogram, bool deleting, bool keepRetentionTimesStatic, Error* error) override;
  // The same for a chromatogram group; with deleting the current group's columns go at once (and
  // come back when the link is refused). Its end is told in an alert ("Peptide quantification
  // cancelled." when cancelled).
  bool linkToChromatogramGroup(ChromatogramGroup* group, bool deleting, bool keepRetentionTimesStatic, Error* error) override;
  void unlinkFromAllChromatograms();
  void unlinkFromChromatogram(Chromatogram* chromatogram);
  void unlinkFromChromatogramGroup() override;
  // Unlinks the peptides on the poor side of threshold of type ("databaseThreshold": scores below
  // it; "significanceLevel": expectation values above it); nothing for another type, a threshold
  // that is no number of 0 or more is refused in an alert.
  void unlinkPeptidesWithThresholdOfType(std::string_view thresholdText, std::string_view type);

private:
  DatabaseSearchJoinPeptide_DisplayManager& pane_;
};

}  // namespace tessivane
