// XPCInterfaceProvider and the protocol tables: the interfaces by name, and what each method lets
// through.
#include <gtest/gtest.h>

#include "foundations/protocols/IdforgeManagerProtocol.h"
#include "foundations/protocols/IdforgeProtocol.h"
#include "foundations/protocols/RawforgeManagerProtocol.h"
#include "foundations/protocols/RawforgeProtocol.h"
#include "foundations/protocols/XPCInterfaceProvider.h"
#include "platform/text/AttributedText.h"

namespace tessivane {
namespace {

// The lookup gives a description for a known protocol name and an empty optional for others. Each
// description is checked by its name or by a method it holds, so that a mix-up between the four
// would show.
TEST(XPCInterfaceProvider, AnswersTheFourProtocolsByName) {
  std::optional<InterfaceDescription> service = XPCInterfaceProvider::xpcInterfaceForProtocol("RawforgeProtocol");
  ASSERT_TRUE(service.has_value());
  EXPECT_EQ(service->name(), "RawforgeProtocol");
  // method() answers with a pointer that is null for an unknown name, so a lookup has to be
  // checked before its result is used.
  EXPECT_NE(service->method("importMassDataFilesWithReplyBlock"), nullptr);
  std::optional<InterfaceDescription> manager =
      XPCInterfaceProvider::xpcInterfaceForProtocol("RawforgeManagerProtocol");
  ASSERT_TRUE(manager.has_value());
  // A one-way method has no reply, so a service that reports progress need not wait for the
  // application.
  EXPECT_TRUE(manager->method("updateProgressManager")->isOneWay());
  std::optional<InterfaceDescription> idforge = XPCInterfaceProvider::xpcInterfaceForProtocol("IdforgeProtocol");
  ASSERT_TRUE(idforge.has_value());
  EXPECT_TRUE(idforge->method("cancelImportOperation")->isOneWay());
  std::optional<InterfaceDescription> idforgeManager =
      XPCInterfaceProvider::xpcInterfaceForProtocol("IdforgeManagerProtocol");
  ASSERT_TRUE(idforgeManager.has_value());
  EXPECT_EQ(idforgeManager->name(), "IdforgeManagerProtocol");
  // The match is exact: an empty name, another case, an unknown protocol and a trailing space each
  // give no interface.
  for (const char* other : {"", "rawforgeprotocol", "IdforgeFutureProtocol", "RawforgeProtocol "})
    EXPECT_FALSE(XPCInterfaceProvider::xpcInterfaceForProtocol(other).has_value()) << '"' << other << '"';
}

// Each row sends one list of values through the check for a method's arguments or its reply. Only
// acceptance is compared, not the wording of a refusal.
TEST(RawforgeProtocol, ChecksWhatEachMethodCarries) {
  // Both descriptions are named locals because the rows refer to them and the looked-up methods
  // are used through pointers; they have to live until the loop ends.
  InterfaceDescription service = RawforgeProtocol::interface();
  InterfaceDescription manager = RawforgeManagerProtocol::interface();
  // A file reference travels as a plain dictionary of path, device and inode.
  Value reference(Value::Dictionary{{"path", "/data/run.mzML"}, {"device", 1}, {"inode", 2}});
  Value error(Value::Dictionary{{"domain", "XPC_rawforge_Error"}, {"code", 2}, {"message", "m"},
                                {"underlying", Value::Array{}}});
  struct Case {
    const char* what;
    const InterfaceDescription& interface;
    std::string_view method;
    // Selects the side of the method to check, since arguments and reply have separate
    // descriptions.
    bool reply;
    // The outer array is the list of arguments, one entry for each. An argument that is itself an
    // array is therefore wrapped twice, as in the rows for file references.
    Value::Array values;
    bool accepted;
  };
  // The check is about kinds of values and not their meaning: a bare string passes among the
  // references, while raw data does not. The cancelled flag has to be a bool, so the number 1 is
  // refused. A date is refused in a progress dictionary but allowed in the user defaults, and a
  // null value is allowed where there is no store URL.
  const Case cases[] = {
      {"file references to analyse", service, RawforgeProtocol::analyzeFilesForImport, false,
       {Value(Value::Array{reference})}, true},
      {"a path instead of a reference", service, RawforgeProtocol::analyzeFilesForImport, false,
       {Value(Value::Array{Value("/etc/passwd")})}, true},
      {"data among the references", service, RawforgeProtocol::analyzeFilesForImport, false,
       {Value(Value::Array{Value(Data{1})})}, false},
      {"an import reply", service, RawforgeProtocol::importMassDataFiles, true,
       {Value(Value::Array{Value("tessivane-store://u/SpectrumSingle/p1")}), Value(Value::Array{}),
        Value(Value::Array{error}), Value(true)},
       true},
      {"an import reply cancelled as a number", service, RawforgeProtocol::importMassDataFiles, true,
       {Value(Value::Array{}), Value(Value::Array{}), Value(Value::Array{}), Value(1)}, false},
      {"a progress dictionary", manager, RawforgeManagerProtocol::updateProgressManager, false,
       {Value(Value::Dictionary{{"message", "m"}, {"incrementBy", 0.5}, {"cancel", true}})}, true},
      {"a date in a progress dictionary", manager, RawforgeManagerProtocol::updateProgressManager, false,
       {Value(Value::Dictionary{{"message", Date{1.0}}})}, false},
      {"defaults with a date and data", manager, RawforgeManagerProtocol::sendUserDefaultsDictionary, true,
       {Value(Value::Dictionary{{"lastBackupDate", Date{1.0}}, {"ResidueLibrary", Data{1, 2}}})}, true},
      {"no store", manager, RawforgeManagerProtocol::sendObjectModelAndStoreURL, true, {Value("5.0"), Value()}, true},
  };
  for (const Case& c : cases) {
    const MethodDescription* method = c.interface.method(c.method);
    // A misspelled method stops the test here with the row's name, before the pointer is used.
    ASSERT_NE(method, nullptr) << c.what;
    Expected<void> checked = c.reply ? InterfaceDescription::checkReply(*method, c.values)
                                     : InterfaceDescription::checkArguments(*method, c.values);
    // Comparing with the expected outcome catches both a refusal of good values and an acceptance
    // of bad ones.
    EXPECT_EQ(checked.has_value(), c.accepted) << c.what;
  }
}

// The two manager protocols are one table under two names: what one lets through, so does the other.
TEST(IdforgeManagerProtocol, CarriesWhatTheRawforgeManagerCarries) {
  InterfaceDescription rawforge = RawforgeManagerProtocol::interface();
  InterfaceDescription idforge = IdforgeManagerProtocol::interface();
  // An ordinary progress update, with a text, a counter step and a bar step, of the kind both
  // managers have to let through.
  const Value::Array progress{Value(Value::Dictionary{{"info", "%i identified peptides imported"},
                                                      {"incrementCounter1By", 1}, {"incrementBy", 1}})};
  // A date has no place in a progress dictionary. This list gives the comparison a case from the
  // refusing side, so two tables that differ only in strictness would be noticed.
  const Value::Array dated{Value(Value::Dictionary{{"message", Date{1.0}}})};
  for (const Value::Array* values : {&progress, &dated}) {
    Expected<void> byRawforge = InterfaceDescription::checkArguments(
        *rawforge.method(RawforgeManagerProtocol::updateProgressManager), *values);
    Expected<void> byIdforge = InterfaceDescription::checkArguments(
        *idforge.method(IdforgeManagerProtocol::updateProgressManager), *values);
    // Only agreement is required here; which of the two answers is right for such values is
    // settled by the rows of the RawforgeProtocol test.
    EXPECT_EQ(byRawforge.has_value(), byIdforge.has_value());
  }
  // Equal answers for one method do not show that the others exist, so the remaining names are
  // looked up as well.
  for (std::string_view method : {IdforgeManagerProtocol::sendObjectModelAndStoreURL,
                                  IdforgeManagerProtocol::sendUserDefaultsDictionary,
                                  IdforgeManagerProtocol::openProgressManager,
                                  IdforgeManagerProtocol::closeProgressManager})
    EXPECT_NE(idforge.method(method), nullptr) << method;
}

// The same kind of table for the search result service, with values nested as deeply as its
// analyses are: arrays of dictionaries that hold file references, ranges, styled text and further
// dictionaries.
TEST(IdforgeProtocol, ChecksWhatEachMethodCarries) {
  InterfaceDescription service = IdforgeProtocol::interface();
  Value reference(Value::Dictionary{{"path", "/data/F003385.xml"}, {"device", 1}, {"inode", 2}});
  TextAttributes small;
  small.fontSize = 11.0;
  // Styled text cannot travel as an object of its own. toValue() turns it into plain values, which
  // the folder's analysis carries under "errorInfos".
  AttributedText report("No errors occurred.", small);
  // The analysis of a folder lists its text files, each with a reference of its own, so the check
  // has to follow an array within a dictionary within the outer array.
  Value folder(Value::Dictionary{
      {"typeOfData", "MaxQuant"},
      {"errorInfos", report.toValue()},
      {"textFiles", Value::Array{Value(Value::Dictionary{{"fileName", "msms.txt"}, {"urlData", reference},
                                                         {"expectedColumns", "5 of 5"}})}}});
  // The analysis of a file has other keys than that of a folder, yet both have to pass in the same
  // array. The text range is carried as a dictionary of location and length.
  Value file(Value::Dictionary{{"fileURLData", reference},
                               {"typeOfData", "Mascot xml"},
                               {"textRangeOfTypeIdentifier", Value::Dictionary{{"location", 39}, {"length", 22}}},
                               {"bytePositionOfStartOfHits", 1234}});
  Value error(Value::Dictionary{{"domain", "XPC_rawforge_Error"}, {"code", 19}, {"message", "m"},
                                {"underlying", Value::Array{}}});
  struct Case {
    const char* what;
    std::string_view method;
    bool reply;
    Value::Array values;
    bool accepted;
  };
  // The analyses are a reply of one method and an argument of the next, so the same two values
  // have to pass both checks; otherwise an analysis could be received but not sent back for
  // import. A date is refused although it sits inside a dictionary within an array. An import
  // reply needs its three values, so two valid arrays without the flag are refused.
  const Case cases[] = {
      {"file and folder references", IdforgeProtocol::analyzeFilesForImport, false,
       {Value(Value::Array{reference})}, true},
      {"an analysis of a file and of a folder", IdforgeProtocol::analyzeFilesForImport, true,
       {Value(Value::Array{file, folder})}, true},
      {"the analyses sent back for import", IdforgeProtocol::importDatabaseSearchFiles, false,
       {Value(Value::Array{file, folder})}, true},
      {"a date in an import dictionary", IdforgeProtocol::importDatabaseSearchFiles, false,
       {Value(Value::Array{Value(Value::Dictionary{{"fileName", Date{1.0}}})})}, false},
      {"an import reply", IdforgeProtocol::importDatabaseSearchFiles, true,
       {Value(Value::Array{Value("tessivane-store://u/DatabaseSearchResult/p1")}), Value(Value::Array{error}),
        Value(false)},
       true},
      {"an import reply without the cancelled flag", IdforgeProtocol::importDatabaseSearchFiles, true,
       {Value(Value::Array{}), Value(Value::Array{})}, false},
  };
  for (const Case& c : cases) {
    const MethodDescription* method = service.method(c.method);
    ASSERT_NE(method, nullptr) << c.what;
    // The reply flag matters most for analyzeFilesForImport, which takes references but replies
    // with analyses.
    Expected<void> checked = c.reply ? InterfaceDescription::checkReply(*method, c.values)
                                     : InterfaceDescription::checkArguments(*method, c.values);
    EXPECT_EQ(checked.has_value(), c.accepted) << c.what;
  }
}

}  // namespace
}  // namespace tessivane
