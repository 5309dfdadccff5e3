/*
 * Shows the info text of a data collection or a chromatogram in a rich text editor, framed by a
 * title, a ruler, a find bar and edge labels. Text enters through showInfoText; the document's
 * modified flag then records whether the user has edited it, until markWrittenBack clears it. A
 * link drop or the menu command switches the represented object, and both have the manager write
 * the edits back first. While the pane itself changes text or selection, showing_ silences the
 * editor's signals, so that only the user's actions reach the manager. Selections are saved and
 * restored as a list of ranges.
 */
#include "tessivane/displays/graph/Text_Display.h"

#include <QtCore/QMimeData>
#include <QtGui/QHelpEvent>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolTip>

#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/DataCollection.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/LogCategory.h"
#include "tessivane/displays/framework/PaneDropRouting.h"
#include "tessivane/displays/framework/PaneGridHost.h"
#include "tessivane/displays/framework/rules/PaneGeometry.h"
#include "tessivane/displays/graph/TextRuler.h"
#include "tessivane/displays/graph/Text_DisplayManager.h"
#include "tessivane/drawing/DrawContainer.h"
#include "tessivane/ui/AttributedTextDocument.h"
#include "tessivane/ui/DragInfo.h"
#include "tessivane/ui/PasteboardType.h"
#include "tessivane/ui/TextFindBar.h"
#include "tessivane/ui/SentAction.h"

namespace tessivane {
namespace {

constexpr std::string_view textViewLinkage = "TextViewLinkage";
constexpr std::string_view mapLinkage = "MapLinkage";
// The order counts: edgeLabels_ is filled in it, and addStaticConstraints picks the labels by
// index.
constexpr int edgeLabelTags[] = {4, 5, 6};  // bottom, left, right

// The chromatogram whose text a drop from the source pane's manager shows, by the drag's type.
Chromatogram* chromatogramOfSource(const DisplayPane_DisplayManager& source, std::string_view type) {
  // Only a map linkage is read as a map; the other types go through a spectrum view and its
  // spectrum. A null at any step of the chain ends as null, which dropChoice turns into a refused
  // drop.
  if (type == mapLinkage) {
    auto* map = source.representedObject().storedObject.as<ChromatogramMap>();
    return map != nullptr ? map->chromatogram() : nullptr;
  }
  auto* view = source.representedObject().storedObject.as<SpectrumView>();
  SpectrumSingle* spectrum = view != nullptr ? view->spectrum() : nullptr;
  return spectrum != nullptr ? spectrum->chromatogram() : nullptr;
}

// The first type of the pane's list that the drag carries, or none.
std::optional<std::string_view> offeredType(const QMimeData* data) {
  if (data == nullptr) return std::nullopt;
  // The list's order is the priority when a drag carries several types, so the text view linkage
  // wins over the rest.
  for (std::string_view type : Text_Display::registeredDragTypes())
    if (data->hasFormat(pasteboardType(type))) return type;
  return std::nullopt;
}

}  // namespace

const std::vector<std::string_view>& Text_Display::registeredDragTypes() {
  static const std::vector<std::string_view> types{textViewLinkage, "ChromatogramLinkage", "FragmentLinkage",
                                                   "SpectrumLinkage", mapLinkage};
  return types;
}

Text_Display::Text_Display(QWidget* parent) : DisplayPane(parent) {
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("title"));
  title_->setAutoFillBackground(true);
  title_->setContentsMargins(6, 0, 6, 0);
  textView_ = new QTextEdit(this);
  textView_->setObjectName(QStringLiteral("textView"));
  textView_->setUndoRedoEnabled(true);
  textView_->setAcceptRichText(true);
  textView_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Two filters are needed: the loss of focus is seen on the editor itself, whereas drags arrive
  // at its viewport.
  textView_->installEventFilter(this);
  textView_->viewport()->installEventFilter(this);
  // The ruler and the find bar take the editor by reference, so it has to exist before them.
  ruler_ = new TextRuler(*textView_, this);
  findBar_ = new TextFindBar(*textView_, this);
  // Lets eventFilter lay the pane out again when the bar appears or goes.
  findBar_->installEventFilter(this);
  for (int tag : edgeLabelTags) {
    auto* label = new QLabel(this);
    label->setProperty("tag", tag);
    label->setAutoFillBackground(true);
    edgeLabels_.push_back(label);
  }
  connect(textView_, &QTextEdit::customContextMenuRequested, this, [this](const QPoint& position) {
    // The pane is made the active one before its menu is built and shown.
    if (PaneGridHost* host = gridHost()) host->activatePaneOfView(this);
    generateContextMenu();
    if (textMenu_ != nullptr) textMenu_->popup(textView_->mapToGlobal(position));
  });
  const auto selectionChanged = [this] {
    // Without this test restoreState would wipe the further selections it is about to set, and
    // loading a text would be reported as a selection by the user.
    if (showing_) return;
    clearFurtherSelections();  // a selection of the user's own replaces the restored ones
    if (Text_DisplayManager* manager = textDisplayManager()) manager->textViewDidChangeSelection();
  };
  connect(textView_, &QTextEdit::selectionChanged, this, selectionChanged);
  // The first edit marks the pane changed, so that the next save of the main context (which writes
  // the edits back) happens even when nothing else changed.
  connect(textView_->document(), &QTextDocument::modificationChanged, this, [this](bool modified) {
    // The signal comes only when the flag flips, so a run of edits reports once; after
    // markWrittenBack the next edit reports again. Loading a text may flip the flag too, which
    // showing_ filters out.
    if (Text_DisplayManager* manager = textDisplayManager(); manager != nullptr && modified && !showing_) manager->invalidateState();
  });
  // A caret move without a selection emits only this signal, so both share one handler. A change
  // that emits both runs it twice.
  connect(textView_, &QTextEdit::cursorPositionChanged, this, selectionChanged);
  // Comes last because it colours and lays out the widgets made above.
  awakeFromNib();
}

