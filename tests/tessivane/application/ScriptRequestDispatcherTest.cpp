// The requests of scripts, from their JSON to their replies: strict reading, "get" over the data
// library, the handlers of the command table inside the command's scope, and every refusal.
#include <gtest/gtest.h>

#include <string>

#include "foundations/Sorting.h"
#include "platform/core/ValueCodec.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/application/ScriptReplyTesting.h"
#include "tessivane/application/RecordingDelayedTaskScheduler.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptCommandTable.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptRequestDispatcher.h"

namespace tessivane {
namespace {

using testing::errorMessage;
using testing::errorNumber;
using testing::json;

// Requests go in as JSON text, are decoded to a value and handed to the dispatcher, which answers
// a dictionary holding either a result or an error. A get is answered from the data library over
// the store, while call, make and delete depend on handlers in the command table. That table
// starts empty, and a test adds handlers after the dispatcher has been built, so the dispatcher
// must look them up when a request arrives. The delegate is shared by the library and the
// dispatcher, which lets a test see the command scope and the operation count from outside.
class ScriptRequestDispatcherTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    // The library needs the context of the opened store and the dispatcher needs the library, so
    // the three steps keep this order.
    libraryMade.emplace(delegate.managedObjectContext(), delegate.scriptOperationCounter(), delayedTasks);
    dispatcherMade.emplace(*libraryMade, commands, delegate);
  }

  // Inserts a run and sets its name by key, without saving. A failure is recorded as a test
  // failure and a failed insert gives null, so callers that use the pointer directly rely on the
  // insert having worked.
  ManagedObject* insertRun(std::string name) {
    Expected<ManagedObject*> run = delegate.managedObjectContext().insertNewObjectForEntityForName("Chromatogram");
    EXPECT_TRUE(run && (*run)->setValueForKey("chromatogramName", PropertyValue(std::move(name))));
    return run ? *run : nullptr;
  }

  // Members are destroyed in reverse order, so the dispatcher goes before the library, and both go
  // before the table, the scheduler and the delegate they were built with.
  testing::TestProcessDelegate delegate;
  testing::RecordingDelayedTaskScheduler delayedTasks;
  ScriptCommandTable commands;
  std::optional<ScriptDataLibrary> libraryMade;  // over the store, once it is open
  std::optional<ScriptRequestDispatcher> dispatcherMade;
  ScriptDataLibrary& library = *libraryMade;
  ScriptRequestDispatcher& dispatcher = *dispatcherMade;
};

TEST_F(ScriptRequestDispatcherTest, GetAnswersTheElementsWithTheirReferencesAndNames) {
  ManagedObject* run = insertRun("Run 1");
  const std::string uri = run->objectID().uriRepresentation();
  // The shape of one element in a reply: its reference, made of the list's key, its index there
  // and the object's URI, and next to it the name. A run sits directly in the library, so no
  // container path appears.
  const Value element = Value::Dictionary{
      {"specifier", Value::Dictionary{{"key", "sortedChromatograms"}, {"index", 0}, {"uri", uri}}}, {"name", "Run 1"}};
  // Without an index the result is an array, even for a single run; with an index it is the bare
  // element. A script has to expect both shapes.
  EXPECT_EQ(dispatcher.reply(json(R"({"command": "get", "key": "sortedChromatograms"})")),
            Value(Value::Dictionary{{"result", Value::Array{element}}}));
  EXPECT_EQ(dispatcher.reply(json(R"({"command": "get", "key": "sortedChromatograms", "index": 0})")),
            Value(Value::Dictionary{{"result", element}}));
  EXPECT_EQ(*dispatcher.reply(json(R"({"command": "get", "key": "dataLibraryAccessDescription"})"))
                 .find("result")
                 ->stringValue(),
            ScriptDataLibrary::dataLibraryAccessDescription());
  // This key stands for the library itself: the answer is a list of one, holding the library's own
  // reference without a name beside it.
  EXPECT_EQ(dispatcher.reply(json(R"({"command": "get", "key": "delegateContainer"})")),
            Value(Value::Dictionary{{"result", Value::Array{ScriptDataLibrary::objectSpecifier().toValue()}}}));
}

