// AssistantViewController - the assistant of a window's utility pane: it shows the help of the
// object it is given (a view box, a display pane, a table of the window) as one styled text in a
// read-only text view. A heading in bold per new region; each entry an indented paragraph of the
// action in bold blue, ": ", an optional icon lowered into the line, and what the action does.
// The text is made when the object is given and again when the appearance changes; it keeps the
// help of its last object until it is given another. No help, or an empty one, shows nothing.
// Main thread.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QTextBrowser>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/observe/Subscription.h"
#include "tessivane/ui/rules/AssistantInfoSource.h"

class QObject;
class QTextDocument;

namespace tessivane {

class AssistantViewController {
public:
  static constexpr std::string_view nibName = "ActivitiesView";
  static constexpr int labelFontPixelSize = 10;
  static constexpr double paragraphSpacing = 5.0;
  static constexpr double firstLineHeadIndent = 5.0;
  static constexpr double headIndent = 15.0;

  AssistantViewController();
  ~AssistantViewController();
  AssistantViewController(const AssistantViewController&) = delete;
  AssistantViewController& operator=(const AssistantViewController&) = delete;

  // The text view, made on the first call; the caller places it (the controller deletes it).
  QTextBrowser* view();
  bool isViewLoaded() const { return view_ != nullptr; }

  // The object shown; nullptr once it is gone.
  AssistantInfoSource* representedObject() const;
  // Shows the help of source (nothing for nullptr).
  void setRepresentedObject(AssistantInfoSource* source);
  // The formatted help: paragraphs as the text view shows them.
  const QTextDocument& infoText() const { return *infoText_; }

  // Writes entries into document as the assistant shows them (the document's content is replaced).
  static void formatAssistantInfo(const std::vector<AssistantEntry>& entries, QTextDocument& document);

private:
  void showRepresentedObject();

  std::unique_ptr<QTextDocument> infoText_;
  QPointer<QTextBrowser> view_;
  AssistantInfoSource* represented_ = nullptr;
  // Guards represented_ when it is a QObject.
  QPointer<QObject> representedGuard_;
  bool representedIsObject_ = false;
  Subscription appearanceObservation_;
};

}  // namespace tessivane
