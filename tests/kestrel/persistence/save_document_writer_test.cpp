// The save document writer prints exactly what building the document as a JSON tree and
// printing it with an indent of 2 gave (the stored format of every save written so far), for
// documents with the values at the edges of what the JSON library writes.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/persistence/save_document_writer.h"
#include "tests/support/alloc_counter.h"

namespace {
using nlohmann::json;
using nlohmann::ordered_json;

using Fields = std::vector<std::pair<std::string, json>>;
using Document = std::vector<std::pair<std::string, Fields>>;

// The tree the save was built as before: members in order, each field converted to an
// ordered value, printed with an indent of 2 and bad UTF-8 replaced.
std::string TreePrinted(const Document& doc) {
    // Starts as an object because a default JSON value is null: an empty document would otherwise
    // print as "null" instead of "{}".
    ordered_json tree = ordered_json::object();
    for (const auto& [guid, fields] : doc) {
        // Same reason as for the tree: a component without fields has to print as an empty object.
        ordered_json entry = ordered_json::object();
        // A plain json object keeps its keys sorted, and the conversion takes them over in that
        // order. A nested record given as z, a therefore prints a before z, while the fields
        // themselves stay in the order of the document.
        for (const auto& [name, value] : fields) entry[name] = ordered_json(value);
        tree[guid] = std::move(entry);
    }
    return tree.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

// Shows the call order the writer needs: Begin, then BeginEntry, the fields and EndEntry for each
// component, then End. The result is copied into a string, so it stays valid when the same writer
// starts its next document.
std::string Written(SaveDocumentWriter& writer, const Document& doc) {
    writer.Begin();
    for (const auto& [guid, fields] : doc) {
        writer.BeginEntry(guid);
        for (const auto& [name, value] : fields) writer.Field(name, value);
        writer.EndEntry();
    }
    return std::string(writer.End());
}

// JSON has no infinity or NaN; the library prints both as null, and the writer has to do the same.
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SaveDocumentWriter, PrintsWhatTheJsonTreeOfTheSameDocumentPrinted) {
    const struct Case {
        const char* name;
        Document doc;
    } cases[] = {
        {"no component", {}},
        {"a component without saved fields", {{"a1b2", {}}}},
        {"integers at their limits",
         {{"g",
           {{"zero", 0},
            {"min32", std::numeric_limits<std::int32_t>::min()},
            {"max32", std::numeric_limits<std::int32_t>::max()},
            {"min64", std::numeric_limits<std::int64_t>::min()},
            {"max64u", std::numeric_limits<std::uint64_t>::max()}}}}},
        {"floating values",
         {{"g",
           {{"float", static_cast<double>(1.5f)},
            {"tenth", 0.1},
            {"floatTenth", static_cast<double>(0.1f)},
            {"whole", 2.0},
            {"negativeZero", -0.0},
            {"tiny", 5e-324},
            {"huge", std::numeric_limits<double>::max()},
            {"floatMax", static_cast<double>(std::numeric_limits<float>::max())},
            {"big", 1e16},
            {"nan", std::nan("")},
            {"inf", kInf},
            {"minusInf", -kInf}}}}},
        {"booleans and null", {{"g", {{"yes", true}, {"no", false}, {"none", nullptr}}}}},
        {"texts to escape",
         {{"g",
           {{"empty", ""},
            {"quotes", "say \"hi\" \\ back / slash"},
            {"controls", "\n\t\r\b\f\x01\x1f\x7f"},
            {"unicode", "caf\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80"},
            {"badByte", "bad \xff byte"},
            {"cutShort", "cut \xe2\x82"},
            {"cutAtEnd", "end \xc3"}}}}},
        {"lists and records",
         {{"g",
           {{"empty", json::array()},
            {"nested", json::array({1, json::array({2, json::array()}), json::object()})},
            {"records", json::array({json::object({{"b", 1}, {"a", json::array({true})}})})},
            {"record", json::object({{"z", json::object({{"y", json::object()}})}, {"a", "x"}})},
            {"emptyRecord", json::object()}}}}},
        {"several components, keys that need escaping",
         {{"one", {{"coins", 3}}},
          {"", {{"", 1}}},
          {"two \"quoted\"\n", {{"na\\me", "v"}}},
          {"bad \xfe key", {{"k\xc3", 2.5}}},
          {"empty", {}},
          {"last", {{"list", json::array({1, 2, 3})}, {"flag", true}}}}},
        {"a key longer than the reserved one",
         {{std::string(300, 'k'), {{std::string(200, 'f'), std::string(5000, 'v')}}}}},
    };
    SaveDocumentWriter writer;  // one writer for all: nothing of one document stays in the next
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = TreePrinted(c.doc);
        const std::string text = Written(writer, c.doc);
        EXPECT_EQ(text, expected);
        // Parsing throws on malformed text, so this also checks that the output is valid JSON.
        EXPECT_EQ(json::parse(text), json::parse(expected)) << "reads back as the same document";
    }
}

TEST(SaveDocumentWriter, ADocumentOfNumbersIsWrittenAgainWithoutAllocating) {
    SaveDocumentWriter writer;
    Document doc = {{"chest", {{"coins", 1}, {"speed", 1.5}, {"open", false}}},
                    {"door", {{"angle", -90.25}, {"hits", json::array({1, 2})}}}};
    // The first document lets the writer get its memory before counting starts. Later texts are at
    // most one character longer: coins grows from 1 to four digits, while the angle shrinks from
    // "-90.25" to at most four characters such as "24.5".
    const std::string first = Written(writer, doc);
    std::uint64_t made = 0;
    for (int i = 0; i < 50; ++i) {
        doc[0].second[0].second = 1000 + i;
        doc[1].second[0].second = i * 0.5;
        // Opened after the values are changed, so the count covers the writer's calls alone.
        testsupport::AllocationScope scope;
        writer.Begin();
        for (const auto& [guid, fields] : doc) {
            writer.BeginEntry(guid);
            for (const auto& [name, value] : fields) writer.Field(name, value);
            writer.EndEntry();
        }
        const std::string_view text = writer.End();
        // Must be read before the comparison below, which allocates for the string copy and for
        // the tree.
        made += scope.Count();
        ASSERT_EQ(std::string(text), TreePrinted(doc));
    }
    EXPECT_EQ(made, 0u);
    // The last round leaves coins at 1049 and angle at 24.5, so equal texts would mean that the
    // loop had not changed the document.
    EXPECT_NE(first, TreePrinted(doc));
}

}  // namespace