Text_Display::~Text_Display() = default;

// Null while the pane has no manager or one of another kind, so callers test the result.
Text_DisplayManager* Text_Display::textDisplayManager() const { return dynamic_cast<Text_DisplayManager*>(displayManager()); }

void Text_Display::awakeFromNib() {
  if (DrawContainer* controls = paneControls().view()) {
    controls->setHandleMouseDownEvent(true);  // a press on it reaches the pane through the parent chain
    controls->raise();
  }
  setBackgroundColor(inactiveBackgroundColor());
  generateAssistantInfoText();
  paneControls().setToolTipForViewLinker(QString::fromStdString(composeInfoTextForRegion("View Linker")));
  paneControls().setToolTipForViewDisplacer(QString::fromStdString(composeInfoTextForRegion("View Anchor")));
  addStaticConstraints();
}

// ---- The text

void Text_Display::showInfoText(const Expected<AttributedText>& text) {
  // Stays set until the cursor has moved, since replacing the text, resetting the flag and moving
  // the cursor can each emit signals that the handlers would take for the user's.
  showing_ = true;
  // The further selections refer to the old text and must not carry over to the new one.
  clearFurtherSelections();
  // A failed result shows as an empty text; the error itself is not reported here.
  setDocumentText(*textView_->document(), text ? *text : AttributedText());
  // Must follow the loading, which may itself count as a modification; otherwise a text just shown
  // would pass for an edited one in isEdited.
  textView_->document()->setModified(false);
  textView_->moveCursor(QTextCursor::Start);
  showing_ = false;
}

bool Text_Display::isEdited() const { return textView_->document()->isModified(); }

// Reading leaves the modified flag alone; markWrittenBack is the separate step that clears it once
// the text has been stored.
AttributedText Text_Display::editedText() const { return attributedTextOfDocument(*textView_->document()); }

void Text_Display::markWrittenBack() { textView_->document()->setModified(false); }

// ---- Hooks

CreationInfo Text_Display::creationInfo() const {
  CreationInfo info;
  // Without a manager the data object stays at its default, while the kind of view is still given.
  if (DisplayPane_DisplayManager* manager = displayManager()) info.dataObject = manager->representedObject();
  info.context.emplace("typeOfView", Value(std::string(Text_DisplayManager::textViewNib)));
  return info;
}

std::vector<AssistantEntry> Text_Display::generateAssistantInfoText() {
  // The entries of the base class come first and are kept; this pane appends its own two.
  std::vector<AssistantEntry> entries = DisplayPane::generateAssistantInfoText();
  entries.push_back({"View Anchor", "Click-drag", "Moves the view to another location. Dragging into the trash deletes the view."});
  entries.push_back({"View Linker", "Click-drag",
                     "Dropping it onto itself displays the data collection info text. Dropping it onto a chromatogram "
                     "displays the chromatogram info text."});
  setAssistantInfo(entries);
  // The menu is rebuilt along with the entries, so each call replaces textMenu_.
  generateContextMenu();
  return entries;
}

