// The record reader and the exact pretty form (the file and the two commands on this
// system: posix/preferences_file_test.cpp).
#include <gtest/gtest.h>

#include "main/preferences.hpp"

using namespace corvane;
using command::Json;
using desktop::Preferences;
using platform::Environment;

namespace {

// An argument of {} means absent, while "" means present but empty. The tests depend on the two
// staying different.
Preferences make(std::optional<std::string> executable, std::optional<std::string> cwd, std::optional<bool> tray) {
    return Preferences{std::move(executable), std::move(cwd), tray};
}

// ---------------------------------------------------------------------------------
// The strict reader over text.

struct ReadCase {
    const char* name;
    // A std::string and not a C string, because one row holds a NUL: std::string("{}\0", 3) keeps
    // its third byte, which must be reported as trailing.
    std::string input;
    std::optional<Preferences> record;  // expected record, or
    // Left empty when a record is expected; the table test does not look at it then.
    std::string error;                  // the expected failure text
};

const std::string BOM = "\xEF\xBB\xBF";
// The order is that of the record's fields, which is also the order of the values in the array
// form. Both the text tests and the parsed-value tests build their unknown-field errors from it.
const char* const KEYS_LIST = "expected one of `executable`, `cwd`, `closeToTray`";

// Accepted inputs come first, then refused ones. A record may be an object with members in any
// order or left out, or an array of exactly three values in field order. Null and a missing member
// both give an absent field, but a null still counts as a use of its key, so
// {"closeToTray":null,"closeToTray":true} is refused as a duplicate.
std::vector<ReadCase> read_cases() {
    // Lines and columns start at 1, and a wrong value or key is reported where it begins: in
    // {"cwd":5} the 5 is column 8, and in {"cwd":"a","cwd":"b"} the second key opens at column 12.
    // Text that ends early is reported at its last character, so {"cwd": gives column 7 and an
    // empty file column 0. A broken literal or escape points at the first character that does not
    // fit: in {"cwd":nul} that is the brace at column 11.
    return {
        {"empty object", "{}", Preferences{}, ""},
        {"all three", R"({"executable":"/opt/corvane","cwd":"/home/ann/proj","closeToTray":false})",
         make("/opt/corvane", "/home/ann/proj", false), ""},
        {"nulls are absent", R"({"executable":null,"cwd":null,"closeToTray":null})", Preferences{}, ""},
        {"array of null, null, false", "[null,null,false]", make({}, {}, false), ""},
        {"array of three values", R"(["a", "b", true])", make("a", "b", true), ""},
        {"white space around", " \t\r\n{\"cwd\": \"\"}\n\r\t ", make({}, "", {}), ""},
        {"empty text is present", R"({"executable":""})", make("", {}, {}), ""},
        {"windows path", R"({"cwd":"C:\\Users\\ann"})", make({}, "C:\\Users\\ann", {}), ""},
        {"escapes", R"({"cwd":"\u00e9\ud83d\ude00\n\"\/\\\t"})", make({}, "\xC3\xA9\xF0\x9F\x98\x80\n\"/\\\t", {}), ""},
        {"raw non-ASCII", "{\"cwd\":\"/home/zo\xC3\xAB/\xE3\x83\x97\"}", make({}, "/home/zo\xC3\xAB/\xE3\x83\x97", {}),
         ""},
        {"keys in another order", R"({"closeToTray":true,"cwd":"x"})", make({}, "x", true), ""},

        {"empty file", "", std::nullopt, "EOF while parsing a value at line 1 column 0"},
        {"only white space", "  \n ", std::nullopt, "EOF while parsing a value at line 2 column 1"},
        {"byte-order mark", BOM + "{}", std::nullopt, "unexpected byte-order mark at line 1 column 1"},
        {"unknown member", R"({"theme":"dark"})", std::nullopt,
         std::string("unknown field `theme`, ") + KEYS_LIST + " at line 1 column 2"},
        {"unknown member on line 2", "{\n  \"cwd\": null,\n  \"theme\": 1\n}", std::nullopt,
         std::string("unknown field `theme`, ") + KEYS_LIST + " at line 3 column 3"},
        {"keys are case-sensitive", R"({"CWD":null})", std::nullopt,
         std::string("unknown field `CWD`, ") + KEYS_LIST + " at line 1 column 2"},
        {"duplicate key", R"({"cwd":"a","cwd":"b"})", std::nullopt, "duplicate field `cwd` at line 1 column 12"},
        {"duplicate null key", R"({"closeToTray":null,"closeToTray":true})", std::nullopt,
         "duplicate field `closeToTray` at line 1 column 21"},
        {"number for text", R"({"cwd":5})", std::nullopt,
         "invalid type: integer `5`, expected a string at line 1 column 8"},
        {"text for boolean", R"({"closeToTray":"yes"})", std::nullopt,
         "invalid type: string `\"yes\"`, expected a boolean at line 1 column 16"},
        {"boolean for text", R"({"executable":true})", std::nullopt,
         "invalid type: boolean `true`, expected a string at line 1 column 15"},
        {"object for text", R"({"cwd":{"a":1}})", std::nullopt,
         "invalid type: map, expected a string at line 1 column 8"},
        {"array for text", R"({"cwd":[]})", std::nullopt,
         "invalid type: sequence, expected a string at line 1 column 8"},
        {"number for boolean in array", "[null,null,0]", std::nullopt,
         "invalid type: integer `0`, expected a boolean at line 1 column 12"},
        {"empty array", "[]", std::nullopt,
         "invalid length 0, expected struct Preferences with 3 elements at line 1 column 2"},
        {"array of two", "[null, null]", std::nullopt,
         "invalid length 2, expected struct Preferences with 3 elements at line 1 column 12"},
        {"array of four", "[null,null,null,null]", std::nullopt,
         "invalid length: more than 3 elements, expected struct Preferences with 3 elements at line 1 column 17"},
        {"a text", R"("prefs")", std::nullopt,
         "invalid type: string `\"prefs\"`, expected struct Preferences at line 1 column 1"},
        {"a number", " 42", std::nullopt, "invalid type: integer `42`, expected struct Preferences at line 1 column 2"},
        {"null", "null", std::nullopt, "invalid type: null, expected struct Preferences at line 1 column 1"},
        {"true", "true", std::nullopt, "invalid type: boolean `true`, expected struct Preferences at line 1 column 1"},
        {"two objects", "{} {}", std::nullopt, "trailing characters at line 1 column 4"},
        {"a character after", "{}x", std::nullopt, "trailing characters at line 1 column 3"},
        {"trailing on a later line", "{}\n\n  x", std::nullopt, "trailing characters at line 3 column 3"},
        {"NUL after", std::string("{}\0", 3), std::nullopt, "trailing characters at line 1 column 3"},
        {"raw control character", "{\"cwd\":\"a\x01\"}", std::nullopt,
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 10"},
        {"raw line feed in text", "{\"cwd\":\"a\nb\"}", std::nullopt,
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 10"},
        {"lone leading surrogate", R"({"cwd":"\ud800"})", std::nullopt,
         "lone leading surrogate in hex escape at line 1 column 9"},
        {"leading surrogate then text", R"({"cwd":"\ud800\u0041"})", std::nullopt,
         "lone leading surrogate in hex escape at line 1 column 9"},
        {"lone trailing surrogate", R"({"cwd":"\udc00"})", std::nullopt,
         "lone trailing surrogate in hex escape at line 1 column 9"},
        {"bad escape", R"({"cwd":"\x"})", std::nullopt, "invalid escape at line 1 column 10"},
        {"bad hex", R"({"cwd":"\u12g4"})", std::nullopt, "invalid escape at line 1 column 13"},
        {"invalid UTF-8", "{\"cwd\":\"\xFF\"}", std::nullopt, "invalid UTF-8 in string at line 1 column 9"},
        {"overlong UTF-8", "{\"cwd\":\"\xC0\xAF\"}", std::nullopt, "invalid UTF-8 in string at line 1 column 9"},
        {"encoded surrogate", "{\"cwd\":\"\xED\xA0\x80\"}", std::nullopt, "invalid UTF-8 in string at line 1 column 9"},
        {"unterminated text", R"({"cwd":"abc)", std::nullopt, "EOF while parsing a string at line 1 column 11"},
        {"unterminated object", R"({"cwd":null)", std::nullopt, "EOF while parsing an object at line 1 column 11"},
        {"unterminated array", "[null,null,false", std::nullopt, "EOF while parsing a list at line 1 column 16"},
        {"missing value", R"({"cwd":)", std::nullopt, "EOF while parsing a value at line 1 column 7"},
        {"trailing comma in object", R"({"cwd":null,})", std::nullopt, "trailing comma at line 1 column 13"},
        {"trailing comma in array", "[null,null,null,]", std::nullopt, "trailing comma at line 1 column 17"},
        {"missing colon", R"({"cwd" null})", std::nullopt, "expected `:` at line 1 column 8"},
        {"missing comma", R"({"cwd":null "executable":null})", std::nullopt, "expected `,` or `}` at line 1 column 13"},
        {"unquoted key", "{cwd:null}", std::nullopt, "key must be a string at line 1 column 2"},
        {"single quotes", "{'cwd':null}", std::nullopt, "key must be a string at line 1 column 2"},
        {"bad literal", R"({"cwd":nul})", std::nullopt, "expected ident at line 1 column 11"},
        {"bad value", R"({"cwd":undefined})", std::nullopt, "expected value at line 1 column 8"},
        {"number too large", R"({"closeToTray":1e400})", std::nullopt, "number out of range at line 1 column 16"},
        {"bad number", R"({"closeToTray":-})", std::nullopt, "invalid number at line 1 column 17"},
        {"comment", "{} // note", std::nullopt, "trailing characters at line 1 column 4"},
    };
}

