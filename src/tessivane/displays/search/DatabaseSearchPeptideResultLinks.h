// DatabaseSearchPeptideResultLinks - what a search result's peptide pane links the result to: the
// search's URL (opened in the browser when it is a web address, and edited in a small modal window)
// and a chromatogram or chromatogram group, with the table's quantity columns following each link
// and unlinking. Main thread only.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include "platform/core/Error.h"
#include "tessivane/displays/search/PeptideGroupLinks.h"

namespace tessivane {

class Chromatogram;
class ChromatogramGroup;
class DatabaseSearchPeptide_DisplayManager;

class DatabaseSearchPeptideResultLinks : public PeptideGroupLinks {
public:
  // pane is the result's peptide pane manager: its result, its columns and its window.
  explicit DatabaseSearchPeptideResultLinks(DatabaseSearchPeptide_DisplayManager& pane) : pane_(pane) {}
  DatabaseSearchPeptideResultLinks(const DatabaseSearchPeptideResultLinks&) = delete;
  DatabaseSearchPeptideResultLinks& operator=(const DatabaseSearchPeptideResultLinks&) = delete;

  // The result's URL opened (http and https only, through the environment's opener); with
  // optionHeld, without URL or for another kind of address the editor opens instead, the last with
  // a message.
  void openResultURL(bool optionHeld);
  // The modal editor of the result's URL (field tag 1); Cancel puts the stored URL back.
  void openSearchResultURLEditor(const QString& message = {});
  QDialog* searchResultURLEditor() const { return urlEditor_; }
  void acceptNewSearchResultURL();
  void cancelNewSearchResultURL();

  // Links the result to chromatogram (its quantities there deleted first with deleting): the old
  // chromatogram's columns go at once, the new one's come when the started operation ends without
  // being cancelled. False, with the result's error in error, when no operation started.
  bool linkToChromatogram(Chromatogram* chromatogram, bool deleting, bool keepRetentionTimesStatic, Error* error) override;
  // The same for a chromatogram group; its end is told in an alert ("Peptide quantification
  // cancelled." when cancelled).
  bool linkToChromatogramGroup(ChromatogramGroup* group, bool deleting, bool keepRetentionTimesStatic, Error* error) override;
  void unlinkFromAllChromatograms();
  void unlinkFromChromatogramGroup() override;
  // Deletes the result's quantities; the quantity columns are reloaded.
  void removeQuantifications();

private:
  void closeURLEditor();

  DatabaseSearchPeptide_DisplayManager& pane_;
  QPointer<QDialog> urlEditor_;
};

}  // namespace tessivane