void Text_Display::generateContextMenu() {
  auto* menu = new QMenu(textView_);
  menu->setFont(QApplication::font("QMenu"));
  QAction* item = menu->addAction(QString::fromUtf8(dataCollectionTextTitle.data(), static_cast<qsizetype>(dataCollectionTextTitle.size())));
  setSentAction(*item, displayDataCollectionTextSelector);
  // The guarded pointer makes a late trigger harmless once the pane is gone.
  QPointer<Text_Display> self(this);
  connect(item, &QAction::triggered, this, [self] {
    if (self != nullptr) self->displayDataCollectionText();
  });
  QMenu* made = addToContextMenu(menu);
  // Deletion is deferred because the old menu may still be delivering an action. The new menu is
  // made first, and it may be null, which the callers and the next line allow for.
  if (textMenu_ != nullptr) textMenu_->deleteLater();
  textMenu_ = made;
  if (made != nullptr) made->setObjectName(QStringLiteral("textViewContextMenu"));
}

// From the top: the title line across the pane, the find bar when shown, the ruler, then the editor
// down to the bottom edge label, between the left and right ones; the controls stand in the
// editor's top right corner, offset like every pane's.
void Text_Display::addStaticConstraints() {
  if (textView_ == nullptr) return;
  const int w = width(), h = height(), edge = edgeWidth;
  // A pane narrower than its two edges gives a width of 0 rather than a negative one; the editor's
  // height is held at 0 in the same way.
  const int inner = std::max(w - 2 * edge, 0);
  title_->setGeometry(0, 0, w, titleHeight);
  // A hidden bar takes no room, so the ruler and the editor move up. If edgeWidth were 10 and
  // titleHeight 20, a pane of 300 by 200 without the bar would have its ruler at y 20 and its
  // editor at y 20 + 24 = 44, 280 wide and 200 - 10 - 44 = 146 high.
  const int barHeight = findBar_->isVisible() ? findBar_->sizeHint().height() : 0;
  findBar_->setGeometry(edge, titleHeight, inner, barHeight);
  ruler_->setGeometry(edge, titleHeight + barHeight, inner, TextRuler::rulerHeight);
  const int editorTop = titleHeight + barHeight + TextRuler::rulerHeight;
  textView_->setGeometry(edge, editorTop, inner, std::max(h - edge - editorTop, 0));
  edgeLabels_[0]->setGeometry(0, h - edge, w, edge);
  edgeLabels_[1]->setGeometry(0, 0, edge, h);
  edgeLabels_[2]->setGeometry(w - edge, 0, edge, h);
  DrawContainer* controls = paneControls().view();
  if (controls == nullptr) return;
  const Rect drawn = controls->boundsOfDrawElements();
  const QRect editor = textView_->geometry();
  const Rect frame = PaneGeometry::controlViewWidgetFrame(Size{static_cast<double>(editor.width()), static_cast<double>(editor.height())},
                                                          paneControls().offsetSize(), Size{drawn.maxX(), drawn.maxY()});
  // The frame is computed within the editor, so the editor's corner is added to bring it into the
  // pane's coordinates.
  controls->setGeometry(QRectF(editor.x() + frame.x, editor.y() + frame.y, frame.width, frame.height).toRect());
  controls->raise();
}

void Text_Display::displayTitleOfContent() {
  Text_DisplayManager* manager = textDisplayManager();
  // Without a manager the title is cleared instead of keeping the last one.
  const QString title = manager != nullptr ? QString::fromStdString(manager->titleOfContent()) : QString();
  title_->setText(title);
  setWindowTitle(title);
}

void Text_Display::setBackgroundColor(const QColor& color) {
  if (textView_ != nullptr) {
    QPalette palette = textView_->palette();
    palette.setColor(QPalette::Base, color);
    textView_->setPalette(palette);
    // Only an exact match with the active colour gives the active label colour; any other
    // background counts as inactive.
    colourEdgeLabels(color == activeBackgroundColor() ? activeLabelColor() : inactiveLabelColor());
  }
  DisplayPane::setBackgroundColor(color);
}

void Text_Display::colourEdgeLabels(const QColor& labelColour) {
  // A copy, so that the title can be coloured along with the edges without joining edgeLabels_,
  // whose indices the layout relies on.
  std::vector<QLabel*> labels = edgeLabels_;
  labels.push_back(title_);
  for (QLabel* label : labels) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, labelColour);
    label->setPalette(palette);
  }
}

