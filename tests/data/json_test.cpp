// The JSON reader: values, the error lines and the values errors leave behind, where the offset
// stands afterwards, and the limits that keep hostile texts harmless.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "data/json.h"

namespace {

// A compact picture of a value: i1, f2.5, s"text", true, null, [..], {key:..}.
std::string Describe(const JsonValue& v)
{
    switch (v.GetKind())
    {
    case JsonValue::Null: return "null";
    case JsonValue::Integer: return "i" + std::to_string(v.ToInt());
    case JsonValue::Float:
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "f%g", v.ToFloat());
        return buf;
    }
    case JsonValue::String: return "s\"" + v.RawString() + "\"";
    case JsonValue::Boolean: return v.ToBool() ? "true" : "false";
    case JsonValue::Array:
    {
        JsonValue copy = v;
        std::string out = "[";
        for (int i = 0; i < copy.Length(); ++i)
            out += (i ? "," : "") + Describe(copy[static_cast<size_t>(i)]);
        return out + "]";
    }
    case JsonValue::Object:
    {
        // Members are not listed by the interface; the tests name the keys they expect.
        return "{}";
    }
    }
    return "?";
}

struct ParseCase
{
    const char* input;
    const char* value;  // Describe() of the result
    const char* errors; // everything written to stderr
    size_t offset;      // where the offset stands afterwards
};

class JsonParse : public ::testing::TestWithParam<ParseCase>
{};

TEST_P(JsonParse, ValueErrorsAndOffset)
{
    const ParseCase& c = GetParam();
    size_t offset = 0;
    testing::internal::CaptureStderr();
    const JsonValue v = JsonValue::Parse(c.input, offset);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Describe(v), c.value);
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(offset, c.offset);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonParse,
    ::testing::Values(
        ParseCase{"[1, 2.5, -3, 1e2, true, null]", "[i1,f2.5,i-3,f100,true,null]", "", 29},
        ParseCase{"1.5e-1 ", "f0.15", "", 6},
        ParseCase{"1e+2 ", "null", "ERROR: Number: Expected a number for exponent, found '+'\n", 3},
        ParseCase{"[1x, 2]", "[null,i2]", "ERROR: Number: unexpected character 'x'\n", 7},
        ParseCase{"[1, nul]", "[]",
                  "ERROR: Null: Expected 'null', found 'nul]'\nERROR: Array: Expected ',' or ']', found 'n'\n", 4},
        ParseCase{"[tru]", "[]",
                  "ERROR: Bool: Expected 'true' or 'false', found 'tru]'\n"
                  "ERROR: Array: Expected ',' or ']', found 't'\n",
                  1},
        ParseCase{"\"a\\u00e4b\"", "s\"a\\u00e4b\"", "", 10},
        ParseCase{"\"\\u00g4\"", "s\"\"", "ERROR: String: Expected hex character in unicode escape, found 'g'\n", 2},
        ParseCase{"\"q\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "s\"q\"\\/\b\f\n\r\t\"", "", 19},
        ParseCase{"\"a\\xb\"", "s\"a\\b\"", "", 6},                  // unknown escape: one backslash
        ParseCase{" \t\r\n[ 1 ,\r\n2 ]\r\n", "[i1,i2]", "", 14},      // Windows line ends
        ParseCase{"1-2 ", "i1", "", 3},                                // longest valid prefix
        ParseCase{"- ", "i0", "", 1},                                  // no digits at all
        ParseCase{"12345678901 ", "i2147483647", "", 11},              // 11 digits: clamped
        ParseCase{"-12345678901 ", "i-2147483648", "", 12},
        ParseCase{"1e99999 ", "finf", "", 7},
        ParseCase{"1.0e-99999 ", "f0", "", 10},
        ParseCase{"0e99999 ", "f0", "", 7},
        ParseCase{"1e ", "f1", "", 2},                                 // exponent without digits
        ParseCase{"@", "null", "ERROR: Parse: Unknown starting character '@'\n", 0},
        ParseCase{"", "null", "ERROR: Parse: Unknown starting character ''\n", 0},
        // Texts that end too early stop at the end and never read past it.
        ParseCase{"12", "null", "ERROR: Number: unexpected character ''\n", 2},
        ParseCase{"\"abc", "s\"abc\"", "ERROR: String: Expected closing quote, found ''\n", 4},
        ParseCase{"\"abc\\", "s\"abc\"", "ERROR: String: Expected closing quote, found ''\n", 5},
        ParseCase{"\"\\u12", "s\"\"", "ERROR: String: Expected hex character in unicode escape, found ''\n", 2},
        ParseCase{"[1,", "[]",
                  "ERROR: Parse: Unknown starting character ''\nERROR: Array: Expected ',' or ']', found ''\n", 3},
        ParseCase{"[", "[]",
                  "ERROR: Parse: Unknown starting character ''\nERROR: Array: Expected ',' or ']', found ''\n", 1},
        ParseCase{"[1,]", "[i1,null]", "ERROR: Parse: Unknown starting character ']'\n", 4},
        ParseCase{"{\"a\" 1}", "{}", "Error: Object: Expected colon, found '1'\n", 5},
        ParseCase{"{\"a\":1 \"b\":2}", "{}", "ERROR: Object: Expected comma, found '\"'\n", 7},
        ParseCase{"{\"a\":", "{}", "ERROR: Parse: Unknown starting character ''\nERROR: Object: Expected comma, found ''\n",
                  5}));

