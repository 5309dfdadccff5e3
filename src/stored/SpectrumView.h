// SpectrumView - a stored view of one spectrum in a data collection, with the sequences drawn against it.
//
// Typed accessors over the model description (TessivaneModel), and what the spectrum pane asks of
// its view:
//   - setSpectrum replaces the spectrum; a spectrum made only for display (not permanent) goes once
//     no view shows it any more (its data file after the deleting save), and a new display-only
//     spectrum joins the view's collection.
//   - linking a sequence gives it a column colour no other linked sequence uses
//     (SequenceColumnPalette) and keeps the info labels in step with its fragment ion selection;
//     all display work goes through the pane (SpectrumViewDisplay), which the view does not own.
//   - a view without spectrum deletes itself when it is saved; a deleted view's panes go.
// Objects belong to their context and are used on its queue (the main thread with panes).
#pragma once

#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/observe/Subscription.h"
#include "platform/store/RelationshipSet.h"
#include "stored/StoredObject.h"

namespace tessivane {

class DataCollection;
class Sequence;
class SpectrumSingle;
class SpectrumViewDisplay;

class SpectrumView : public StoredObject {
public:
  struct Keys {
    static constexpr std::string_view spectrum = "spectrum";
    static constexpr std::string_view dataCollection = "dataCollection";
    static constexpr std::string_view sequences = "sequences";
  };
  static constexpr std::string_view entityName = "SpectrumView";
  using StoredObject::StoredObject;

  SpectrumSingle* spectrum() const;
  // Replaces the spectrum; the old one, when not permanent and shown by no other view, is deleted.
  void setSpectrum(SpectrumSingle* value);
  DataCollection* dataCollection() const;
  void setDataCollection(DataCollection* value);
  std::vector<Sequence*> sequences() const;
  RelationshipSet mutableSequences();

  // The pane that shows the view, or none; not owned. Setting a pane tells the observers of
  // "spectrum", so that they refresh for it.
  SpectrumViewDisplay* displayManager() const { return display_; }
  void setDisplayManager(SpectrumViewDisplay* display);

  // Links sequence to the pane: a column colour of its own, the info labels redrawn and kept in
  // step with its fragment ion selection. A sequence already linked is left as it is (logged).
  void addSequencesObject(Sequence* sequence);
  // Unlinks sequence, which keeps its colour. A sequence that is not linked is logged.
  void removeSequencesObject(Sequence* sequence);
  // Plain set changes, without display work.
  void addSequences(const std::vector<Sequence*>& sequences);
  void removeSequences(const std::vector<Sequence*>& sequences);
  // Unlinks every sequence and gives each the text colour again.
  void removeAllSequences();
  // removeAllSequences, then sequence's pane takes the text colour for its columns and table.
  void unlinkFromAllSequences(Sequence* sequence);

protected:
  void awakeFromFetch() override;
  void willSave() override;
  void prepareForDeletion() override;

private:
  bool drawsSequences() const;
  void logSequenceRefused(const Sequence* sequence, std::string_view what) const;

  SpectrumViewDisplay* display_ = nullptr;
  // Held weakly by work posted for the view: it runs only while the view (and so its context) lives.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  // The fragment ion selection of each linked sequence that the pane hears.
  std::map<Sequence*, Subscription> selectionSubscriptions_;
};

}  // namespace tessivane
