// The commands that join search results to a search group and take them out, called directly and
// as a script sends them: the results named are handed to the group and answered at once, anything
// else named fails the command after them, and a missing receiver or argument starts nothing.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/core/ValueCodec.h"
#include "platform/ops/MainQueue.h"
#include "platform/store/ManagedObjectContext.h"
#include "stored/DatabaseSearchJoin.h"
#include "stored/DatabaseSearchResult.h"
#include "stored/TessivaneModel.h"
#include "support/foundations/TestProcessDelegate.h"
#include "tessivane/application/RecordingDelayedTaskScheduler.h"
#include "tessivane/application/ScriptCommand.h"
#include "tessivane/application/ScriptCommandTable.h"
#include "tessivane/application/ScriptDataLibrary.h"
#include "tessivane/application/ScriptRequestDispatcher.h"
#include "tessivane/application/ScriptSearchGroupCommands.h"
#include "tessivane/application/ScriptStoredObjectCommands.h"

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// The fixture stores one search result and two search groups, of which `other` serves only as an
// object of the wrong kind. Members are declared in the order they depend on one another, so the
// dispatcher and the command objects are destroyed before the library, the table and the delegate
// they were built from.
class ScriptSearchGroupCommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    delegate.openStore(tessivaneModel());
    library.emplace(context(), delegate.scriptOperationCounter(), delayedTasks);
    // The dispatcher is built before the table has any commands. It still answers moveOutObjects:
    // later, so it looks into the table when a request comes and takes no copy of it here.
    dispatcher.emplace(*library, commands, delegate);
    storedObjects.emplace(context(), *library);
    storedObjects->addTo(commands);
    join = *context().insertNewObject<DatabaseSearchJoin>("DatabaseSearchJoin");
    result = *context().insertNewObject<DatabaseSearchResult>("DatabaseSearchResult");
    result->setDatabaseSearchResultName("Search 1");
    result->setRawFileName("run-1.raw");
    other = *context().insertNewObject<DatabaseSearchJoin>("DatabaseSearchJoin");
    // Saved before a test builds a reference, so the URIs sent are those of stored objects.
    EXPECT_TRUE(context().save().has_value());
  }
  ManagedObjectContext& context() { return delegate.managedObjectContext(); }
  static Value reference(const ManagedObject& object) {
    // The key and index are the same filler for every object and only the URI differs. A command
    // that finds the right object has therefore found it by URI.
    return Value::Dictionary{{"key", "any"}, {"index", 0}, {"uri", object.objectID().uriRepresentation()}};
  }
  Value send(std::string_view selector, const Value& receiver, const Value::Dictionary& arguments) {
    return dispatcher->reply(Value::Dictionary{
        {"command", "call"}, {"selector", std::string(selector)}, {"to", receiver}, {"arguments", arguments}});
  }

  testing::TestProcessDelegate delegate;
  testing::RecordingDelayedTaskScheduler delayedTasks;
  ScriptCommandTable commands;
  std::optional<ScriptDataLibrary> library;
  std::optional<ScriptStoredObjectCommands> storedObjects;
  std::optional<ScriptRequestDispatcher> dispatcher;
  DatabaseSearchJoin* join = nullptr;
  DatabaseSearchResult* result = nullptr;
  DatabaseSearchJoin* other = nullptr;
};

TEST_F(ScriptSearchGroupCommandsTest, SearchResultsAreHandedToTheGroupAndAnsweredAtOnce) {
  const Value answered = library->objectSpecifierForObject(*result)->toValue();
  // The second pass hands over the same result again, so the check for exactly one member below
  // also shows that a repeated result does not join twice.
  for (const Value& objects : {reference(*result), Value(Value::Array{reference(*result)})}) {
    ScriptCommand command("addInObjects:", delegate);
    // Called without the dispatcher, so no reply dictionary carries an error; a failure has to be
    // read from the command object itself.
    const Value reply = ScriptSearchGroupCommands::addInObjects(reference(*join), {{"objects", objects}}, command,
                                                                context(), *library);
    EXPECT_FALSE(command.failed()) << command.scriptErrorString();
    EXPECT_EQ(reply, Value(Value::Array{answered})) << "one object or a list of one";
  }
  // The reply came before the result had joined. The group joins it in work on the main queue,
  // which moves only while this thread runs it; 60 seconds is the limit for a failure, and the
  // wait ends as soon as the condition holds.
  EXPECT_TRUE(MainQueue::shared().runUntil(
      [&] {
        const std::vector<DatabaseSearchResult*> members = join->databaseSearchResults();
        return members.size() == 1 && members.front() == result;
      },
      60s))
      << "joined by the group's scheduled work";
  const Value out = send("moveOutObjects:", reference(*join), {{"objects", Value::Array{reference(*result)}}});
  // Through the dispatcher the same list of references comes wrapped under "result", where the
  // direct call above returned the bare list.
  EXPECT_EQ(out, Value(Value::Dictionary{{"result", Value::Array{answered}}}));
}

TEST_F(ScriptSearchGroupCommandsTest, AnythingButSearchResultsFailsTheCommandAndAMissingReceiverOrArgumentStartsNothing) {
  struct Case {
    const char* name;
    std::string_view selector;
    Value receiver;
    Value::Dictionary arguments;
    std::int64_t number;
    std::string message;
  };
  // The first two cases name a wrong object and fail with the message of their own command. The
  // last two never get that far: one lacks the argument, the other has a receiver that exists but
  // is no search group.
  const Case cases[] = {
      {"a search group among the objects", ScriptSearchGroupCommands::addInObjectsSelector, reference(*join),
       {{"objects", Value::Array{reference(*other)}}}, ScriptCommand::commandFailed,
       std::string(ScriptSearchGroupCommands::notAddedMessage)},
      {"a reference of nothing", ScriptSearchGroupCommands::moveOutObjectsSelector, reference(*join),
       {{"objects", Value::Array{Value::Dictionary{{"uri", "x-store://nowhere/DatabaseSearchResult/p9"}}}}},
       ScriptCommand::commandFailed, std::string(ScriptSearchGroupCommands::notRemovedMessage)},
      {"no objects", ScriptSearchGroupCommands::addInObjectsSelector, reference(*join), {}, ScriptCommand::argumentMissing,
       "The command needs the argument \"objects\"."},
      {"a search result as receiver", ScriptSearchGroupCommands::addInObjectsSelector, reference(*result),
       {{"objects", Value::Array{reference(*result)}}}, ScriptCommand::objectNotFound,
       "The command is sent to no database search group of the data library."},
  };
  for (const Case& c : cases) {
    const Value reply = send(c.selector, c.receiver, c.arguments);
    const Value* error = reply.find("error");
    // Stops here when a case is answered without an error, since the lines below dereference it.
    ASSERT_NE(error, nullptr) << c.name;
    EXPECT_EQ(error->find("number")->integerValue(), c.number) << c.name;
    EXPECT_EQ(*error->find("message")->stringValue(), c.message) << c.name;
  }
  EXPECT_TRUE(join->databaseSearchResults().empty()) << "nothing was handed over";
}

}  // namespace
}  // namespace tessivane
