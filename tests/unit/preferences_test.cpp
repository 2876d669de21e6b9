// The record reader, the exact pretty form, the file and the two commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "main/preferences.hpp"
#include "platform/app_folders.hpp"
#include "platform/environment.hpp"
#include "platform/os_error.hpp"
#include "platform/runtime.hpp"
#include "support/recording_shell.hpp"

using namespace corvane;
using host::Preferences;
using platform::Environment;
using command::Json;

namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "corvane-prefs-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

Preferences make(std::optional<std::string> executable, std::optional<std::string> cwd, std::optional<bool> tray) {
    return Preferences{std::move(executable), std::move(cwd), tray};
}

// ---------------------------------------------------------------------------------
// The strict reader over text.

struct ReadCase {
    const char* name;
    std::string input;
    std::optional<Preferences> record;  // expected record, or
    std::string error;                  // the expected failure text
};

const std::string BOM = "\xEF\xBB\xBF";
const char* const KEYS_LIST = "expected one of `executable`, `cwd`, `closeToTray`";

std::vector<ReadCase> read_cases() {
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
        {"raw non-ASCII", "{\"cwd\":\"/home/zo\xC3\xAB/\xE3\x83\x97\"}", make({}, "/home/zo\xC3\xAB/\xE3\x83\x97", {}), ""},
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
        {"number for text", R"({"cwd":5})", std::nullopt, "invalid type: integer `5`, expected a string at line 1 column 8"},
        {"text for boolean", R"({"closeToTray":"yes"})", std::nullopt,
         "invalid type: string `\"yes\"`, expected a boolean at line 1 column 16"},
        {"boolean for text", R"({"executable":true})", std::nullopt,
         "invalid type: boolean `true`, expected a string at line 1 column 15"},
        {"object for text", R"({"cwd":{"a":1}})", std::nullopt, "invalid type: map, expected a string at line 1 column 8"},
        {"array for text", R"({"cwd":[]})", std::nullopt, "invalid type: sequence, expected a string at line 1 column 8"},
        {"number for boolean in array", "[null,null,0]", std::nullopt,
         "invalid type: integer `0`, expected a boolean at line 1 column 12"},
        {"empty array", "[]", std::nullopt, "invalid length 0, expected struct Preferences with 3 elements at line 1 column 2"},
        {"array of two", "[null, null]", std::nullopt,
         "invalid length 2, expected struct Preferences with 3 elements at line 1 column 12"},
        {"array of four", "[null,null,null,null]", std::nullopt,
         "invalid length: more than 3 elements, expected struct Preferences with 3 elements at line 1 column 17"},
        {"a text", R"("prefs")", std::nullopt, "invalid type: string `\"prefs\"`, expected struct Preferences at line 1 column 1"},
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
        {"lone leading surrogate", R"({"cwd":"\ud800"})", std::nullopt, "lone leading surrogate in hex escape at line 1 column 9"},
        {"leading surrogate then text", R"({"cwd":"\ud800\u0041"})", std::nullopt,
         "lone leading surrogate in hex escape at line 1 column 9"},
        {"lone trailing surrogate", R"({"cwd":"\udc00"})", std::nullopt, "lone trailing surrogate in hex escape at line 1 column 9"},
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
        SCOPED_TRACE(c.name);
        auto result = host::parse_preferences(c.input);
        if (c.record) {
            ASSERT_TRUE(result.ok()) << result.error();
            EXPECT_EQ(*result, *c.record);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.error(), c.error);
        }
    }
}

