// Text_DisplayManager - the manager of a text pane: the rich information text ("info") of a data
// collection or of a chromatogram, shown and edited in the pane. It decodes the stored text for the
// pane, writes the edited document back when editing ends and before the main context saves, names
// the shown object in the pane's title and in its archive (by URI), and is dragged as
// "TextViewLinkage" carrying that URI only.
//
// An info text that does not decode is shown empty, logged, and not overwritten until the user
// edits it. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/observe/Subscription.h"
#include "platform/text/AttributedText.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"

namespace tessivane {

class ManagedObject;
class Text_Display;

class Text_DisplayManager : public DisplayPane_DisplayManager {
public:
  static constexpr std::string_view className = "Text_DisplayManager";
  static constexpr std::string_view textViewNib = "TextView";
  static constexpr std::string_view textViewLinkageTypeName = "TextViewLinkage";
  static constexpr std::string_view representedObjectURIKey = "representedObjectURI";
  static constexpr std::string_view titleMarker = "\u25B8";

  // A manager showing the info text of shown (a DataCollection or a Chromatogram), or of nothing.
  explicit Text_DisplayManager(ManagedObject* shown = nullptr);
  ~Text_DisplayManager() override;

  Text_Display* textDisplay();
  // The shown object, when it is a data collection or a chromatogram that still exists.
  ManagedObject* shownObject() const;
  // Shows object's text: the title follows and the saved state goes stale.
  void setRepresentedObject(RepresentedObject object);

  // The info text of the shown object: empty for none; an error when the stored bytes do not decode.
  Expected<AttributedText> infoText() const;
  // Stores text as the shown object's info text (nothing without one).
  void setInfoText(const AttributedText& text);
  // Writes the pane's edited document back, when it was edited since it was shown or last written.
  void writeBackEditedText();

  // The pane's text view changed its selection: the pane becomes its window's active pane.
  void textViewDidChangeSelection();
  // Editing ended: the edits go to the store and the saved state goes stale.
  void textDidEndEditing();

  std::string titleOfContent() const override;
  std::string_view archiveTag() const override { return className; }
  void encodeState(KeyedArchiver& archiver) const override;
  Expected<void> decodeState(KeyedUnarchiver& unarchiver) override;
  std::string_view linkageType() const override { return textViewLinkageTypeName; }
  // The URI of the shown object, as an archive; an empty archive without one.
  Data pasteboardData() const override;

protected:
  DisplayPane* makeView() override;
  // Writes the edited text back before each save of the main context.
  void awakeInEnvironment() override;

private:
  void followNameOfShownObject();

  Subscription willSaveObservation_;
  Subscription nameObservation_;
};

}  // namespace tessivane
