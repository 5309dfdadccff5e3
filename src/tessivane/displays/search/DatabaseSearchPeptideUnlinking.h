// DatabaseSearchPeptideUnlinking - a search result's poorly identified peptides unlinked from their
// fragment spectra and quantities by a score threshold or a significance level: the emptied ion
// volume groups go, the proteins compute their quantities again, the store is saved and the
// outcome told in an alert on the pane's window. Main thread only.
#pragma once

#include <string_view>

namespace tessivane {

class DatabaseSearchPeptide_DisplayManager;

class DatabaseSearchPeptideUnlinking {
public:
  // pane is the result's peptide pane manager: its result, its rows and its window.
  explicit DatabaseSearchPeptideUnlinking(DatabaseSearchPeptide_DisplayManager& pane) : pane_(pane) {}
  DatabaseSearchPeptideUnlinking(const DatabaseSearchPeptideUnlinking&) = delete;
  DatabaseSearchPeptideUnlinking& operator=(const DatabaseSearchPeptideUnlinking&) = delete;

  // Unlinks the peptides on the poor side of threshold of type ("databaseThreshold": scores below
  // it; "significanceLevel": expectation values above it); nothing for another type or a threshold
  // that is no number of 0 or more (told in an alert).
  void unlinkPeptidesWithThresholdOfType(std::string_view thresholdText, std::string_view type);

private:
  DatabaseSearchPeptide_DisplayManager& pane_;
};

}  // namespace tessivane