TEST(PreferencesReader, ParsedValueRules) {
    struct Case {
        Json value;
        std::optional<Preferences> record;
        std::string error;
    };
    const std::vector<Case> cases = {
        {Json::object(), Preferences{}, ""},
        {Json{{"executable", "e"}, {"cwd", nullptr}, {"closeToTray", true}}, make("e", {}, true), ""},
        {Json::array({nullptr, nullptr, false}), make({}, {}, false), ""},
        {Json{{"theme", 1}}, std::nullopt, std::string("unknown field `theme`, ") + KEYS_LIST},
        {Json{{"cwd", 5}}, std::nullopt, "invalid type: integer `5`, expected a string"},
        {Json{{"closeToTray", "no"}}, std::nullopt, "invalid type: string `\"no\"`, expected a boolean"},
        {Json::array({nullptr, nullptr}), std::nullopt, "invalid length 2, expected struct Preferences with 3 elements"},
        {Json::array({nullptr, nullptr, nullptr, nullptr}), std::nullopt,
         "invalid length 4, expected struct Preferences with 3 elements"},
        {Json("x"), std::nullopt, "invalid type: string `\"x\"`, expected struct Preferences"},
        {Json(nullptr), std::nullopt, "invalid type: null, expected struct Preferences"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        auto result = host::preferences_from_json(c.value);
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
    EXPECT_EQ(host::write_preferences(Preferences{}),
              "{\n  \"executable\": null,\n  \"cwd\": null,\n  \"closeToTray\": null\n}");
}

TEST(PreferencesWriter, AllPresentExactBytes) {
    auto record = make("C:\\Users\\ann\\corvane.exe", "/home/zo\xC3\xAB/\"q\"", false);
    EXPECT_EQ(host::write_preferences(record),
              "{\n  \"executable\": \"C:\\\\Users\\\\ann\\\\corvane.exe\",\n"
              "  \"cwd\": \"/home/zo\xC3\xAB/\\\"q\\\"\",\n  \"closeToTray\": false\n}");
}

TEST(PreferencesWriter, ControlCharactersEscaped) {
    auto record = make(std::string("a\n\t\r\b\f\x01\x1f\x7f", 9), std::nullopt, true);
    EXPECT_EQ(host::write_preferences(record),
              "{\n  \"executable\": \"a\\n\\t\\r\\b\\f\\u0001\\u001f\x7f\",\n  \"cwd\": null,\n"
              "  \"closeToTray\": true\n}");
}

TEST(PreferencesWriter, ReadsBackUnchanged) {
    for (const auto& record : {Preferences{}, make("C:\\a\\b.exe", "", true), make({}, "\xF0\x9F\x98\x80 \x01", false),
                               make("\\\\?\\C:\\x", "/tmp/x", {})}) {
        auto back = host::parse_preferences(host::write_preferences(record));
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, record);
    }
}

TEST(PreferencesWriter, CommandResultHasAllThreeKeys) {
    EXPECT_EQ(host::preferences_to_json(Preferences{}),
              (Json{{"executable", nullptr}, {"cwd", nullptr}, {"closeToTray", nullptr}}));
    EXPECT_EQ(host::preferences_to_json(make("e", "c", false)),
              (Json{{"executable", "e"}, {"cwd", "c"}, {"closeToTray", false}}));
}

// ---------------------------------------------------------------------------------
// Folders and the error text.

TEST(AppFolders, ConfigAndLogFolders) {
    EXPECT_EQ(platform::config_folder(Environment{{"HOME", "/home/ann"}}).value(),
              fs::path("/home/ann/.config/ai.corvane.desktop"));
    EXPECT_EQ(platform::config_folder(Environment{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}}).value(),
              fs::path("/cfg/ai.corvane.desktop"));
    EXPECT_EQ(platform::config_folder(Environment{{"XDG_CONFIG_HOME", "/cfg"}}).value(), fs::path("/cfg/ai.corvane.desktop"));
    EXPECT_EQ(platform::config_folder(Environment{{"HOME", "/h"}, {"XDG_CONFIG_HOME", ""}}).value(),
              fs::path("/h/.config/ai.corvane.desktop"));
    EXPECT_EQ(platform::config_folder(Environment{{"HOME", "/h"}, {"XDG_CONFIG_HOME", "relative"}}).value(),
              fs::path("/h/.config/ai.corvane.desktop"));
    EXPECT_EQ(platform::log_folder(Environment{{"HOME", "/home/ann"}}).value(),
              fs::path("/home/ann/.local/state/ai.corvane.desktop/logs"));
    EXPECT_EQ(platform::log_folder(Environment{{"XDG_STATE_HOME", "/st"}}).value(), fs::path("/st/ai.corvane.desktop/logs"));
}

TEST(AppFolders, UnknownPathWithoutHome) {
    for (const auto& env : {Environment{}, Environment{{"HOME", ""}}, Environment{{"HOME", ""}, {"XDG_CONFIG_HOME", ""}}}) {
        auto folder = platform::config_folder(env);
        ASSERT_FALSE(folder.ok());
        EXPECT_EQ(folder.error(), "unknown path");
        EXPECT_EQ(platform::log_folder(env).error(), "unknown path");
    }
    EXPECT_EQ(host::load_preferences(Environment{}).error(), "unknown path");
    EXPECT_EQ(host::save_preferences(Preferences{}, Environment{}).error(), "unknown path");
}

