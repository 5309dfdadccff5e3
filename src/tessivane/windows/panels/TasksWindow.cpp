// TasksWindow - the task panel's window and its three tab pages.
#include "tessivane/windows/panels/TasksWindow.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

#include "tessivane/ui/FindByTag.h"
#include "tessivane/windows/panels/rules/TaskPanelTabs.h"

namespace tessivane {
namespace {

// Rows of a label and a control, added in order.
class PageRows {
public:
  // Installing the grid through its constructor makes the page its owner, and widgets put into the
  // grid become children of the page. PageRows itself is a short-lived helper, so its destruction
  // leaves the finished page intact.
  explicit PageRows(QWidget& page) : layout_(new QGridLayout(&page)) {
    layout_->setContentsMargins(10, 10, 10, 10);
    layout_->setVerticalSpacing(6);
  }

  // Puts the control in the next free row and hands it back with its concrete type, so callers can
  // go on configuring it. A tag of 0 means the control gets none. The pages reuse the same small
  // numbers, so a tag identifies a control only within its own page.
  template <typename Control>
  Control* add(const char* label, int tag, Control* control) {
    if (tag != 0) setTag(*control, tag);
    if (label != nullptr) layout_->addWidget(new QLabel(QString::fromUtf8(label)), row_, 0);
    // With a label the control sits in column 1 and spans one column; without one it starts at
    // column 0 and spans both.
    layout_->addWidget(control, row_, label != nullptr ? 1 : 0, 1, label != nullptr ? 1 : 2);
    ++row_;
    return control;
  }
  QLineEdit* field(const char* label, int tag) { return add(label, tag, new QLineEdit); }
  // A field that shows a name set by code: it cannot be edited, and refusing the focus also keeps
  // it out of the tab order.
  QLineEdit* nameField(const char* label, int tag) {
    auto* field = add(label, tag, new QLineEdit);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    return field;
  }
  QPushButton* button(const char* title, int tag) { return add(nullptr, tag, new QPushButton(QString::fromUtf8(title))); }
  template <typename View>
  View* stretchingView(const char* label, int tag, View* view) {
    // The label gets a full-width row of its own above the view, so the view can use both columns.
    if (label != nullptr) layout_->addWidget(new QLabel(QString::fromUtf8(label)), row_++, 0, 1, 2);
    add(nullptr, tag, view);
    // add() has already moved row_ on, so the view's row is row_ - 1. On the precursor page ten
    // rows (0 to 9) come first, the label takes row 10 and the view row 11; row_ is then 12 and
    // row 11 gets the stretch.
    layout_->setRowStretch(row_ - 1, 1);
    return view;
  }

private:
  QGridLayout* layout_;
  int row_ = 0;
};

// Tags 1 to 8 belong to the parameter fields, while the name field and its button, placed above
// them, have 9 and 10. Tags therefore do not follow the row order, and moving a row must not
// renumber them.
QWidget* precursorSelectionPage(TasksWindow& built) {
  auto* page = new QWidget;
  PageRows rows(*page);
  rows.nameField("Chromatogram:", 9);
  rows.button("Use Active Chromatogram", 10);
  rows.field("m/z from:", 1);
  rows.field("m/z to:", 2);
  rows.field("Intensity threshold:", 3);
  rows.field("Relative threshold (%):", 4);
  rows.field("Dynamic exclusion time:", 5);
  rows.field("Preferred charge state:", 6);
  rows.field("Precursors per spectrum:", 7);
  rows.field("Time per fragment spectrum:", 8);
  // Tag 0 leaves this view untagged; it is reached through the pointer in built or by its object
  // name, as is the launch button below.
  built.excludedPrecursors = rows.stretchingView("Excluded precursor m/z values:", 0, new QPlainTextEdit);
  built.excludedPrecursors->setObjectName(QString::fromUtf8(TasksWindow::excludedPrecursorsName));
  built.launchPrecursorSelection = rows.button("Simulate Precursor Selection", 0);
  built.launchPrecursorSelection->setObjectName(QString::fromUtf8(TasksWindow::launchPrecursorSelectionName));
  return page;
}

QWidget* ionGroupComparisonPage(TasksWindow& built) {
  auto* page = new QWidget;
  PageRows rows(*page);
  rows.nameField("Reference group:", 1);
  rows.button("Use Active Group as Reference", 2);
  rows.nameField("Compare group:", 3);
  rows.button("Use Active Group for Comparison", 4);
  rows.field("m/z tolerance (\u00b1):", 5);
  rows.field("Time tolerance (\u00b1):", 6);
  rows.button("Compare", 7);
  built.ionGroupComparisonResult = rows.stretchingView("Reference ions without counterpart:", 0, new QTextEdit);
  built.ionGroupComparisonResult->setObjectName(QString::fromUtf8(TasksWindow::ionGroupComparisonResultName));
  built.ionGroupComparisonResult->setReadOnly(true);
  return page;
}

// Takes no TasksWindow because it stores no pointer there: its result view is reached by tag 6,
// unlike the result of the ion group page.
QWidget* databaseSearchPage() {
  auto* page = new QWidget;
  PageRows rows(*page);
  rows.nameField("Database Search:", 1);
  rows.button("Use Active Database Search", 2);
  rows.nameField("Decoy Search:", 3);
  rows.button("Use Active Search as Decoy", 4);
  rows.field("False positive rate:", 5);
  rows.stretchingView("Significance:", 6, new QTextEdit)->setReadOnly(true);
  rows.button("Determine Significance Level", 7);
  return page;
}

}  // namespace

// The window has no parent and the QPointers in the result do not own it, so the caller must see
// to its deletion. Deleting it deletes the whole tree, and the QPointers then read as null.
TasksWindow TasksWindow::build() {
  TasksWindow built;
  built.window = new QWidget(nullptr, Qt::Tool);
  built.window->setObjectName(QString::fromUtf8(nibName));
  built.window->setWindowTitle(QStringLiteral("Tasks"));
  auto* layout = new QVBoxLayout(built.window);
  layout->setContentsMargins(0, 0, 0, 0);
  // The window takes the size of each tab, whatever the other tabs would need.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  built.content = new QWidget;
  layout->addWidget(built.content);
  auto* contentLayout = new QVBoxLayout(built.content);
  contentLayout->setContentsMargins(6, 6, 6, 6);
  built.tabView = new QTabWidget;
  contentLayout->addWidget(built.tabView);
  // The order must match the values of TaskTab, because the loop below uses each value as an index
  // into both this array and titles. A further tab needs an entry in both.
  built.tabPages = {precursorSelectionPage(built), ionGroupComparisonPage(built), databaseSearchPage()};
  const char* titles[] = {"Precursors", "Ion Groups", "Significance"};  // short: the narrowest tab shows all three
  for (TaskTab tab : allTaskTabs()) {
    const auto index = static_cast<std::size_t>(tab);
    QWidget* page = built.tabPages[index];
    // The identifier is passed with its length, so it need not end in a null character.
    page->setObjectName(QString::fromUtf8(taskTabDescription(tab).identifier.data(),
                                          static_cast<qsizetype>(taskTabDescription(tab).identifier.size())));
    built.tabView->addTab(page, QString::fromUtf8(titles[index]));
  }
  return built;
}

}  // namespace tessivane