// Requests that are refused, with the error number they get; none of them changes the store.
TEST_F(ScriptRequestDispatcherTest, BadRequestsGetAnErrorAndChangeNothing) {
  insertRun("Run 1");
  // Saving first leaves the context without changes, so the check after the loop can only fail
  // because of something a request did.
  ASSERT_TRUE(delegate.managedObjectContext().save().has_value());
  struct Case {
    std::string_view request;
    std::int64_t number;
  };
  // The number tells how far a request got. A wrong type, an unknown entry, a negative or
  // fractional index, a null character in a key, or index and name together is malformed. A
  // well-formed request for something absent is not found: with one run, index 1 already misses,
  // and the largest 64-bit index must miss in the same way instead of wrapping round. The table is
  // empty here, so a well-formed call ends as not understood.
  const Case cases[] = {
      {R"([1, 2])", ScriptCommand::requestMalformed},
      {R"({"key": "sortedChromatograms"})", ScriptCommand::requestMalformed},
      {R"({"command": 7})", ScriptCommand::requestMalformed},
      {R"({"command": "launch"})", ScriptCommand::commandNotUnderstood},
      {R"({"command": "get"})", ScriptCommand::argumentMissing},
      {R"({"command": "get", "key": "sortedChromatograms", "colour": "red"})", ScriptCommand::requestMalformed},
      {R"({"command": "get", "key": 3})", ScriptCommand::requestMalformed},
      {R"({"command": "get", "key": ""})", ScriptCommand::requestMalformed},
      {R"({"command": "get", "key": "sortedChromatograms", "index": "0"})", ScriptCommand::requestMalformed},
      {R"({"command": "get", "key": "sortedChromatograms", "index": 0.5})", ScriptCommand::requestMalformed},
      {R"({"command": "get", "key": "sortedChromatograms", "index": -1})", ScriptCommand::requestMalformed},
      {R"({"command": "get", "key": "sortedChromatograms", "index": 1})", ScriptCommand::objectNotFound},
      {R"({"command": "get", "key": "sortedChromatograms", "index": 9223372036854775807})",
       ScriptCommand::objectNotFound},
      {R"({"command": "get", "key": "delegateContainer", "index": 1})", ScriptCommand::objectNotFound},
      {R"({"command": "get", "key": "sortedProteins"})", ScriptCommand::objectNotFound},
      {R"({"command": "get", "key": "sorted\u0000Chromatograms"})", ScriptCommand::requestMalformed},
      {R"({"command": "make", "class": "IonGroup", "properties": {"ionGroup\u0000Name": "X"}})",
       ScriptCommand::requestMalformed},
      {R"({"command": "make", "class": "IonGroup", "properties": [1]})", ScriptCommand::requestMalformed},
      {R"({"command": "delete", "key": "sortedIonGroups"})", ScriptCommand::argumentMissing},
      {R"({"command": "delete", "to": {"uri": "x"}, "key": "sortedIonGroups"})", ScriptCommand::requestMalformed},
      {R"({"command": "delete", "to": "x"})", ScriptCommand::requestMalformed},
      {R"({"command": "get", "key": "sortedChromatograms", "index": 0, "name": "Run 1"})",
       ScriptCommand::requestMalformed},
      {R"({"command": "get", "key": "sortedChromatograms", "name": 1})", ScriptCommand::requestMalformed},
      {R"({"command": "call", "selector": "addLabel:", "to": "pane"})", ScriptCommand::requestMalformed},
      {R"({"command": "call", "selector": "addLabel:", "to": {}, "arguments": 3})", ScriptCommand::requestMalformed},
      {R"({"command": "call", "selector": "addLabel:", "to": {}})", ScriptCommand::commandNotUnderstood},
  };
  for (const Case& c : cases) {
    const Value reply = dispatcher.reply(json(c.request));
    EXPECT_EQ(errorNumber(reply), c.number) << c.request << " -> " << encodeJsonText(reply);
    EXPECT_FALSE(errorMessage(reply).empty()) << c.request;
  }
  // Neither a pending change nor an open command scope may remain after the refusals.
  EXPECT_FALSE(delegate.managedObjectContext().hasChanges());
  EXPECT_FALSE(delegate.isExecutingScriptCommand());
}