QString Text_Display::toolTipAt(QPointF widgetPosition) const {
  // An empty result means no tip, either because the setting is off or because the point is
  // outside the editor; event then hides a tip still on screen.
  if (!UserDefaults::standard().boolForKey("displayInfoMessages") || !QRectF(textView_->geometry()).contains(widgetPosition)) return {};
  return QString::fromUtf8(toolTipText.data(), static_cast<qsizetype>(toolTipText.size()));
}

void Text_Display::displayDataCollectionText() {
  Text_DisplayManager* manager = textDisplayManager();
  if (manager == nullptr) return;
  // The edits belong to the object represented so far, so they have to be written back before the
  // next line replaces it.
  manager->writeBackEditedText();
  manager->setRepresentedObject(RepresentedObject{.storedObject = manager->dataCollection()});
}

// ---- Link drops

std::optional<std::pair<ManagedObject*, std::string_view>> Text_Display::dropChoice(const DragInfo& info) const {
  // Hovering and dropping both decide here, so the object linked at the drop follows the same
  // rules as the hint shown before it.
  const std::optional<std::string_view> type = offeredType(info.mimeData);
  Text_DisplayManager* manager = textDisplayManager();
  // Linkage types are taken from panes of this process only, and never decoded.
  if (!type || manager == nullptr || info.sourcePane == nullptr) return std::nullopt;
  // A text view linkage stands for the data collection of this pane's own manager; nothing is read
  // from the source pane.
  if (*type == textViewLinkage) {
    DataCollection* collection = manager->dataCollection();
    if (collection == nullptr) return std::nullopt;
    return std::pair<ManagedObject*, std::string_view>{collection, collectionHoverText};
  }
  // The cast gives null for a missing manager as well as for one of another kind, and either
  // refuses the drop.
  auto* source = dynamic_cast<DisplayPane_DisplayManager*>(info.sourceManager.data());
  if (source == nullptr) return std::nullopt;
  Chromatogram* chromatogram = chromatogramOfSource(*source, *type);
  if (chromatogram == nullptr) return std::nullopt;
  return std::pair<ManagedObject*, std::string_view>{chromatogram, chromatogramHoverText};
}

std::uint32_t Text_Display::draggingEntered(const DragInfo& info) {
  const auto choice = dropChoice(info);
  if (!choice) {
    // A drag that cannot be used also removes a hint left from an earlier one.
    closePopover();
    return DragOperation::none;
  }
  displayPopoverInfoWith(QString::fromUtf8(choice->second.data(), static_cast<qsizetype>(choice->second.size())));
  return DragOperation::link;
}

bool Text_Display::performDragOperation(const DragInfo& info) {
  closePopover();
  // Decided afresh instead of remembered from draggingEntered, so the drop depends on what the
  // source represents at this moment.
  const auto choice = dropChoice(info);
  Text_DisplayManager* manager = textDisplayManager();
  if (!choice || manager == nullptr) return false;
  manager->writeBackEditedText();  // the editing ends before the text changes
  manager->setRepresentedObject(RepresentedObject{.storedObject = choice->first});
  // A text view linkage leaves the focus in this pane; a chromatogram link gives it back to the
  // pane the drag came from.
  if (offeredType(info.mimeData) == textViewLinkage || info.sourcePane == nullptr) setFocus(Qt::OtherFocusReason);
  else info.sourcePane->setFocus(Qt::OtherFocusReason);
  return true;
}

// ---- Restorable state

Value::Dictionary Text_Display::encodeRestorableState() const {
  const QTextCursor cursor = textView_->textCursor();
  Value::Array ranges;
  const auto add = [&ranges](int start, int end) {
    // Ranges are stored as start and length: a selection from 5 to 9 becomes [5, 4], and a bare
    // caret at 7 becomes [7, 0].
    ranges.emplace_back(Value::Array{Value(static_cast<std::int64_t>(start)), Value(static_cast<std::int64_t>(end - start))});
  };
  // The editor's own selection goes first, even when empty, because restoreState gives the first
  // range back to the editor.
  add(cursor.selectionStart(), cursor.selectionEnd());
  for (const auto& [start, end] : furtherSelections()) add(start, end);
  Value::Dictionary state;
  state.emplace(std::string(textViewSelectionsKey), Value(std::move(ranges)));
  return state;
}