TEST(PreferencesReader, Table) {
    for (const auto& c : read_cases()) {
        // The inputs are hard to tell apart in a failure message, so the row's name is attached to
        // whatever fails below.
        SCOPED_TRACE(c.name);
        auto result = desktop::parse_preferences(c.input);
        // The presence of a record decides which outcome is required. An empty Preferences{} is
        // still a record, so "{}" must succeed.
        if (c.record) {
            // Asserted so that the value is not read from a failed result. A failure here ends the
            // whole table, whereas a wrong record or text lets the later rows run.
            ASSERT_TRUE(result.ok()) << result.error();
            EXPECT_EQ(*result, *c.record);
        } else {
            ASSERT_FALSE(result.ok());
            // The full text is compared, position included, so a change of wording in the reader
            // has to be made in the table too.
            EXPECT_EQ(result.error(), c.error);
        }
    }
}

// The same rules applied to a value that is already parsed. There is no text to point into, so the
// errors are those of the reader without " at line ... column ...".
TEST(PreferencesReader, ParsedValueRules) {
    struct Case {
        Json value;
        std::optional<Preferences> record;
        std::string error;
    };
    // One message differs from the text reader's: four elements give "invalid length 4" here,
    // because the size is known. The text reader reports "more than 3 elements" where the fourth
    // one begins, at column 17 of [null,null,null,null].
    const std::vector<Case> cases = {
        {Json::object(), Preferences{}, ""},
        {Json{{"executable", "e"}, {"cwd", nullptr}, {"closeToTray", true}}, make("e", {}, true), ""},
        {Json::array({nullptr, nullptr, false}), make({}, {}, false), ""},
        {Json{{"theme", 1}}, std::nullopt, std::string("unknown field `theme`, ") + KEYS_LIST},
        {Json{{"cwd", 5}}, std::nullopt, "invalid type: integer `5`, expected a string"},
        {Json{{"closeToTray", "no"}}, std::nullopt, "invalid type: string `\"no\"`, expected a boolean"},
        {Json::array({nullptr, nullptr}), std::nullopt,
         "invalid length 2, expected struct Preferences with 3 elements"},
        {Json::array({nullptr, nullptr, nullptr, nullptr}), std::nullopt,
         "invalid length 4, expected struct Preferences with 3 elements"},
        {Json("x"), std::nullopt, "invalid type: string `\"x\"`, expected struct Preferences"},
        {Json(nullptr), std::nullopt, "invalid type: null, expected struct Preferences"},
    };
    for (const auto& c : cases) {
        // These rows have no name, so the value itself, written as JSON, identifies the one that
        // failed.
        SCOPED_TRACE(c.value.dump());
        auto result = desktop::preferences_from_json(c.value);
        if (c.record) {
            ASSERT_TRUE(result.ok()) << result.error();
            EXPECT_EQ(*result, *c.record);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), c.error);
        }
    }
}

