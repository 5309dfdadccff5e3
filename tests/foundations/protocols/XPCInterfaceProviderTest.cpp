// XPCInterfaceProvider and the protocol tables: the interfaces by name, and what each method lets
// through.
#include <gtest/gtest.h>

#include "foundations/protocols/RawforgeManagerProtocol.h"
#include "foundations/protocols/RawforgeProtocol.h"
#include "foundations/protocols/XPCInterfaceProvider.h"

namespace tessivane {
namespace {

TEST(XPCInterfaceProvider, AnswersTheRawforgeProtocolsByName) {
  std::optional<InterfaceDescription> service = XPCInterfaceProvider::xpcInterfaceForProtocol("RawforgeProtocol");
  ASSERT_TRUE(service.has_value());
  EXPECT_EQ(service->name(), "RawforgeProtocol");
  EXPECT_NE(service->method("importMassDataFilesWithReplyBlock"), nullptr);
  std::optional<InterfaceDescription> manager =
      XPCInterfaceProvider::xpcInterfaceForProtocol("RawforgeManagerProtocol");
  ASSERT_TRUE(manager.has_value());
  EXPECT_TRUE(manager->method("updateProgressManager")->isOneWay());
  for (const char* other : {"", "rawforgeprotocol", "IdforgeFutureProtocol", "RawforgeProtocol "})
    EXPECT_FALSE(XPCInterfaceProvider::xpcInterfaceForProtocol(other).has_value()) << '"' << other << '"';
}

TEST(RawforgeProtocol, ChecksWhatEachMethodCarries) {
  InterfaceDescription service = RawforgeProtocol::interface();
  InterfaceDescription manager = RawforgeManagerProtocol::interface();
  Value reference(Value::Dictionary{{"path", "/data/run.mzML"}, {"device", 1}, {"inode", 2}});
  Value error(Value::Dictionary{{"domain", "XPC_rawforge_Error"}, {"code", 2}, {"message", "m"},
                                {"underlying", Value::Array{}}});
  struct Case {
    const char* what;
    const InterfaceDescription& interface;
    std::string_view method;
    bool reply;
    Value::Array values;
    bool accepted;
  };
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
    ASSERT_NE(method, nullptr) << c.what;
    Expected<void> checked = c.reply ? InterfaceDescription::checkReply(*method, c.values)
                                     : InterfaceDescription::checkArguments(*method, c.values);
    EXPECT_EQ(checked.has_value(), c.accepted) << c.what;
  }
}

}  // namespace
}  // namespace tessivane