void Text_Display::restoreState(const Value::Dictionary& state) {
  auto found = state.find(std::string(textViewSelectionsKey));
  // A state without the key leaves the present selection as it is.
  if (found == state.end()) return;
  const Value::Array* ranges = found->second.arrayValue();
  if (ranges == nullptr) {
    logWarning(displaysLogCategory, "The saved selection of a text pane is not a list; it is ignored.");
    return;
  }
  // The plain text has one character for each paragraph break, so its length is counted in the
  // same units as the cursor positions.
  const std::int64_t textLength = textView_->toPlainText().size();
  std::vector<QTextCursor> kept;
  for (const Value& range : *ranges) {
    const Value::Array* pair = range.arrayValue();
    if (pair == nullptr || pair->size() != 2) continue;
    const std::optional<std::int64_t> location = (*pair)[0].integerValue();
    const std::optional<std::int64_t> length = (*pair)[1].integerValue();
    // The length is compared with what remains after the location, because adding two huge saved
    // numbers could overflow. In a text of 10 characters, [6, 3] is kept since 3 is less than 10 -
    // 6. Passing the test also means both values fit the int casts below. A bad range is skipped
    // without losing the others.
    if (!location || !length || *location < 0 || *length < 0 || *location >= textLength || *length >= textLength - *location)
      continue;
    QTextCursor cursor(textView_->document());
    cursor.setPosition(static_cast<int>(*location));
    // Keeping the anchor at the location turns the second move into a selection.
    cursor.setPosition(static_cast<int>(*location + *length), QTextCursor::KeepAnchor);
    kept.push_back(cursor);
  }
  if (kept.empty()) return;
  // The editor has one selection of its own: the first range. The others are marked as selected
  // beside it (their cursors follow edits) until the user selects anew.
  QList<QTextEdit::ExtraSelection> further;
  const QPalette colours = textView_->palette();
  for (std::size_t index = 1; index < kept.size(); ++index) {
    QTextEdit::ExtraSelection selection;
    selection.cursor = kept[index];
    selection.format.setBackground(colours.color(QPalette::Highlight));
    selection.format.setForeground(colours.color(QPalette::HighlightedText));
    further.push_back(selection);
  }
  // Setting the cursor emits the signals whose handler would clear the further selections and tell
  // the manager of a change the user did not make.
  showing_ = true;
  textView_->setTextCursor(kept.front());
  textView_->setExtraSelections(further);
  showing_ = false;
}

std::vector<std::pair<int, int>> Text_Display::furtherSelections() const {
  std::vector<std::pair<int, int>> selections;
  for (const QTextEdit::ExtraSelection& selection : textView_->extraSelections())
    if (selection.cursor.hasSelection()) selections.emplace_back(selection.cursor.selectionStart(), selection.cursor.selectionEnd());
  return selections;
}

void Text_Display::clearFurtherSelections() {
  if (!textView_->extraSelections().isEmpty()) textView_->setExtraSelections({});
}

// ---- Responder and events

bool Text_Display::respondsToAction(std::string_view selector) const {
  // Has to name the same selector as performAction; both leave the rest to the base class.
  return selector == displayDataCollectionTextSelector || DisplayPane::respondsToAction(selector);
}

void Text_Display::performAction(std::string_view selector, QObject* sender) {
  if (selector == displayDataCollectionTextSelector) {
    displayDataCollectionText();
    return;
  }
  DisplayPane::performAction(selector, sender);
}

bool Text_Display::eventFilter(QObject* watched, QEvent* event) {
  if (watched == textView_ && event->type() == QEvent::FocusOut) {
    if (Text_DisplayManager* manager = textDisplayManager()) manager->textDidEndEditing();
    // Returning false lets the editor handle its loss of focus as usual.
    return false;
  }
  if (watched == findBar_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    // The bar's height depends on whether it is visible, so the ruler and the editor must be
    // placed again.
    addStaticConstraints();
    return false;
  }
  if (watched != textView_->viewport()) return false;
  // Drags without a linkage type of ours (text from other programs) are the editor's.
  const PaneDropHandlers linkDrops{
      .offersPaneType = [](const DragInfo& info) { return offeredType(info.mimeData).has_value(); },
      .draggingEntered = [this](const DragInfo& info) { return draggingEntered(info); },
      .performDragOperation = [this](const DragInfo& info) { return performDragOperation(info); },
      .concludeDragOperation = {},
  };
  return routePaneDragEvent(*event, *this, linkDrops);
}

bool Text_Display::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    DrawContainer* controls = paneControls().view();
    // Over the controls the event goes on to the base class, so the editor's tip does not cover
    // theirs.
    if (controls == nullptr || !controls->geometry().contains(help->pos())) {
      const QString tip = toolTipAt(help->pos());
      if (tip.isEmpty()) QToolTip::hideText();
      else QToolTip::showText(help->globalPos(), tip, this, textView_->geometry());
      return true;
    }
  }
  return DisplayPane::event(event);
}

}  // namespace tessivane