// ---------------------------------------------------------------------------------
// The exact pretty form.

TEST(PreferencesWriter, AllAbsentIsThreeNulls) {
    // Absent fields are written as null and not left out. The form is fixed to two spaces of
    // indent, field order and no line feed after the closing brace.
    EXPECT_EQ(desktop::write_preferences(Preferences{}),
              "{\n  \"executable\": null,\n  \"cwd\": null,\n  \"closeToTray\": null\n}");
}

TEST(PreferencesWriter, AllPresentExactBytes) {
    // Covers what must be escaped and what must not: backslashes and quotes get a backslash, while
    // the slash and the two UTF-8 bytes of the accented letter go out unchanged.
    auto record = make("C:\\Users\\ann\\corvane.exe", "/home/zo\xC3\xAB/\"q\"", false);
    // The expected text is escaped twice, once for JSON and once for C++: four backslashes here
    // are two in the output and stand for one in the path.
    EXPECT_EQ(desktop::write_preferences(record),
              "{\n  \"executable\": \"C:\\\\Users\\\\ann\\\\corvane.exe\",\n"
              "  \"cwd\": \"/home/zo\xC3\xAB/\\\"q\\\"\",\n  \"closeToTray\": false\n}");
}

TEST(PreferencesWriter, ControlCharactersEscaped) {
    auto record = make(std::string("a\n\t\r\b\f\x01\x1f\x7f", 9), std::nullopt, true);
    EXPECT_EQ(desktop::write_preferences(record),
              "{\n  \"executable\": \"a\\n\\t\\r\\b\\f\\u0001\\u001f\x7f\",\n  \"cwd\": null,\n"
              "  \"closeToTray\": true\n}");
}