// Until their handlers are in the table, make and delete say that they are not built yet.
TEST_F(ScriptRequestDispatcherTest, MakeAndDeleteWithoutHandlersAreNotBuiltYet) {
  // Both words are known commands even with an empty table, so they get this message, unlike an
  // unknown word such as "launch", which is not understood.
  EXPECT_EQ(errorMessage(dispatcher.reply(json(R"({"command": "make", "class": "IonGroup"})"))),
            "The command \"make\" is not built yet.");
  EXPECT_EQ(errorMessage(dispatcher.reply(json(R"({"command": "delete", "key": "sortedIonGroups", "index": 0})"))),
            "The command \"delete\" is not built yet.");
}

// A handler runs inside its command: the command is current, the delegate says a script command is
// executing (so operations it starts are counted), and an error it sets is the reply.
TEST_F(ScriptRequestDispatcherTest, HandlersRunInsideTheirCommand) {
  // The handler copies what it receives into these, so that it can be compared once the reply is
  // back.
  Value seenReceiver;
  Value::Dictionary seenArguments;
  commands.add("addLabel:", [&](const Value& receiver, const Value::Dictionary& arguments, ScriptCommand& command) {
    EXPECT_EQ(ScriptCommand::currentCommand(), &command);
    EXPECT_EQ(command.name(), "addLabel:");
    EXPECT_TRUE(delegate.isExecutingScriptCommand());
    // There is deliberately no matching end: the operation outlives the command, which is what the
    // check on the library after the reply depends on.
    delegate.scriptOperationCounter().begin();  // an operation it starts
    seenReceiver = receiver;
    seenArguments = arguments;
    return Value("labelled");
  });
  // The returned value is empty and the error set on the command becomes the reply. The request's
  // "class" entry reaches the handler under the name className.
  commands.add("make", [](const Value&, const Value::Dictionary& arguments, ScriptCommand& command) {
    command.setScriptErrorNumber(ScriptCommand::commandFailed);
    command.setScriptErrorString(
        ScriptCommand::objectWithoutSpecifierMessage(*arguments.find("className")->second.stringValue()));
    return Value();
  });

  const Value reply = dispatcher.reply(
      json(R"({"command": "call", "selector": "addLabel:", "to": {"collection": "u", "position": [0, 1]},
               "arguments": {"label": "A", "x": 1.5}})"));
  EXPECT_EQ(reply, Value(Value::Dictionary{{"result", "labelled"}}));
  EXPECT_EQ(seenReceiver, json(R"({"collection": "u", "position": [0, 1]})"));
  EXPECT_EQ(Value(seenArguments), json(R"({"label": "A", "x": 1.5})"));
  // The scope ends with the reply, so no command is current any more. The operation begun in the
  // handler is still counted, so the library goes on reporting a script-initiated operation.
  EXPECT_EQ(ScriptCommand::currentCommand(), nullptr);
  EXPECT_FALSE(delegate.isExecutingScriptCommand());
  EXPECT_TRUE(library.isScriptInitiatedOperation());

  const Value failed = dispatcher.reply(json(R"({"command": "make", "class": "Protein"})"));
  // The literal pins the number scripts receive for commandFailed, so changing the constant would
  // break this line.
  EXPECT_EQ(errorNumber(failed), -10000);
  EXPECT_EQ(errorMessage(failed),
            "Could not create the object of class \"Protein\". The object does not implement an AppleScript object "
            "specifier.");
}

