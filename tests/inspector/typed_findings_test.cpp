// Findings in the JSON carry what they concern and their numbers by name, so
// that a script reads them without parsing the sentence.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "inspector/findings.h"
#include "inspector/inspection.h"
#include "inspector/json_report.h"
#include "support/collision_payloads.h"
#include "support/mesh_payloads.h"
#include "support/model_file_builder.h"

namespace grelvin {
namespace {

using namespace grelvin::testing;

// One input file and the finding it must produce: the finding's kind, its subject, and the named
// numbers its "values" object must contain. Other findings in the same report are ignored.
struct Case {
    std::string name;
    Bytes file;
    std::string_view kind;
    std::string subject;
    std::map<std::string, std::int64_t> values;
};

// The three strings stay "a", "b" and "c" because the expected file size in the fourth case counts
// 12 bytes for each of them; longer strings change that sum.
Bytes model(std::initializer_list<Bytes> chunks) {
    return modelFile("a", "b", "c", chunks);
}

std::vector<Case> cases() {
    // A count of -3 is written as it stands; the finding must report it back unchanged as "count".
    ColoContent negative;
    negative.pointCount = -3;
    // One point is delivered, but the count claims 100, so the points the file promises run past
    // its end.
    ColoContent promising;
    promising.points = {{1, 2, 3}};
    promising.pointCount = 100;
    // The file's size: header, strings "a", "b", "c", a chunk header, the
    // payload with one point and no face count.
    const std::int64_t promisingSize = 16 + 12 + 12 + 4 + 4 + 12 + 4;
    return {
        {"a negative count",
         model({chunk("COLO", coloPayload(negative))}),
         inspector::kind::kNegativeCount,
         "collisionPointCount",
         {{"count", -3}}},
        {"33 hit boxes",
         model({chunk("SMHP", smhpPayload(std::vector<HitBoxEntry>(33, {{}, "h"})))}),
         inspector::kind::kCountBeyondCapacity,
         "hitBoxes",
         {{"count", 33}, {"capacity", 32}}},
        {"a group name of 64 characters",
         model({chunk("SKA0", skPayload(std::string(64, 'g'), {"t"}))}),
         inspector::kind::kNameTruncated,
         "groupName",
         {{"length", 64}, {"kept", 63}}},
        {"a count promises more than the file holds",
         model({chunkWithSize("COLO", 0, coloPayload(promising))}),
         inspector::kind::kRecordsNotDelivered,
         "collisionMesh",
         {{"points", 100}, {"faces", 0}, {"fileSize", promisingSize}}},
        {"an id the chunk table does not know",
         model({chunk("ABCD", Bytes().u32(7))}),
         inspector::kind::kUnknownId,
         "",
         {{"size", 4}}},
    };
}

// Each case is inspected and reported as JSON. The test then looks up the first finding of the
// expected kind and compares its subject and named numbers.
TEST(InspectorJson, FindingsCarryTheirSubjectAndNumbersByName) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const inspector::Inspection inspection =
            inspector::inspectImage(std::span<const std::uint8_t>(c.file.data));
        // The file name passed to jsonReport does not matter here. If the report is not valid
        // JSON, parse throws and the test fails.
        const auto json = nlohmann::json::parse(inspector::jsonReport("f.bin", inspection));
        const nlohmann::json* found = nullptr;
        for (const auto& finding : json["findings"]) {
            if (finding["kind"] == c.kind) {
                found = &finding;
                break;
            }
        }
        // On failure, every finding is printed so the kinds that did appear can be seen.
        ASSERT_NE(found, nullptr) << json["findings"].dump();
        EXPECT_EQ((*found)["subject"], c.subject);
        ASSERT_TRUE((*found)["values"].is_object());
        // Only the listed names are checked, so a finding may carry more values than a case lists.
        for (const auto& [name, value] : c.values) {
            ASSERT_TRUE((*found)["values"].contains(name)) << name << " in " << found->dump();
            EXPECT_EQ((*found)["values"][name], value) << name;
        }
    }
}

}  // namespace
}  // namespace grelvin