TEST(PreferencesWriter, ReadsBackUnchanged) {
    // The records are chosen for what a round trip could lose: absent fields against an empty
    // text, backslashes at the start of a path, a four-byte character and a control character that
    // has to be escaped.
    for (const auto& record : {Preferences{}, make("C:\\a\\b.exe", "", true), make({}, "\xF0\x9F\x98\x80 \x01", false),
                               make("\\\\?\\C:\\x", "/tmp/x", {})}) {
        // Goes through the strict reader, so this also shows that the writer's output for these
        // records is accepted by it, nulls included.
        auto back = desktop::parse_preferences(desktop::write_preferences(record));
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, record);
    }
}

TEST(PreferencesWriter, CommandResultHasAllThreeKeys) {
    // The command's answer keeps absent fields as null members too, so a client finds the same
    // three keys whether or not anything was saved.
    EXPECT_EQ(desktop::preferences_to_json(Preferences{}),
              (Json{{"executable", nullptr}, {"cwd", nullptr}, {"closeToTray", nullptr}}));
    // With values present the types must carry over: false stays a boolean and is not confused
    // with an absent setting.
    EXPECT_EQ(desktop::preferences_to_json(make("e", "c", false)),
              (Json{{"executable", "e"}, {"cwd", "c"}, {"closeToTray", false}}));
}

}  // namespace
