// The commands that scripts send to the panes of a search result reach them through the
// application's command table, as a request of the script client does, on a pane that a script
// made: the pane's own answer comes back, here its reasons for showing no quantification.
#include <gtest/gtest.h>

#include "stored/Chromatogram.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/PeptideID.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptCommandTable.h"
#include "tessivane/application/ScriptInterface.h"
#include "tessivane/application/ScriptReferenceEvaluation.h"
#include "tessivane/windows/app/RunningApplication.h"

namespace tessivane {
namespace {

using ScriptPaneCommand = testing::RunningApplication;

// A script names a stored object by a dictionary whose one key, uri, holds the object's ID as
// text. The test uses this form both for the receiving collection and for the objects passed as
// arguments.
Value uriReference(const ManagedObject& object) {
  return Value(Value::Dictionary{{"uri", Value(object.objectID().uriRepresentation())}});
}

// The pane is first made through the addView: handler, then asked twice for a chromatogram. Both
// requests are expected to fail, each with its own reason.
TEST_F(ScriptPaneCommand, AResultPaneMadeByScriptAnswersTheQuantificationChromatogramCommand) {
  startUp();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(control->scriptInterface(), nullptr);
  auto* run = insert<Chromatogram>("Chromatogram", "Run");
  auto* result = insert<DatabaseSearchResult>("DatabaseSearchResult", "Search");
  result->setChromatogram(run);
  auto* lonely = insert<PeptideID>("PeptideID");
  lonely->setSequence("LONELYK");
  lonely->setDatabaseSearchResult(result);
  collection = insert<DataCollection>("DataCollection", "Scripted");
  // The save comes before the first URI is taken, so every reference below names an object that is
  // already stored.
  ASSERT_TRUE(context().save().has_value());
  const ScriptCommandTable& commands = control->scriptInterface()->commands();
  // The result's pane made by script too.
  const ScriptCommandTable::Handler* addView = commands.handler("addView:", "DataCollection");
  ASSERT_NE(addView, nullptr);
  {
    // The handler's return value is dropped, because success is read from the command object,
    // which also carries the error text.
    ScriptCommand adding("addView:", *control);
    (void)(*addView)(uriReference(*collection), Value::Dictionary{{"of", Value(Value::Array{uriReference(*result)})}},
                     adding);
    ASSERT_FALSE(adding.failed()) << adding.scriptErrorString();
  }

  const std::string_view selector = "showPeptideQuantificationChromatogram:";
  const ScriptCommandTable::Handler* handler = commands.handler(selector, ScriptReferenceEvaluation::paneClass);
  ASSERT_NE(handler, nullptr) << "the command is in the table the script socket serves";
  // The pane has no URI of its own here: it is addressed by its collection's URI and a position.
  // The single view added above is the one at 0, 0.
  const Value pane(Value::Dictionary{{"collection", Value(collection->objectID().uriRepresentation())},
                                     {"position", Value(Value::Array{Value(0), Value(0)})}});
  // Each call builds a new ScriptCommand, so the failure of one request can't show up in the next.
  // The result is the error text, or nullopt when the command did not fail.
  const auto call = [&](const ManagedObject& ion, Value& answer) {
    ScriptCommand command(std::string(selector), *control);
    answer = (*handler)(pane, Value::Dictionary{{"ion", uriReference(ion)}, {"chromatogram", uriReference(*run)}},
                        command);
    return command.failed() ? std::optional(command.scriptErrorString()) : std::nullopt;
  };
  Value answer;
  EXPECT_EQ(call(*lonely, answer),
            "No peptide quantification spectrum could be displayed since the peptide LONELYK is not linked to a "
            "fragment spectrum.");
  // The run is passed where an ion is expected. It is no PeptideID, so the refusal concerns the
  // kind of object and not a missing spectrum.
  EXPECT_EQ(call(*run, answer),
            "No peptide quantification spectrum could be displayed since the object whose quantity should be shown is "
            "not an identified peptide.");
}

}  // namespace
}  // namespace tessivane
