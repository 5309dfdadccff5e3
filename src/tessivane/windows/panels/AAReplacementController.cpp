/*
 * Builds a dialog with four code choosers and turns its outcome into a rewrite of the peptides.
 * codes_ is the one store of the choice: a chooser writes to it when the user picks, and the
 * setters write to it and then bring the matching chooser in line. The buttons only end the dialog
 * with a return code; the rewrite happens when replaceAminoAcidsBlock is given that code. The
 * signal handlers hold a plain this and hang on connections_, so that object has to go first when
 * the controller is destroyed.
 */
#include "tessivane/windows/panels/AAReplacementController.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <utility>

#include "numerics/chemistry/ResidueLibrarySnapshot.h"
#include "tessivane/ui/SheetQueue.h"

namespace tessivane {
namespace {

// Skips null residues and those whose code is missing or empty, since an empty entry would look
// like the choosers' blank one. It appends without sorting, so several lists can be gathered
// before one call of sortedUnique.
template <typename List>
void appendCodes(std::vector<std::string>& codes, const List& residues) {
  for (const auto& residue : residues)
    if (residue != nullptr)
      if (std::optional<std::string> code = residue->code(); code && !code->empty()) codes.push_back(*code);
}

std::vector<std::string> sortedUnique(std::vector<std::string> codes) {
  std::ranges::sort(codes);
  // std::unique drops only neighbouring duplicates, hence the sort before it: K, A, K becomes A,
  // K, K and then A, K.
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

// The blank entry has to stay at index 0, because showCode falls back to that index. The sheet is
// the parent and deletes the box.
QComboBox* codeChooser(QWidget& sheet, const char* name, const std::vector<std::string>& codes) {
  auto* box = new QComboBox(&sheet);
  box->setObjectName(name);
  box->addItem(QString());  // no code
  for (const std::string& code : codes) box->addItem(QString::fromStdString(code));
  return box;
}

}  // namespace

// A null library is replaced by a default snapshot, so the code lists can use library_ without a
// check. Both library_ and window_ must be set before buildControls runs, which reads them.
AAReplacementController::AAReplacementController(ManagedObject* proteinContainer,
                                                 std::shared_ptr<const ResidueLibrarySnapshot> library)
    : proteinContainer_(proteinContainer),
      library_(library != nullptr ? std::move(library) : std::make_shared<const ResidueLibrarySnapshot>()),
      connections_(std::make_unique<QObject>()),
      window_(new QDialog) {
  window_->setObjectName(QString::fromLatin1(nibName.data(), qsizetype(nibName.size())));
  window_->setWindowTitle("Replace Amino Acids");
  buildControls();
}

AAReplacementController::~AAReplacementController() {
  // Cuts the chooser and button handlers off first, so that nothing done to the dialog below can
  // call back into this object.
  connections_.reset();
  if (window_ == nullptr) return;
  // A visible sheet is ended as if cancelled and left to the sheet queue to delete; one that is
  // not visible is deleted here.
  if (window_->isVisible())
    window_->done(abortReturnCode);
  else
    delete window_.data();
}

QDialog* AAReplacementController::window() const { return window_.data(); }

std::vector<std::string> AAReplacementController::residueCodes() const {
  std::vector<std::string> codes;
  appendCodes(codes, library_->residues());
  appendCodes(codes, library_->modifiedResidues());
  return sortedUnique(std::move(codes));
}

std::vector<std::string> AAReplacementController::nTerminalCodes() const {
  std::vector<std::string> codes;
  appendCodes(codes, library_->nTerminalResidues());
  return sortedUnique(std::move(codes));
}

std::vector<std::string> AAReplacementController::cTerminalCodes() const {
  std::vector<std::string> codes;
  appendCodes(codes, library_->cTerminalResidues());
  return sortedUnique(std::move(codes));
}

void AAReplacementController::buildControls() {
  QDialog& sheet = *window_;
  auto* layout = new QVBoxLayout(&sheet);
  layout->addWidget(new QLabel("Rewrite the sequences of all peptides:", &sheet));
  auto* form = new QFormLayout;
  const std::vector<std::string> residues = residueCodes();
  // The order must match labels below, as the two are joined by index. Each chooser is tied to its
  // field of codes_ by a member pointer, which lets one handler and one setter serve all four.
  choosers_ = {
      {codeChooser(sheet, "targetedResidueController", residues), &AminoAcidReplacementCodes::targetedResidueCode},
      {codeChooser(sheet, "replacementResidueController", residues), &AminoAcidReplacementCodes::replacementCode},
      {codeChooser(sheet, "nTerminalResiduesController", nTerminalCodes()),
       &AminoAcidReplacementCodes::nTerminalCodeInsertion},
      {codeChooser(sheet, "cTerminalResiduesController", cTerminalCodes()),
       &AminoAcidReplacementCodes::cTerminalCodeInsertion}};
  const char* labels[] = {"Replace residue:", "by residue:", "Add at the N-terminus:", "Add at the C-terminus:"};
  for (std::size_t i = 0; i < choosers_.size(); ++i) {
    form->addRow(labels[i], choosers_[i].box);
    // Connected after codeChooser has filled the box, so adding the entries does not write to
    // codes_.
    QObject::connect(choosers_[i].box, &QComboBox::currentTextChanged, connections_.get(),
                     [this, code = choosers_[i].code](const QString& text) {
                       // Only a change made by the user is stored; while showCode moves the box,
                       // codes_ already holds the right value.
                       if (!showingCodes_) codes_.*code = text.toStdString();
                     });
  }
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton("Cancel", &sheet);
  auto* replace = new QPushButton("Replace", &sheet);
  cancel->setObjectName("abortReplacement");
  replace->setObjectName("executeReplacement");
  replace->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(cancel);
  buttons->addWidget(replace);
  layout->addLayout(buttons);
  QObject::connect(replace, &QPushButton::clicked, connections_.get(), [this] { executeReplacement(); });
  QObject::connect(cancel, &QPushButton::clicked, connections_.get(), [this] { abortReplacement(); });
}

// For a code that is not offered, findText answers -1 and max turns that into 0, the blank entry.
// The text then changes to empty, and without the flag the handler would overwrite the kept code
// with it.
void AAReplacementController::showCode(const Chooser& chooser) {
  showingCodes_ = true;
  // A code the chooser does not offer shows as no choice; the code itself is kept.
  chooser.box->setCurrentIndex(std::max(0, chooser.box->findText(QString::fromStdString(codes_.*chooser.code))));
  showingCodes_ = false;
}

void AAReplacementController::setCode(std::string AminoAcidReplacementCodes::* code, std::optional<std::string> value) {
  // Stored before the chooser is updated, because showCode reads the value from codes_. No value
  // is stored as an empty string.
  codes_.*code = value.value_or(std::string());
  // The boxes belong to the dialog and are gone once it is deleted; after that only the stored
  // code changes.
  for (const Chooser& chooser : choosers_)
    if (chooser.code == code && window_ != nullptr) showCode(chooser);
}

void AAReplacementController::setTargetedResidueCode(std::optional<std::string> code) {
  setCode(&AminoAcidReplacementCodes::targetedResidueCode, std::move(code));
}
void AAReplacementController::setReplacementCode(std::optional<std::string> code) {
  setCode(&AminoAcidReplacementCodes::replacementCode, std::move(code));
}
void AAReplacementController::setNTerminalCodeInsertion(std::optional<std::string> code) {
  setCode(&AminoAcidReplacementCodes::nTerminalCodeInsertion, std::move(code));
}
void AAReplacementController::setCTerminalCodeInsertion(std::optional<std::string> code) {
  setCode(&AminoAcidReplacementCodes::cTerminalCodeInsertion, std::move(code));
}

// Once the dialog is gone nothing is queued and completion is not called.
void AAReplacementController::beginSheetOn(QWidget* window, std::function<void(int returnCode)> completion) {
  if (window_ == nullptr) return;
  SheetQueue::forWindow(window).enqueue(window_, std::move(completion));
}

void AAReplacementController::executeReplacement() {
  if (window_ != nullptr) window_->done(executeReturnCode);
}

void AAReplacementController::abortReplacement() {
  if (window_ != nullptr) window_->done(abortReturnCode);
}

// Works from codes_, not from the boxes, so it can run after the dialog has been deleted. An error
// from the rewrite goes back to the caller.
Expected<void> AAReplacementController::replaceAminoAcidsBlock(int returnCode) {
  if (returnCode != executeReturnCode) return {};
  return replaceAminoAcids(proteinContainer_.get(), codes_, *library_);
}

}  // namespace tessivane