TEST(OsError, EnglishTextWithCode) {
    EXPECT_EQ(platform::os_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(platform::os_error_text(EACCES), "Permission denied (os error 13)");
    EXPECT_EQ(platform::os_error_text(99999), "Unknown error 99999 (os error 99999)");
}

TEST(Environment, SetEvenWhenEmpty) {
    Environment env{{"A", ""}};
    EXPECT_EQ(env.get("A"), std::optional<std::string>(""));
    EXPECT_EQ(env.get_non_empty("A"), std::nullopt);
    EXPECT_EQ(env.get("B"), std::nullopt);
    env.unset("A");
    EXPECT_FALSE(env.contains("A"));
    ::setenv("CORVANE_TEST_EMPTY_VARIABLE", "", 1);
    EXPECT_EQ(Environment::from_process().get("CORVANE_TEST_EMPTY_VARIABLE"), std::optional<std::string>(""));
    ::unsetenv("CORVANE_TEST_EMPTY_VARIABLE");
}

// ---------------------------------------------------------------------------------
// The file.

struct PreferencesFile : ::testing::Test {
    TempFolder temp;
    Environment env{{"HOME", "/nonexistent-home"}, {"XDG_CONFIG_HOME", (temp.path() / "config" / "nested").string()}};
    fs::path folder() const { return temp.path() / "config" / "nested" / "ai.corvane.desktop"; }
    fs::path file() const { return folder() / "preferences.json"; }
};

TEST_F(PreferencesFile, MissingFileIsAllAbsent) {
    auto loaded = host::load_preferences(env);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, Preferences{});
    EXPECT_FALSE(fs::exists(folder())) << "a load creates nothing";
}

TEST_F(PreferencesFile, SizeIsBoundedWhateverTheFileIs) {
    const std::size_t limit = host::MAX_PREFERENCES_BYTES;
    const std::string padded_object = std::string(limit - 2, ' ') + "{}";
    const struct {
        const char* what;
        std::optional<std::string> bytes;  // none: a link to /dev/zero, which never ends
        bool accepted;
    } cases[] = {
        {"an object padded to the limit", padded_object, true},
        {"one byte more", padded_object + " ", false},
        {"a link to /dev/zero", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        fs::create_directories(folder());
        if (c.bytes) write_bytes(file(), *c.bytes);
        else fs::create_symlink("/dev/zero", file());
        auto loaded = host::load_preferences(env);
        if (c.accepted) {
            ASSERT_TRUE(loaded.ok()) << loaded.error();
            EXPECT_EQ(*loaded, Preferences{});
        } else {
            ASSERT_FALSE(loaded.ok());
            EXPECT_EQ(loaded.error(), "Cannot read desktop preferences: the file is larger than 1 MiB.");
        }
    }
}

TEST_F(PreferencesFile, SaveCreatesFoldersAndRoundTrips) {
    auto record = make("C:\\Users\\ann\\corvane.exe", "/home/zo\xC3\xAB", false);
    auto saved = host::save_preferences(record, env);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(read_bytes(file()), host::write_preferences(record));
    auto loaded = host::load_preferences(env);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, record);
    // Only the file is left: the temporary file was renamed.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"preferences.json"});
}

TEST_F(PreferencesFile, SaveReplacesAndKeepsPermissions) {
    ASSERT_TRUE(host::save_preferences(make("a", "b", true), env).ok());
    ::chmod(file().c_str(), 0640);
    ASSERT_TRUE(host::save_preferences(Preferences{}, env).ok());
    EXPECT_EQ(read_bytes(file()), host::write_preferences(Preferences{}));
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(PreferencesFile, SaveFollowsSymbolicLink) {
    fs::create_directories(folder());
    fs::path target = temp.path() / "dotfiles-prefs.json";
    write_bytes(target, "{}");
    fs::create_symlink(target, file());
    ASSERT_TRUE(host::save_preferences(make({}, "/w", {}), env).ok());
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(read_bytes(target), host::write_preferences(make({}, "/w", {})));
}

TEST_F(PreferencesFile, UnreadableFileGivesSystemText) {
    fs::create_directories(file());  // a folder where the file should be
    auto loaded = host::load_preferences(env);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), "Is a directory (os error 21)");
}

TEST_F(PreferencesFile, PermissionDeniedGivesSystemText) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ASSERT_TRUE(host::save_preferences(Preferences{}, env).ok());
    ::chmod(file().c_str(), 0);
    auto loaded = host::load_preferences(env);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), "Permission denied (os error 13)");
}

