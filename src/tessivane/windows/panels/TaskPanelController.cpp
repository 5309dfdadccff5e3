// TaskPanelController - the task panel's tabs, picks and launches.
#include "tessivane/windows/panels/TaskPanelController.h"

#include <fmt/core.h>

#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>

#include "foundations/ErrorDomains.h"
#include "foundations/ErrorSupport.h"
#include "foundations/ProcessDelegateProtocol.h"
#include "operations/ions/IonGroupComparisonDisplay.h"
#include "operations/ions/IonGroupComparisonTask.h"
#include "operations/peptides/DatabaseSearchSignificanceDisplay.h"
#include "operations/peptides/DatabaseSearchSignificanceTask.h"
#include "operations/precursors/PrecursorSelectionOperation.h"
#include "platform/core/Log.h"
#include "platform/ops/MainQueue.h"
#include "platform/ops/OperationQueue.h"
#include "platform/progress/ProgressManager.h"
#include "platform/settings/UserDefaults.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/Chromatogram.h"
#include "stored/ChromatogramMap.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/IonGroup.h"
#include "stored/SpectrumSingle.h"
#include "stored/SpectrumView.h"
#include "tessivane/displays/framework/DisplayPane_DisplayManager.h"
#include "tessivane/displays/framework/PaneKindRegistry.h"
#include "tessivane/ui/AttributedTextDocument.h"
#include "tessivane/ui/Binding.h"
#include "tessivane/ui/FindByTag.h"
#include "tessivane/ui/UserDefaultsController.h"
#include "tessivane/windows/LogCategory.h"
#include "tessivane/windows/panels/ErrorCodes.h"