// A name reference becomes the reference of the one element of that exact name, in the receiver
// and in the arguments; one naming several or none is an error, and an index reference names
// nothing. The receiver's class picks its own handler before the one for every receiver.
TEST_F(ScriptRequestDispatcherTest, NameReferencesAreEvaluatedAndTheReceiversClassPicksTheHandler) {
  // Two runs share a name on purpose: a reference by that name is ambiguous, while get by that
  // name answers both.
  ManagedObject* first = insertRun("Run A");
  ManagedObject* second = insertRun("Run A");
  ManagedObject* other = insertRun("Run B");
  // The two handlers answer under different keys, "any" and "run", so a reply shows which of them
  // ran.
  commands.add("describe:", [](const Value& receiver, const Value::Dictionary& arguments, ScriptCommand&) {
    return Value(Value::Dictionary{{"any", receiver}, {"arguments", arguments}});
  });
  commands.addForClass("describe:", "Chromatogram", [](const Value& receiver, const Value::Dictionary& arguments, ScriptCommand&) {
    return Value(Value::Dictionary{{"run", *receiver.find("uri")}, {"arguments", arguments}});
  });
  const std::string otherURI = other->objectID().uriRepresentation();

  // The receiver must be resolved before the handler is chosen, because its class is known only
  // from the run found. The object argument is resolved in the same way, and both end up with the
  // URI of Run B.
  const Value named = dispatcher.reply(json(R"({"command": "call", "selector": "describe:",
      "to": {"key": "sortedChromatograms", "name": "Run B"},
      "arguments": {"object": {"key": "sortedChromatograms", "name": "Run B"}, "count": 2}})"));
  ASSERT_NE(named.find("result"), nullptr) << encodeJsonText(named);
  EXPECT_EQ(*named.find("result")->find("run")->stringValue(), otherURI);
  EXPECT_EQ(*named.find("result")->find("arguments")->find("object")->find("uri")->stringValue(), otherURI);

  struct Case {
    std::string_view request;
    std::int64_t number;
  };
  // "Run A" fits two runs and fails as ambiguous, while "Run" is only the start of a name and
  // finds none. In the last request the receiver is no name reference, so the refusal comes from
  // the argument: there are no ion groups to search.
  const Case refusals[] = {
      {R"({"command": "call", "selector": "describe:", "to": {"key": "sortedChromatograms", "name": "Run A"}})",
       ScriptCommand::commandFailed},
      {R"({"command": "call", "selector": "describe:", "to": {"key": "sortedChromatograms", "name": "Run"}})",
       ScriptCommand::objectNotFound},
      {R"({"command": "call", "selector": "describe:", "to": {"key": "sortedPeptides", "name": "Run B"}})",
       ScriptCommand::objectNotFound},
      {R"({"command": "call", "selector": "describe:", "to": {"uri": "x"},
           "arguments": {"object": {"key": "sortedIonGroups", "name": "Run B"}}})",
       ScriptCommand::objectNotFound},
  };
  for (const Case& c : refusals) EXPECT_EQ(errorNumber(dispatcher.reply(json(c.request))), c.number) << c.request;

  // An index reference reaches the handler for every receiver as it is: it names no run.
  const Value indexed = dispatcher.reply(
      json(R"({"command": "call", "selector": "describe:", "to": {"key": "sortedChromatograms", "index": 0}})"));
  // The whole receiver is compared, so an added URI or any other rewriting of the index reference
  // would be noticed.
  EXPECT_EQ(*indexed.find("result")->find("any"), json(R"({"key": "sortedChromatograms", "index": 0})"));

  // get by name answers every element of that name, in list order.
  const Value both = dispatcher.reply(json(R"({"command": "get", "key": "sortedChromatograms", "name": "Run A"})"));
  const Value::Array& elements = *both.find("result")->arrayValue();
  ASSERT_EQ(elements.size(), 2u);
  // The names are equal, so the order of the two runs is settled by their object IDs. The test
  // works out which comes first instead of relying on the order of insertion.
  const bool firstFirst = compareObjectID(*first, *second) < 0;
  EXPECT_EQ(*elements[0].find("specifier")->find("uri")->stringValue(),
            (firstFirst ? first : second)->objectID().uriRepresentation());
}

}  // namespace
}  // namespace tessivane