TEST_F(PreferencesFile, CorruptFileReportedAndUnchanged) {
    fs::create_directories(folder());
    const std::vector<std::pair<std::string, std::string>> corrupt = {
        {"{\"theme\":\"dark\"}", "unknown field `theme`"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {BOM + "{}", "byte-order mark"},
        {"{}{}", "trailing characters"},
        {"{\"cwd\":\"a\",\"cwd\":\"b\"}", "duplicate field `cwd`"},
    };
    for (const auto& [bytes, part] : corrupt) {
        SCOPED_TRACE(part);
        write_bytes(file(), bytes);
        auto loaded = host::load_preferences(env);
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().rfind("Cannot read desktop preferences: ", 0), 0u) << loaded.error();
        EXPECT_NE(loaded.error().find(part), std::string::npos) << loaded.error();
        EXPECT_EQ(read_bytes(file()), bytes) << "a load never rewrites the file";
    }
}

TEST_F(PreferencesFile, FailedSaveKeepsOldFileAndLeavesNoTemporary) {
    fs::create_directories(file() / "occupied");  // preferences.json is a non-empty folder
    auto saved = host::save_preferences(make("x", {}, {}), env);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(file() / "occupied"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder())) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST_F(PreferencesFile, FolderCannotBeCreated) {
    write_bytes(temp.path() / "config", "a file");
    auto saved = host::save_preferences(Preferences{}, env);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Not a directory (os error 20)");
}

// ---------------------------------------------------------------------------------
// The two commands, through the dispatcher, on the process environment.

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct PreferencesCommands : ::testing::Test {
    TempFolder temp;
    ScopedVariable config{"XDG_CONFIG_HOME", temp.path().string()};
    corvane::testing::RecordingApp app;
    platform::Runtime runtime{1, 1};
    command::Host host{app, runtime, nullptr};
    fs::path file() const { return temp.path() / "ai.corvane.desktop" / "preferences.json"; }
};

TEST_F(PreferencesCommands, LoadWithoutFileAnswersThreeNulls) {
    auto answer = corvane::testing::call(host, "preferences_load", Json::object());
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.value, (Json{{"executable", nullptr}, {"cwd", nullptr}, {"closeToTray", nullptr}}));
}

TEST_F(PreferencesCommands, SaveThenLoad) {
    auto saved = corvane::testing::call(host, "preferences_save",
                               Json{{"preferences", {{"executable", "C:\\e.exe"}, {"cwd", "/w"}, {"closeToTray", false}}}});
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_TRUE(saved.value.is_null());
    EXPECT_EQ(read_bytes(file()),
              "{\n  \"executable\": \"C:\\\\e.exe\",\n  \"cwd\": \"/w\",\n  \"closeToTray\": false\n}");
    auto loaded = corvane::testing::call(host, "preferences_load", Json::object());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.value, (Json{{"executable", "C:\\e.exe"}, {"cwd", "/w"}, {"closeToTray", false}}));
}

TEST_F(PreferencesCommands, SaveArgumentErrors) {
    auto missing = corvane::testing::call(host, "preferences_save", Json::object());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error,
              "invalid args `preferences` for command `preferences_save`: "
              "command preferences_save missing required key preferences");
    auto unknown = corvane::testing::call(host, "preferences_save", Json{{"preferences", {{"theme", "dark"}}}});
    EXPECT_EQ(unknown.error, std::string("invalid args `preferences` for command `preferences_save`: "
                                         "unknown field `theme`, ") + KEYS_LIST);
    auto wrong = corvane::testing::call(host, "preferences_save", Json{{"preferences", {{"closeToTray", 1}}}});
    EXPECT_EQ(wrong.error, "invalid args `preferences` for command `preferences_save`: "
                           "invalid type: integer `1`, expected a boolean");
    auto null = corvane::testing::call(host, "preferences_save", Json{{"preferences", nullptr}});
    EXPECT_EQ(null.error, "invalid args `preferences` for command `preferences_save`: "
                          "invalid type: null, expected struct Preferences");
    EXPECT_FALSE(fs::exists(file())) << "a refused save writes nothing";
}

TEST_F(PreferencesCommands, LoadOfCorruptFileFails) {
    fs::create_directories(file().parent_path());
    write_bytes(file(), "[null, null]");
    auto loaded = corvane::testing::call(host, "preferences_load", Json::object());
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.error, "Cannot read desktop preferences: invalid length 2, expected struct Preferences "
                            "with 3 elements at line 1 column 12");
    EXPECT_EQ(read_bytes(file()), "[null, null]");
}

}  // namespace
