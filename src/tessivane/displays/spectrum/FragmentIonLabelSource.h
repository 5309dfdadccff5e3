// FragmentIonLabelSource - what a spectrum pane reads of the pane of a sequence linked to it: the
// fragment ions selected in that pane's table with their labels, the colour they are drawn in, and
// when the selection changes. The sequence pane registers itself for the stored sequence it shows,
// so that a spectrum view, which knows only its linked sequences, finds their panes.
//
// Requires: the main thread. A source unregisters itself before it goes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/Color.h"
#include "platform/observe/Subscription.h"
#include "platform/text/AttributedText.h"

namespace tessivane {

class Sequence;

class FragmentIonLabelSource {
public:
  struct Label {
    double mz = 0.0;
    AttributedText text;
  };

  virtual ~FragmentIonLabelSource() = default;

  // The labels of the ions selected in the table, in ascending order of their m/z taken in single
  // precision; each label's text in colorOfSelectedColumns.
  virtual std::vector<Label> selectedFragmentIonLabels() = 0;
  virtual Color colorOfSelectedColumns() const = 0;
  virtual void setColorOfSelectedColumns(const Color& color) = 0;
  // Every column of the table shows its values in color.
  virtual void setColorOfTable(const Color& color) = 0;
  // Calls changed after each change of the table's selection, until the token ends.
  virtual Subscription observeSelection(std::function<void()> changed) = 0;
  // Tells the observers that the selection changed (to draw it in a new colour).
  virtual void announceSelection() = 0;

  // The pane showing sequence, or nullptr.
  static FragmentIonLabelSource* ofSequence(const Sequence* sequence);
  // source becomes the pane of sequence; the answer is the key to unregister it with (valid also
  // once the sequence is gone).
  static std::string registerSource(const Sequence& sequence, FragmentIonLabelSource* source);
  // Removes the registration under key when it is from's.
  static void unregisterSource(std::string_view key, const FragmentIonLabelSource* from);
};

}  // namespace tessivane