TEST(Json, ObjectMembersKeysAndDuplicates)
{
    size_t offset = 0;
    JsonValue v = JsonValue::Parse(R"({"name": "A\"B", "n": 1, true: "x", "n": 2, "k\u00e4": true} tail)", offset);
    ASSERT_EQ(v.GetKind(), JsonValue::Object);
    EXPECT_EQ(v["name"].ToString(), "A\\\"B"); // ToString escapes again
    EXPECT_EQ(v["n"].ToInt(), 2);               // a later member replaces an earlier one
    EXPECT_EQ(v[""].ToString(), "x");           // a key that is not a String is the empty key
    EXPECT_TRUE(v["k\\\\u00e4"].ToBool());      // keys are stored escaped
    EXPECT_EQ(v["missing"].GetKind(), JsonValue::Null);
    EXPECT_EQ(offset, 60u); // nothing after the first value is read
}

TEST(Json, ObjectColonAndCommaErrorsKeepWhatWasRead)
{
    size_t offset = 0;
    testing::internal::CaptureStderr();
    JsonValue v = JsonValue::Parse(R"({"a": 1 "b": 2})", offset);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(v.GetKind(), JsonValue::Object);
    EXPECT_EQ(v["a"].ToInt(), 1);
    EXPECT_EQ(v["b"].GetKind(), JsonValue::Null);
}

TEST(Json, AccessorsConvertAndGrow)
{
    JsonValue v(3);
    EXPECT_EQ(v.Length(), -1);
    EXPECT_EQ(v.ToString(), "");
    v[size_t(2)] = JsonValue(std::string("x"));
    EXPECT_EQ(v.GetKind(), JsonValue::Array);
    EXPECT_EQ(v.Length(), 3);
    EXPECT_EQ(v[size_t(0)].GetKind(), JsonValue::Null);
    v["k"] = JsonValue(1.5);
    EXPECT_EQ(v.GetKind(), JsonValue::Object);
    EXPECT_EQ(v["k"].ToInt(), 0); // a Float is no Integer

    JsonValue digits(std::string("42"));
    EXPECT_EQ(digits.ToInt(), 0);

    JsonValue moved = std::move(v);
    EXPECT_EQ(v.GetKind(), JsonValue::Null); // NOLINT: moved-from is defined as Null
    JsonValue copy = moved;
    copy["k"] = JsonValue(2);
    EXPECT_EQ(moved["k"].GetKind(), JsonValue::Float); // copies are deep

    // Assigning a member to its own container must not read freed memory.
    JsonValue outer;
    outer["inner"]["x"] = JsonValue(5);
    outer = std::move(outer["inner"]);
    EXPECT_EQ(outer["x"].ToInt(), 5);
}

TEST(Json, EscapeJson)
{
    EXPECT_EQ(EscapeJson("a\b\t\n\f\r\"\\/\x01\xc3\xa4"), "a\\b\\t\\n\\f\\r\\\"\\\\/\x01\xc3\xa4");
}

TEST(Json, DeepNestingGivesTheErrorValueWithoutExhaustingTheStack)
{
    for (const char* open : {"[", "{\"a\":"})
    {
        std::string deep;
        for (int i = 0; i < 100000; ++i)
            deep += open;
        size_t offset = 0;
        testing::internal::CaptureStderr();
        const JsonValue v = JsonValue::Parse(deep, offset);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(v.GetKind(), JsonValue::Null) << open;
        EXPECT_EQ(offset, 0u);
        EXPECT_NE(errors.find("Nesting deeper than 64 levels"), std::string::npos);
    }
    // The limit itself is still read.
    const std::string ok = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
    size_t offset = 0;
    EXPECT_EQ(JsonValue::Parse(ok, offset).GetKind(), JsonValue::Array);
    EXPECT_EQ(offset, ok.size());
    const std::string over = "[" + ok + "]";
    offset = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(JsonValue::Parse(over, offset).GetKind(), JsonValue::Null);
    testing::internal::GetCapturedStderr();
}

TEST(Json, TextsAboveTheCapAreRefused)
{
    std::string big = "[" + std::string(kMaxJsonText, ' ') + "]";
    size_t offset = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(JsonValue::Parse(big, offset).GetKind(), JsonValue::Null);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("larger than 1048576"), std::string::npos);
    big.resize(kMaxJsonText - 1);
    big += "]";
    offset = 0;
    EXPECT_EQ(JsonValue::Parse(big, offset).GetKind(), JsonValue::Array);
}

// Every prefix of a real list is read without passing its end (the sanitizer build watches the
// reads: each prefix lives in a buffer of exactly its own length).
TEST(Json, EveryPrefixStaysInsideTheText)
{
    const std::string list =
        R"([{"name":"Radio \"Eins\"","language":"de","favorite":"0","stream_url":"https://a.example/x.mp3"},)"
        R"({"name":"K\u00e4se","n":-1.5e-3,"t":true,"f":false,"z":null,"d":1,"a":[1,{}]}])";
    for (size_t len = 0; len <= list.size(); ++len)
    {
        std::unique_ptr<char[]> exact(new char[len ? len : 1]);
        std::copy(list.data(), list.data() + len, exact.get());
        size_t offset = 0;
        testing::internal::CaptureStderr();
        JsonValue::Parse(std::string_view(exact.get(), len), offset);
        testing::internal::GetCapturedStderr();
        EXPECT_LE(offset, len);
    }
}

} // namespace
