// AssistantViewController - the help of the shown view, as styled text.
#include "tessivane/windows/library/AssistantViewController.h"

#include <QtGui/QFont>
#include <QtGui/QTextBlockFormat>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTextBrowser>

#include "tessivane/ui/Appearance.h"
#include "tessivane/ui/ModifierMap.h"
#include "tessivane/ui/NamedColors.h"
#include "tessivane/windows/library/AdjustableTextAttachmentCell.h"
#include "tessivane/windows/library/AssistantIcons.h"
#include "tessivane/windows/library/rules/ViewBoxHelp.h"

namespace tessivane {
namespace {

struct AssistantLook {
  QTextCharFormat region;
  QTextCharFormat action;
  QTextCharFormat info;
  QTextBlockFormat heading;
  QTextBlockFormat body;
};

// Colours and the application font are looked up anew on each call, so formatting the help again
// after an appearance change picks up the new ones.
AssistantLook assistantLook() {
  QFont label = QApplication::font();
  label.setPixelSize(AssistantViewController::labelFontPixelSize);
  QFont bold = label;
  bold.setBold(true);
  AssistantLook look;
  look.region.setFont(bold);
  look.region.setForeground(NamedColors::color(NamedColor::textColor));
  look.action.setFont(bold);
  look.action.setForeground(NamedColors::color(NamedColor::systemBlue));
  look.info.setFont(label);
  look.info.setForeground(NamedColors::color(NamedColor::textColor));
  look.heading.setBottomMargin(AssistantViewController::paragraphSpacing);
  look.body.setBottomMargin(AssistantViewController::paragraphSpacing);
  // The first line starts at 5 points, the lines it wraps into at 15.
  look.body.setLeftMargin(AssistantViewController::headIndent);
  // The text indent is relative to the left margin: 5 - 15 = -10 pulls the first line back from 15
  // to 5.
  look.body.setTextIndent(AssistantViewController::firstLineHeadIndent - AssistantViewController::headIndent);
  return look;
}

// Appends text to a document paragraph by paragraph: "\r" and "\n" end a paragraph, and a
// paragraph takes the block format of the text that begins it.
class AssistantTextWriter {
public:
  explicit AssistantTextWriter(QTextDocument& document) : cursor_(&document) {}

  // The loop runs one step past the last character so that text without a final line end is
  // written too. "a\rb" writes "a", starts a new block and writes "b", whose paragraph stays open
  // for the next append. "\r\n" counts as two ends and so leaves an empty paragraph.
  void append(const QString& text, const QTextCharFormat& character, const QTextBlockFormat& paragraph) {
    qsizetype start = 0;
    for (qsizetype index = 0; index <= text.size(); ++index) {
      const bool ends = index < text.size() && (text[index] == u'\r' || text[index] == u'\n');
      if (index < text.size() && !ends) continue;
      if (index > start) {
        beginParagraph(paragraph);
        cursor_.insertText(text.mid(start, index - start), character);
      }
      if (ends) {
        // Needed for an empty paragraph, where no text has set the block format yet; after text it
        // does nothing.
        beginParagraph(paragraph);
        cursor_.insertBlock();
        paragraphBegun_ = false;
      }
      start = index + 1;
    }
  }

  // Qt hands an object replacement character to the handler registered for the object type in its
  // format, so the document needs registerWith before this can be drawn.
  void appendObject(const QTextCharFormat& object, const QTextBlockFormat& paragraph) {
    beginParagraph(paragraph);
    cursor_.insertText(QString(QChar::ObjectReplacementCharacter), object);
  }

private:
  // Only the first piece of a paragraph sets the block format. The flag lasts between calls, which
  // lets action, icon and info text be appended separately and still share one line.
  void beginParagraph(const QTextBlockFormat& paragraph) {
    if (paragraphBegun_) return;
    cursor_.setBlockFormat(paragraph);
    paragraphBegun_ = true;
  }

