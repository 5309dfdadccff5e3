// Records as the handlers read them: the class that knows most of a record's keys names it, keys it
// does not know are dropped, and a list keeps its order.
#include <gtest/gtest.h>

#include "platform/core/ValueCodec.h"
#include "stored/TessivaneModel.h"
#include "tessivane/application/ScriptRecordConversion.h"
#include "tessivane/application/ScriptReplyTesting.h"

namespace tessivane {
namespace {

using testing::errorMessage;
using testing::errorNumber;
using testing::json;

TEST(ScriptRecordConversion, TheClassKnowingMostKeysNamesTheRecord) {
  struct Case {
    std::string_view records;
    std::string_view converted;
  };
  const Case cases[] = {
      // mzValue and chargeState are a marker's; name alone is known to many classes.
      {R"({"name": "M1", "mzValue": 500.25, "charge": 2, "unknownKey": 1})",
       R"([{"className": "MolecularMarker", "name": "M1", "mzValue": 500.25, "charge": 2}])"},
      {R"({"ionGroupName": "Ions", "colour": "red"})", R"([{"className": "IonGroup", "ionGroupName": "Ions"}])"},
      // An empty text is no value, though its key still chooses the class.
      {R"({"chromatogramGroupName": ""})", R"([{"className": "ChromatogramGroup"}])"},
      {R"({"nothingKnown": 1})", R"([{}])"},
      {R"("not a record")", R"([{}])"},
      {R"([{"chromatogramGroupName": "A"}, {"nothingKnown": 2}, {"ionGroupName": "B"}])",
       R"([{"className": "ChromatogramGroup", "chromatogramGroupName": "A"}, {},
           {"className": "IonGroup", "ionGroupName": "B"}])"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Value(scriptingRecords(json(c.records), *tessivaneModel())), json(c.converted)) << c.records;
  }
}

}  // namespace
}  // namespace tessivane