namespace tessivane {

// Where the comparison and the significance write: the panel's result views, while they exist.
class TaskPanelController::ResultViews final : public IonGroupComparisonDisplay,
                                                public DatabaseSearchSignificanceDisplay {
public:
  ResultViews(QTextEdit* comparison, QTextEdit* significance) : comparison_(comparison), significance_(significance) {}

  // Plain text, whose tabs separate the columns (rich text would fold them into blanks).
  void showIonGroupComparisonResult(const AttributedText& text) override {
    if (comparison_ == nullptr) return;
    QString lines = QString::fromStdString(text.string());
    // The pairs must go first: "a\r\nb\rc" becomes "a\nb\nc", while replacing single returns first
    // would turn the pair into two line breaks and add an empty line.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    comparison_->setPlainText(lines);
  }
  void showSignificanceCalculationResult(const AttributedText& text) override {
    if (significance_ != nullptr) setDocumentText(*significance_->document(), text);
  }

private:

  // A QPointer turns null when Qt destroys its widget. The null tests above rely on this, since
  // these views are shared and may be held longer than the window exists.
  QPointer<QTextEdit> comparison_;
  QPointer<QTextEdit> significance_;
};

namespace {

QString qText(std::string_view text) {
  // The size is passed along because a string_view need not end in a null character.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Calls the watcher's actions when the watched window was resized or is closing.
class WindowWatcher final : public QObject {
public:
  WindowWatcher(std::function<void()> resized, std::function<void()> closing)
      : resized_(std::move(resized)), closing_(std::move(closing)) {}
  // Both actions run before the window handles the event itself. The base class returns false, so
  // the event is not swallowed and the window still resizes or closes.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) resized_();
    if (event->type() == QEvent::Close) closing_();
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> resized_;
  std::function<void()> closing_;
};

// The field's number as text, and its text back as a number of its kind; text that is no such
// number leaves the default as it is.
Binding::ValueTransformer numberText(TaskFieldNumber kind) {
  // Towards the field, a value with a number is formatted by taskFieldText(), other text is shown
  // as it stands, and anything else gives no value. Back from the field, the text must parse as
  // the given kind. A whole number is stored as an integer, so "12" becomes the integer 12 and not
  // the double 12.0.
  return Binding::ValueTransformer{
      .transformedValue = [](const Value& value) -> std::optional<Value> {
        if (std::optional<double> number = value.doubleValue()) return Value(taskFieldText(*number));
        if (const std::string* text = value.stringValue()) return Value(*text);
        return std::nullopt;
      },
      .reverseTransformedValue = [kind](const Value& value) -> std::optional<Value> {
        const std::string* text = value.stringValue();
        std::optional<double> number = text != nullptr ? numberInTaskField(*text, kind) : std::nullopt;
        if (!number) return std::nullopt;
        if (kind == TaskFieldNumber::whole) return Value(static_cast<std::int64_t>(*number));
        return Value(*number);
      },
  };
}

// An object the user has deleted, or marked for the deletion program, counts as gone.
bool isGone(const ManagedObject& object) {
  // The mark for deletion is asked of runs and searches only; an ion group counts as gone through
  // isDeleted() alone.
  if (object.isDeleted()) return true;
  if (const auto* run = dynamic_cast<const Chromatogram*>(&object)) return run->destinedForDeletion();
  if (const auto* search = dynamic_cast<const DatabaseSearchResult*>(&object)) return search->destinedForDeletion();
  return false;
}

// An object without a name gives an empty string, so its name field looks as if nothing was chosen
// although its ID is remembered.
std::string shownName(const ManagedObject& object) {
  if (const auto* run = dynamic_cast<const Chromatogram*>(&object)) return run->chromatogramName().value_or("");
  if (const auto* group = dynamic_cast<const IonGroup*>(&object)) return group->ionGroupName().value_or("");
  if (const auto* search = dynamic_cast<const DatabaseSearchResult*>(&object)) return search->name();
  return {};
}

// Shows the object's name from its start (none for no object).
void showName(QLineEdit* field, const ManagedObject* object) {
  if (field == nullptr) return;
  field->setText(object != nullptr ? QString::fromStdString(shownName(*object)) : QString());
  field->setCursorPosition(0);
}

// A null object is of no kind, because dynamic_cast of a null pointer gives null.
bool isOfKind(const ManagedObject* object, TaskObject kind) {
  switch (kind) {
    case TaskObject::chromatogram:
      return dynamic_cast<const Chromatogram*>(object) != nullptr;
    case TaskObject::ionGroup:
      return dynamic_cast<const IonGroup*>(object) != nullptr;
    case TaskObject::databaseSearch:
      return dynamic_cast<const DatabaseSearchResult*>(object) != nullptr;
  }
  return false;
}

// The run behind what a spectrum pane or a map pane shows.
ManagedObject* runOf(ManagedObject* shown) {
  // The steps build on each other: a SpectrumView is first replaced by its spectrum, which the
  // next line then follows to its chromatogram. A run passed in comes back as it is. Null or an
  // object of another class falls through to the last cast and gives nullptr.
  if (auto* view = dynamic_cast<SpectrumView*>(shown)) shown = view->spectrum();
  if (auto* spectrum = dynamic_cast<SpectrumSingle*>(shown)) return spectrum->chromatogram();
  if (auto* map = dynamic_cast<ChromatogramMap*>(shown)) return map->chromatogram();
  return dynamic_cast<Chromatogram*>(shown);
}

TaskTab tabOfObject(TaskObject object) {
  switch (object) {
    case TaskObject::chromatogram:
      return TaskTab::precursorSelection;
    case TaskObject::ionGroup:
      return TaskTab::ionGroupComparison;
    case TaskObject::databaseSearch:
      return TaskTab::databaseSearch;
  }
  return TaskTab::precursorSelection;
}

// The simulation's errors as one error to show; none without errors.
std::optional<Error> simulationError(const std::vector<Error>& errors) {
  // A single error is wrapped with the message for one failure; two or more are combined under
  // their own code and message. The caller takes an empty result as success and shows no alert.
  if (errors.empty()) return std::nullopt;
  if (errors.size() == 1)
    return customErrorWithDomainCodeErrorMessage(errors.front(), std::string(tessivaneErrorDomain),
                                                 PanelErrorCodes::code("precursorSelectionFailed"),
                                                 "An error occurred when simulating the precursor selection.");
  return customErrorFromErrorsCodeErrorMessage(errors, PanelErrorCodes::code("precursorSelectionFailedRepeatedly"),
                                               "Errors occurred when simulating the precursor selection.");
}

}  // namespace

// The window is built in the initializer list because the body looks up its controls by tag. The
// connections use the window, or a widget in it, as context object, so Qt drops them when the
// destructor deletes the window and no signal can reach a destroyed controller.
TaskPanelController::TaskPanelController(Environment environment)
    : environment_(std::move(environment)), window_(TasksWindow::build()) {
  // If tag 6 is not a QTextEdit the cast gives null, and ResultViews then ignores significance
  // results.
  resultViews_ = std::make_shared<ResultViews>(window_.ionGroupComparisonResult,
                                               qobject_cast<QTextEdit*>(control(TaskTab::databaseSearch, 6)));
  bindParameterFields();
  bindExcludedPrecursors();
  QWidget* runButton = control(TaskTab::precursorSelection, 10);
  // The button casts here and below are unchecked, so tag 10 of this tab and tags 2, 4 and 7 of
  // the other two must stay on buttons when the tabs are changed.
  QObject::connect(static_cast<QAbstractButton*>(runButton), &QAbstractButton::clicked, window_.window,
                   [this, runButton] { selectActiveChromatogram(runButton); });
  QObject::connect(window_.launchPrecursorSelection, &QAbstractButton::clicked, window_.window,
                   [this] { launchPrecursorSelectionTask(); });
  // Each of these two tabs picks two objects. The button is captured and passed on as the sender,
  // because its tag decides under which key the picked object is remembered.
  for (int tag : {2, 4}) {
    QWidget* groupButton = control(TaskTab::ionGroupComparison, tag);
    QObject::connect(static_cast<QAbstractButton*>(groupButton), &QAbstractButton::clicked, window_.window,
                     [this, groupButton] { selectActiveIonGroup(groupButton); });
    QWidget* searchButton = control(TaskTab::databaseSearch, tag);
    QObject::connect(static_cast<QAbstractButton*>(searchButton), &QAbstractButton::clicked, window_.window,
                     [this, searchButton] { selectActiveDatabaseSearch(searchButton); });
  }
  QObject::connect(static_cast<QAbstractButton*>(control(TaskTab::ionGroupComparison, 7)), &QAbstractButton::clicked,
                   window_.window, [this] { launchIonGroupComparisonTask(); });
  QObject::connect(static_cast<QAbstractButton*>(control(TaskTab::databaseSearch, 7)), &QAbstractButton::clicked,
                   window_.window, [this] { launchDatabaseSearchSignificanceTask(); });
  // A tab chosen by the user sizes the window as a tab chosen by an action.
  QObject::connect(window_.tabView, &QTabWidget::currentChanged, window_.window, [this](int index) {
    // setCurrentIndex() in activateTab() emits this signal too; switchingTabs_ keeps it from
    // starting a second, nested activation. The index is -1 when the tab view has no current page.
    if (!switchingTabs_ && index >= 0 && index < static_cast<int>(allTaskTabs().size()))
      activateTab(allTaskTabs()[static_cast<std::size_t>(index)]);
  });
  windowWatcher_ = std::make_unique<WindowWatcher>([this] { resetToolTipRects(); }, [this] { windowWillClose(); });
  window_.window->installEventFilter(windowWatcher_.get());
  // Only the size is taken from this frame; its position comes from the zero rectangle and is left
  // unused.
  const Rect frame = frameForTaskTab(Rect{0.0, 0.0, 0.0, 0.0}, TaskTab::precursorSelection);
  window_.window->resize(static_cast<int>(frame.width), static_cast<int>(frame.height));
  // Qt holds back the resize event of a hidden window until it is shown, so the first tool tips
  // are not left to the watcher.
  resetToolTipRects();
}

TaskPanelController::~TaskPanelController() {
  // The filter comes off first, so that no event sent during the teardown calls back into this
  // controller. The bindings go next, while the fields they were made on still exist. If the
  // window is already gone, its pointer is null and the delete does nothing.
  if (window_.window != nullptr) window_.window->removeEventFilter(windowWatcher_.get());
  bindings_.clear();
  delete window_.window.data();
}

QTextEdit* TaskPanelController::ionGroupComparisonResult() const { return window_.ionGroupComparisonResult; }

TaskTab TaskPanelController::selectedTab() const {
  const int index = window_.tabView->currentIndex();
  if (index < 0 || index >= static_cast<int>(allTaskTabs().size())) return TaskTab::precursorSelection;
  // The order of allTaskTabs(), the values of TaskTab and the order of the pages must agree: the
  // index is looked up in the list here, while activateTab() and control() use the enum value
  // itself as an index.
  return allTaskTabs()[static_cast<std::size_t>(index)];
}

QWidget* TaskPanelController::control(TaskTab tab, int tag) const {
  return findByTag(window_.tabPages[static_cast<std::size_t>(tab)], tag);
}

void TaskPanelController::showWindow() {
  window_.window->show();
  window_.window->raise();
  window_.window->activateWindow();
}

// ---- Parameters

void TaskPanelController::bindParameterFields() {
  // Makes one binding for each control that holds a number, between its text and the user default
  // named in the tab's description. Without a defaults controller the fields stay unbound and can
  // still be edited, but their text goes nowhere.
  if (environment_.defaultsController == nullptr) return;
  for (TaskTab tab : allTaskTabs())
    for (const TaskControl& field : taskTabDescription(tab).controls) {
      if (field.number == TaskFieldNumber::none) continue;
      QWidget* edit = control(tab, field.tag);
      if (edit == nullptr) continue;
      bindings_.push_back(std::make_unique<Binding>(
          *edit, environment_.defaultsController->bindingKey(std::string(field.defaultsKey)), numberText(field.number)));
    }
}

void TaskPanelController::bindExcludedPrecursors() {
  if (environment_.defaultsController == nullptr || window_.excludedPrecursors == nullptr) return;
  Binding::Key key = environment_.defaultsController->bindingKey(std::string(excludedPrecursorsKey));
  // The list shows the default's text; what the user types is the default at once.
  auto show = [this, get = key.get] {
    QPlainTextEdit* list = window_.excludedPrecursors;
    std::optional<Value> value = get ? get() : std::nullopt;
    const std::string* text = value ? value->stringValue() : nullptr;
    const QString shown = text != nullptr ? QString::fromStdString(*text) : QString();
    // Typing comes back here: textChanged sets the default, whose observer calls show(). The texts
    // are equal by then, and returning early spares the list a setPlainText(), which would reset
    // the cursor and the undo history.
    if (list == nullptr || list->toPlainText() == shown) return;
    // setPlainText() emits textChanged; the flag stops that handler from writing the text just
    // read back into the default.
    showingExcludedPrecursors_ = true;
    list->setPlainText(shown);
    showingExcludedPrecursors_ = false;
  };
  show();
  if (key.object != nullptr) excludedPrecursorsObservation_ = key.object->observe(key.name, [show](const Change&) { show(); });
  QObject::connect(window_.excludedPrecursors, &QPlainTextEdit::textChanged, window_.excludedPrecursors,
                   [this, set = key.set] {
                     if (set && !showingExcludedPrecursors_)
                       set(Value(window_.excludedPrecursors->toPlainText().toStdString()));
                   });
}

void TaskPanelController::commitEditing() {
  // focusWidget() names the field last focused in this window even when another window is active.
  // clearFocus() then sends no focus-out event, so editingFinished is emitted by hand to get the
  // text committed. The list of excluded precursors needs no such step, as it writes its default
  // on every change.
  QWidget* focused = window_.window->focusWidget();
  if (auto* line = qobject_cast<QLineEdit*>(focused)) emit line->editingFinished();
  if (focused != nullptr) focused->clearFocus();
}

void TaskPanelController::windowWillClose() { commitEditing(); }

// ---- Tabs

void TaskPanelController::activateTab(TaskTab tab) {
  // Computes the new frame from the present geometry, shows the page, then resizes. The page must
  // change before setGeometry(), because the resize event sets the tool tips of whichever tab
  // selectedTab() gives at that moment.
  QWidget* window = window_.window;
  const QRect geometry = window->geometry();
  const Rect frame = frameForTaskTab(Rect{static_cast<double>(geometry.x()), static_cast<double>(geometry.y()),
                                          static_cast<double>(geometry.width()), static_cast<double>(geometry.height())},
                                     tab);
  switchingTabs_ = true;
  window_.tabView->setCurrentIndex(static_cast<int>(tab));
  switchingTabs_ = false;
  window->setGeometry(static_cast<int>(frame.x), static_cast<int>(frame.y), static_cast<int>(frame.width),
                      static_cast<int>(frame.height));
  refillNameFields(tab);
  // A window of the tab's size already was not resized, so its tool tips are set here.
  resetToolTipRects();
}

void TaskPanelController::refillNameFields(TaskTab tab) {
  for (const PickTarget& field : nameFieldsOfTab(tab)) {
    // A key never picked leaves its field alone. For a key whose object is gone since,
    // rememberedObject() gives nullptr and showName() clears the field, so a deleted run no longer
    // shows its old name once its tab is activated again.
    if (!taskParameter_.contains(field.key)) continue;
    ManagedObject* object = rememberedObject(field.key);
    showName(qobject_cast<QLineEdit*>(control(tab, field.nameFieldTag)), object);
  }
}

void TaskPanelController::resetToolTipRects() {
  const TaskTab tab = selectedTab();
  // The default is read on each call and not observed here, so a change of it shows at the next
  // resize, tab change or direct call. Setting an empty string removes a tool tip.
  const bool shown = environment_.defaults != nullptr && environment_.defaults->boolForKey(displayInfoMessagesKey);
  for (const TaskControl& control : taskTabDescription(tab).controls)
    if (QWidget* widget = this->control(tab, control.tag))
      widget->setToolTip(shown ? qText(control.toolTip) : QString());
  if (tab == TaskTab::precursorSelection && window_.excludedPrecursors != nullptr)
    window_.excludedPrecursors->setToolTip(shown ? qText(excludedPrecursorsToolTip) : QString());
}

// ---- Taking objects

ManagedObject* TaskPanelController::rememberedObject(std::string_view key) const {
  // The object is fetched anew by its ID on each call, so no pointer to a stored object is kept
  // between actions. A gone object gives nullptr, but its ID stays in the map until another pick
  // replaces it.
  const auto found = taskParameter_.find(key);
  if (found == taskParameter_.end() || environment_.context == nullptr) return nullptr;
  Expected<ManagedObject*> object = environment_.context->existingObjectWithID(found->second);
  if (!object || *object == nullptr || isGone(**object)) return nullptr;
  return *object;
}

ManagedObject* TaskPanelController::objectOfActivePane(TaskObject object) const {
  DisplayPane_DisplayManager* pane = environment_.activePane ? environment_.activePane() : nullptr;
  if (pane == nullptr || environment_.kinds == nullptr) return nullptr;
  // pickRoute() decides from the class of the pane's manager whether the shown object itself is
  // wanted or the run behind it. No route means that this pane cannot supply such an object.
  const std::optional<PickRoute> route =
      pickRoute(object, [&](std::string_view managerClass) { return environment_.kinds->isKindOf(*pane, managerClass); });
  if (!route) return nullptr;
  ManagedObject* shown = pane->representedObject().storedObject.get();
  ManagedObject* picked = *route == PickRoute::shownObject ? shown : runOf(shown);
  // The route rests on the pane alone, so the object is still checked: the pane may be empty, show
  // another kind of object, or show one already marked for deletion.
  if (picked == nullptr || !isOfKind(picked, object) || isGone(*picked)) return nullptr;
  return picked;
}

// Remembers the active pane's object under the key that belongs to the pressed button and shows
// its name. A failed pick raises a warning and keeps the earlier choice.
void TaskPanelController::selectActive(TaskObject object, QWidget* sender) {
  ManagedObject* picked = objectOfActivePane(object);
  if (picked == nullptr) {
    const TaskAlertText text = noActiveObjectAlert(object);
    alert(ReportStyle::warning, text.message, text.information);
    return;
  }
  // Without a sender the tag is 0, and pickTarget() must answer for that as well. A tag it does
  // not know ends the pick without an alert.
  const std::optional<PickTarget> target = pickTarget(object, sender != nullptr ? tagOf(*sender) : 0);
  if (!target) return;
  taskParameter_.insert_or_assign(std::string(target->key), picked->objectID());
  // The name field beside the button; without a button, the one of the object's tab.
  QWidget* buttons = sender != nullptr ? sender->parentWidget() : nullptr;
  if (buttons == nullptr) buttons = window_.tabPages[static_cast<std::size_t>(tabOfObject(object))];
  // The search starts at the button's parent, so a pick button and its name field must stay under
  // the same parent widget. With no such field, the object is remembered all the same and only its
  // name is not shown.
  showName(qobject_cast<QLineEdit*>(findByTag(buttons, target->nameFieldTag)), picked);
}

void TaskPanelController::selectActiveChromatogram(QWidget* sender) { selectActive(TaskObject::chromatogram, sender); }

void TaskPanelController::selectActiveIonGroup(QWidget* sender) { selectActive(TaskObject::ionGroup, sender); }

void TaskPanelController::selectActiveDatabaseSearch(QWidget* sender) {
  selectActive(TaskObject::databaseSearch, sender);
}

// ---- Launching

void TaskPanelController::alert(ReportStyle style, std::string_view message, std::string_view information) {
  // Without a presenter the message is dropped, but callers still refuse the launch.
  if (!environment_.presentAlert) return;
  environment_.presentAlert(
      AlertRequest{.style = style, .messageText = std::string(message), .informativeText = std::string(information)},
      window_.window);
}

// The edit is committed first, so the defaults hold what the fields show when the task starts.
// Missing objects are reported before bad fields, and the first problem ends the check, so that
// one attempt shows a single alert.
bool TaskPanelController::readyToLaunch(TaskTab tab) {
  commitEditing();
  const TaskAlertText notLaunched = notLaunchedAlert(tab);
  for (std::string_view key : requiredKeysOfTab(tab))
    if (rememberedObject(key) == nullptr) {
      alert(ReportStyle::critical, notLaunched.message, notLaunched.information);
      return false;
    }
  // The texts of the fields are checked and not the defaults, since a bad entry leaves its default
  // unchanged. With a default of 10 and "abc" typed, the default is still 10, and a check of it
  // would let the task run with a value the user does not see. A missing field reads as empty
  // text.
  const std::optional<std::string> problem = parameterFieldProblem(tab, [this, tab](int tag) {
    auto* field = qobject_cast<QLineEdit*>(control(tab, tag));
    return field != nullptr ? field->text().toStdString() : std::string();
  });
  if (problem) {
    alert(ReportStyle::critical, notLaunched.message, *problem);
    return false;
  }
  return true;
}

void TaskPanelController::launchPrecursorSelectionTask() {
  if (!readyToLaunch(TaskTab::precursorSelection)) return;
  const TaskAlertText notLaunched = notLaunchedAlert(TaskTab::precursorSelection);
  // One simulation runs at a time. A finished one stays in simulation_ until the next is accepted
  // by the queue.
  if (simulation_ != nullptr && !simulation_->isFinished()) {
    alert(ReportStyle::critical, notLaunched.message, simulationStillRunningInformation);
    return;
  }
  ProcessDelegateProtocol* delegate = environment_.delegate;
  if (delegate == nullptr) return;
  MainQueue* mainQueue = environment_.mainQueue;
  auto operation = std::make_shared<PrecursorSelectionOperation>(delegate->services());
  // at() throws for a key never picked, so requiredKeysOfTab() must go on naming this key for the
  // precursor selection tab.
  operation->setChromatogramID(taskParameter_.at(std::string(activeChromatogramKey)));
  if (environment_.makeProgressWindow) {
    std::shared_ptr<ProgressManager> progress = environment_.makeProgressWindow();
    if (progress != nullptr) progress->setMessageText(PrecursorSelectionOperation::progressMessage);
    operation->setProgressManager(std::move(progress));
  }
  // The operation holds its completion block; a shared pointer captured in it would make a cycle
  // that keeps the operation in memory.
  std::weak_ptr<Operation> weakOperation = operation;
  std::weak_ptr<const bool> alive = alive_;
  // The block only collects the errors and posts the rest to the main queue. The queue and the
  // delegate are captured as plain pointers, so the block never reads them through this, which may
  // be gone by then; both must outlive the operation.
  operation->setCompletionBlock([this, weakOperation, alive, delegate, mainQueue] {
    std::shared_ptr<Operation> finished = weakOperation.lock();
    std::vector<Error> errors = finished != nullptr ? finished->errors() : std::vector<Error>{};
    mainQueue->post([this, alive, delegate, errors = std::move(errors)] {
      // alive_ dies with the controller. It is tested on the main thread, where the controller is
      // also destroyed, so the controller cannot vanish between the test and the alert.
      if (!alive.expired()) {
        if (std::optional<Error> error = simulationError(errors)) {
          const std::string& text = error->message();
          // The first carriage return splits the alert: "Failed.\rNo spectra" gives the message
          // "Failed." and the information "No spectra". Without one, substr() up to npos takes the
          // whole text and the information stays empty.
          const std::size_t lineEnd = text.find('\r');
          alert(ReportStyle::critical, text.substr(0, lineEnd),
                lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1));
        }
      }
      // This stands outside the alive test because the termination disabled at the launch must be
      // enabled again even when the controller is gone.
      delegate->enableSuddenAndAutomaticTermination(simulationRunningReason, simulationFinishedReason);
    });
  });
  // Termination is disabled before the operation is queued, as the operation may start at once and
  // the application must not be ended under it.
  delegate->disableSuddenAndAutomaticTermination(simulationRunningReason);
  if (Expected<void> added = delegate->defaultOperationQueue().addOperation(operation); !added) {
    // A refused operation is not kept, so its disabling is taken back here. The user sees no alert
    // in this case, only the log tells of it.
    delegate->enableSuddenAndAutomaticTermination(simulationRunningReason, simulationFinishedReason);
    logError(windowsLogCategory, "The precursor selection could not be started: " + added.error().description());
    return;
  }
  simulation_ = std::move(operation);
}

// The task is a local object, so compareIonGroups() has to be done with it on return; the result
// goes to the panel through resultViews_. Both groups are fetched again by key, after
// readyToLaunch() has checked the keys its tab requires.
void TaskPanelController::launchIonGroupComparisonTask() {
  if (!readyToLaunch(TaskTab::ionGroupComparison)) return;
  IonGroupComparisonTask task;
  task.setDisplayController(resultViews_);
  task.setReferenceIonGroup(dynamic_cast<IonGroup*>(rememberedObject(referenceIonGroupKey)));
  task.setCompareIonGroup(dynamic_cast<IonGroup*>(rememberedObject(compareIonGroupKey)));
  task.compareIonGroups();
}

// Works like the ion group comparison. The two searches are not interchangeable: the score
// threshold is sought for the real one, and the decoy search serves as its measure.
void TaskPanelController::launchDatabaseSearchSignificanceTask() {
  if (!readyToLaunch(TaskTab::databaseSearch)) return;
  DatabaseSearchSignificanceTask task;
  task.setDisplayController(resultViews_);
  task.setRealDatabaseSearchResult(dynamic_cast<DatabaseSearchResult*>(rememberedObject(realDatabaseSearchKey)));
  task.setDecoyDatabaseSearchResult(dynamic_cast<DatabaseSearchResult*>(rememberedObject(decoyDatabaseSearchKey)));
  task.calculateSignificance();
}

}  // namespace tessivane
