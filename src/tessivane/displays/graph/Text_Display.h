// Text_Display - the text pane: a title line naming whose text is shown, above a rich-text editor
// (QTextEdit with our ruler and find bar, the document's own undo, no spell checking) over the info
// text its manager shows, three tagged edge labels (4 bottom, 5 left, 6 right) and the title line
// coloured by the pane's active state, the pane controls in the editor's top right corner, the
// one-item menu "Data Collection Text" on the editor, and link drops that choose whose text is
// shown.
//
// Link drops come from panes of this process only (DragInfo's source); any other drag is left to
// the editor, which takes text from other programs as plain or rich text through its own paste
// and drop, never as an archive of ours. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QtCore/QPointer>

#include "platform/core/Error.h"
#include "platform/core/Value.h"
#include "platform/text/AttributedText.h"
#include "tessivane/displays/framework/DisplayPane.h"

class QLabel;
class QMenu;
class QTextEdit;

namespace tessivane {

class ManagedObject;
class TextFindBar;
class TextRuler;
class Text_DisplayManager;

class Text_Display : public DisplayPane {
public:
  static constexpr std::string_view constraintGroupMarker = "textDisplay";
  static constexpr std::string_view textViewSelectionsKey = "textViewSelections";
  static constexpr std::string_view displayDataCollectionTextSelector = "displayDataCollectionText:";
  static constexpr std::string_view dataCollectionTextTitle = "Data Collection Text";
  static constexpr std::string_view toolTipText = "Information about the data collection or a chromatogram";
  static constexpr std::string_view collectionHoverText = "Displaying the data collection's info text";
  static constexpr std::string_view chromatogramHoverText = "Displaying the chromatogram's info text";
  static constexpr int edgeWidth = 3;
  static constexpr int titleHeight = 22;
  // The drag types the pane takes, in the order it prefers them.
  static const std::vector<std::string_view>& registeredDragTypes();

  explicit Text_Display(QWidget* parent = nullptr);
  ~Text_Display() override;

  QTextEdit* textView() const { return textView_; }
  TextFindBar* findBar() const { return findBar_; }
  TextRuler* ruler() const { return ruler_; }
  QLabel* titleLine() const { return title_; }
  Text_DisplayManager* textDisplayManager() const;

  // Shows text (an error shows nothing); the document starts unedited with an empty undo history.
  void showInfoText(const Expected<AttributedText>& text);
  // Whether the user changed the document since it was shown or last written back.
  bool isEdited() const;
  AttributedText editedText() const;
  void markWrittenBack();

  // ---- Pane hooks ----
  void awakeFromNib();
  CreationInfo creationInfo() const override;
  std::vector<AssistantEntry> generateAssistantInfoText() override;
  void generateContextMenu() override;
  void addStaticConstraints() override;
  void displayTitleOfContent() override;
  void setBackgroundColor(const QColor& color) override;
  // The tool tip at a position in the pane (widget coordinates); empty outside the text view or when
  // "displayInfoMessages" is off.
  QString toolTipAt(QPointF widgetPosition) const;
  void displayDataCollectionText();

  // ---- Link drops ----
  // The object a drop of info would show, with its hover text; none when the pane refuses it.
  std::optional<std::pair<ManagedObject*, std::string_view>> dropChoice(const DragInfo& info) const;
  std::uint32_t draggingEntered(const DragInfo& info);
  bool performDragOperation(const DragInfo& info) override;

  // ---- Restorable state ----
  // {"textViewSelections": [[location, length], ...]} in characters of the document: the editor's
  // selection, then the further selections restored with it while they stand.
  Value::Dictionary encodeRestorableState() const;
  // Keeps the saved ranges that end before the text's end: the first becomes the editor's
  // selection, the others stay marked as selected until the user selects anew. Nothing else of
  // state is read.
  void restoreState(const Value::Dictionary& state);
  // The restored selections beside the editor's own, as (start, end) in characters.
  std::vector<std::pair<int, int>> furtherSelections() const;

  bool respondsToAction(std::string_view selector) const override;
  void performAction(std::string_view selector, QObject* sender) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

private:
  void colourEdgeLabels(const QColor& labelColour);
  void clearFurtherSelections();

  QLabel* title_ = nullptr;
  QTextEdit* textView_ = nullptr;
  TextRuler* ruler_ = nullptr;
  TextFindBar* findBar_ = nullptr;
  std::vector<QLabel*> edgeLabels_;
  QPointer<QMenu> textMenu_;
  bool showing_ = false;  // the document is being replaced, not edited
};

}  // namespace tessivane