  QTextCursor cursor_;
  bool paragraphBegun_ = false;
};

// The icon at its scaled size, lowered by a sixth of its height, then two blanks and a line feed.
void appendIcon(AssistantTextWriter& writer, const InlineIcon& icon, const AssistantLook& look) {
  const QImage image = AssistantIcons::image(icon.imageName);
  if (!image.isNull()) {
    const QSizeF points = AssistantIcons::sizeInPoints(icon.imageName);
    const InlineIconSize size = scaledInlineIconSize(points.width(), points.height(), icon.scale);
    const QPointF offset(0.0, inlineIconBaselineOffset(size.height));
    writer.appendObject(AdjustableTextAttachmentCell::attachmentFormat(image, QSizeF(size.width, size.height), offset),
                        look.body);
  }
  writer.append(QStringLiteral("  \n"), look.info, look.body);
}

}  // namespace

AssistantViewController::AssistantViewController() : infoText_(std::make_unique<QTextDocument>()) {
  AdjustableTextAttachmentCell::registerWith(*infoText_);
  // The callback holds a bare this, which is why the destructor cancels the observation.
  appearanceObservation_ = Appearance::shared().observe(std::string(Appearance::effectiveAppearanceKey),
                                                        [this](const Change&) { showRepresentedObject(); });
}

AssistantViewController::~AssistantViewController() {
  appearanceObservation_.cancel();
  // The view goes before infoText_, which it shows but does not own. If a parent widget has
  // already deleted the view, the QPointer is null and the delete does nothing.
  delete view_.data();
}

QTextBrowser* AssistantViewController::view() {
  // view_ turns null when the widget is destroyed from outside, and the next call then makes a new
  // view on the same document.
  if (view_ != nullptr) return view_;
  view_ = new QTextBrowser();
  view_->setObjectName(QString::fromLatin1(nibName.data(), static_cast<qsizetype>(nibName.size())));
  view_->setReadOnly(true);
  view_->setOpenLinks(false);
  view_->setDocument(infoText_.get());
  return view_;
}

AssistantInfoSource* AssistantViewController::representedObject() const {
  // An empty guard alone is ambiguous: the source may be a QObject that is gone or never have been
  // one. representedIsObject_ tells them apart, so a dangling represented_ is not returned for a
  // destroyed QObject.
  if (representedIsObject_ && representedGuard_ == nullptr) return nullptr;
  return represented_;
}

void AssistantViewController::setRepresentedObject(AssistantInfoSource* source) {
  represented_ = source;
  // The cast finds the QObject side of a source that has one. Any other source cannot be watched,
  // so it must outlive its use here or be replaced with another call.
  representedGuard_ = dynamic_cast<QObject*>(source);
  representedIsObject_ = representedGuard_ != nullptr;
  view();
  showRepresentedObject();
}

// Runs for a new object and for each appearance change, asking the source for its entries again. A
// source that is gone gives an empty list, which clears the text.
void AssistantViewController::showRepresentedObject() {
  const AssistantInfoSource* source = representedObject();
  formatAssistantInfo(source != nullptr ? source->assistantInfo() : std::vector<AssistantEntry>{}, *infoText_);
  // The view's cursor went to the end with the new text; the help is read from its top.
  if (view_ != nullptr) view_->moveCursor(QTextCursor::Start);
}

void AssistantViewController::formatAssistantInfo(const std::vector<AssistantEntry>& entries, QTextDocument& document) {
  document.clear();
  // Callers may pass a document of their own, which has no handler for the icons yet; for
  // infoText_ this finds the one from the constructor.
  AdjustableTextAttachmentCell::registerWith(document);
  const AssistantLook look = assistantLook();
  AssistantTextWriter writer(document);
  std::string lastRegion;
  for (const AssistantEntry& entry : entries) {
    // Only the last heading is remembered: regions A, A, B, A give the headings A, B, A. An entry
    // without a region stays under the heading before it.
    if (!entry.region.empty() && entry.region != lastRegion) {
      writer.append(QString::fromStdString(entry.region) + QChar(u'\r'), look.region, look.heading);
      lastRegion = entry.region;
    }
    // Glyphs of keys name the keys as they are mapped here.
    if (!entry.action.empty())
      writer.append(ModifierMap::withKeyNames(QString::fromStdString(entry.action)) + QStringLiteral(": "), look.action, look.body);
    if (entry.formattedInfoText) appendIcon(writer, *entry.formattedInfoText, look);
    if (!entry.infoText.empty())
      writer.append(QString::fromStdString(entry.infoText) + QChar(u'\r'), look.info, look.body);
  }
}

}  // namespace tessivane
