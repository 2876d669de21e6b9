// The preferences file and the two commands on POSIX: XDG folders, permission bits,
// links and errno texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "main/preferences.hpp"
#include "platform/app_folders.hpp"
#include "platform/environment.hpp"
#include "platform/os_error.hpp"
#include "platform/runtime.hpp"
#include "support/recording_shell.hpp"

using namespace corvane;
using command::Json;
using desktop::Preferences;
using platform::Environment;

namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the chosen name over the six X's in place, so it needs a writable string,
        // and path_ can be set only after the call.
        std::string pattern = (fs::temp_directory_path() / "corvane-prefs-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // A test may have taken permission bits away, so the owner's are put back before the
        // removal. Both calls report through `ec`, since an exception must not leave a destructor.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A file that cannot be opened reads as an empty string, so a comparison with expected bytes fails
// without an exception.
std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The parent folder must already exist: the stream does not create it, and a failed open goes
// unreported here.
void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

const std::string BOM = "\xEF\xBB\xBF";
// The tail of the unknown-field message, with the names as they are spelled in the JSON.
const char* const KEYS_LIST = "expected one of `executable`, `cwd`, `closeToTray`";

Preferences make(std::optional<std::string> executable, std::optional<std::string> cwd, std::optional<bool> tray) {
    return Preferences{std::move(executable), std::move(cwd), tray};
}

// ---------------------------------------------------------------------------------
// Folders and the error text.

TEST(AppFolders, ConfigAndLogFolders) {
    // With HOME alone, the default `.config` below it is used.
    EXPECT_EQ(platform::config_folder(Environment{{"HOME", "/home/ann"}}).value(),
              fs::path("/home/ann/.config/ai.corvane.desktop"));
    EXPECT_EQ(platform::config_folder(Environment{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}}).value(),
              fs::path("/cfg/ai.corvane.desktop"));
    // An absolute XDG folder is enough by itself; HOME is not needed then.
    EXPECT_EQ(platform::config_folder(Environment{{"XDG_CONFIG_HOME", "/cfg"}}).value(),
              fs::path("/cfg/ai.corvane.desktop"));
    // An XDG variable that is empty, or relative as in the next check, counts as unset, so the
    // folder falls back to the one below HOME.
    EXPECT_EQ(platform::config_folder(Environment{{"HOME", "/h"}, {"XDG_CONFIG_HOME", ""}}).value(),
              fs::path("/h/.config/ai.corvane.desktop"));
    EXPECT_EQ(platform::config_folder(Environment{{"HOME", "/h"}, {"XDG_CONFIG_HOME", "relative"}}).value(),
              fs::path("/h/.config/ai.corvane.desktop"));
    // Logs belong to the state folder and get a `logs` folder of their own, with the same choice
    // between XDG variable and HOME.
    EXPECT_EQ(platform::log_folder(Environment{{"HOME", "/home/ann"}}).value(),
              fs::path("/home/ann/.local/state/ai.corvane.desktop/logs"));
    EXPECT_EQ(platform::log_folder(Environment{{"XDG_STATE_HOME", "/st"}}).value(),
              fs::path("/st/ai.corvane.desktop/logs"));
}

// An empty or relative HOME is as good as none. Each text names the XDG variable that belongs to
// the folder asked for.
TEST(AppFolders, UnknownPathWithoutHome) {
    const std::string config_text = "unknown path: neither XDG_CONFIG_HOME nor HOME is set to an absolute folder";
    for (const auto& env :
         {Environment{}, Environment{{"HOME", ""}}, Environment{{"HOME", ""}, {"XDG_CONFIG_HOME", ""}},
          Environment{{"HOME", "relative/home"}}}) {
        auto folder = platform::config_folder(env);
        ASSERT_FALSE(folder.ok());
        EXPECT_EQ(folder.error(), config_text);
        EXPECT_EQ(platform::log_folder(env).error(),
                  "unknown path: neither XDG_STATE_HOME nor HOME is set to an absolute folder");
    }
    // Load and save pass the folder's error on as it is, without the "Cannot read" or "Cannot
    // save" opening that errors about the file have.
    EXPECT_EQ(desktop::load_preferences(Environment{}).error(), config_text);
    EXPECT_EQ(desktop::save_preferences(Preferences{}, Environment{}).error(), config_text);
}

TEST(OsError, EnglishTextWithCode) {
    EXPECT_EQ(platform::os_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(platform::os_error_text(EACCES), "Permission denied (os error 13)");
    // A number the system has no text for still gives a message, and the code appears in both
    // halves of it.
    EXPECT_EQ(platform::os_error_text(99999), "Unknown error 99999 (os error 99999)");
}

TEST(Environment, SetEvenWhenEmpty) {
    // A variable set to nothing is different from one that is not set: `get` tells the two apart,
    // while `get_non_empty` treats both as absent.
    Environment env{{"A", ""}};
    EXPECT_EQ(env.get("A"), std::optional<std::string>(""));
    EXPECT_EQ(env.get_non_empty("A"), std::nullopt);
    EXPECT_EQ(env.get("B"), std::nullopt);
    env.unset("A");
    EXPECT_FALSE(env.contains("A"));
    ::setenv("CORVANE_TEST_EMPTY_VARIABLE", "", 1);
    // The difference must also survive the copy from the real process environment.
    EXPECT_EQ(Environment::from_process().get("CORVANE_TEST_EMPTY_VARIABLE"), std::optional<std::string>(""));
    ::unsetenv("CORVANE_TEST_EMPTY_VARIABLE");
}

// ---------------------------------------------------------------------------------
// The file.

struct PreferencesFile : ::testing::Test {
    // Must stay declared before `env`, whose initializer calls temp.path(); members are
    // initialized in the order of their declaration.
    TempFolder temp;
    // HOME points nowhere, so a test passes only if the XDG folder is the one used. Neither
    // `config` nor `nested` exists at the start, which makes a first save create every level.
    Environment env{{"HOME", "/nonexistent-home"}, {"XDG_CONFIG_HOME", (temp.path() / "config" / "nested").string()}};
    fs::path folder() const { return temp.path() / "config" / "nested" / "ai.corvane.desktop"; }
    fs::path file() const { return folder() / "preferences.json"; }
};

TEST_F(PreferencesFile, MissingFileIsAllAbsent) {
    auto loaded = desktop::load_preferences(env);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, Preferences{});
    EXPECT_FALSE(fs::exists(folder())) << "a load creates nothing";
}

TEST_F(PreferencesFile, SizeIsBoundedWhateverTheFileIs) {
    const std::size_t limit = desktop::MAX_PREFERENCES_BYTES;
    // Spaces before a JSON value are allowed, so limit - 2 of them plus the two bytes of `{}` make
    // a valid record of exactly the limit. One more space puts it a single byte over.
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
        // Removes a link left by the case before, never what it points to, so /dev/zero is not
        // touched.
        fs::remove_all(folder());
        fs::create_directories(folder());
        if (c.bytes) write_bytes(file(), *c.bytes);
        else fs::create_symlink("/dev/zero", file());
        // The device reports a size of 0, so a check of the file's size alone would let it
        // through; the bound has to hold while the bytes are read.
        auto loaded = desktop::load_preferences(env);
        if (c.accepted) {
            ASSERT_TRUE(loaded.ok()) << loaded.error();
            EXPECT_EQ(*loaded, Preferences{});
        } else {
            ASSERT_FALSE(loaded.ok());
            EXPECT_EQ(loaded.error(),
                      "Cannot read desktop preferences: " + file().string() + ": the file is larger than 1 MiB.");
        }
    }
}

TEST_F(PreferencesFile, SaveCreatesFoldersAndRoundTrips) {
    // Backslashes that JSON must escape, a non-ASCII letter as two UTF-8 bytes, and a `false` that
    // must not come back as absent.
    auto record = make("C:\\Users\\ann\\corvane.exe", "/home/zo\xC3\xAB", false);
    auto saved = desktop::save_preferences(record, env);
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(read_bytes(file()), desktop::write_preferences(record));
    auto loaded = desktop::load_preferences(env);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(*loaded, record);
    // Only the file is left: the temporary file was renamed.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"preferences.json"});
}

TEST_F(PreferencesFile, SaveReplacesAndKeepsPermissions) {
    ASSERT_TRUE(desktop::save_preferences(make("a", "b", true), env).ok());
    ::chmod(file().c_str(), 0640);
    // The second record has no values at all, so the bytes compared below also show that a save
    // replaces the old record and merges nothing from it.
    ASSERT_TRUE(desktop::save_preferences(Preferences{}, env).ok());
    EXPECT_EQ(read_bytes(file()), desktop::write_preferences(Preferences{}));
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    // The mask drops the file type from st_mode and keeps the permission and special bits. A
    // replacement file with default bits would not have exactly 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A save writes the file itself, never through a link, and keeps aside whatever stood
// there that could not be read as preferences.
TEST_F(PreferencesFile, SaveReplacesLinksAndKeepsUnreadableFilesAside) {
    // The target of the links lies outside the preferences folder, so a write that followed a link
    // would show up here.
    const fs::path elsewhere = temp.path() / "elsewhere";
    const std::string password_file = "root:x:0:0:root:/root:/bin/bash\n";
    const std::string valid_record = desktop::write_preferences(make("/old/corvane", {}, {}));
    const struct {
        const char* what;
        // Puts the case's obstacle at the path it is given; the loop below has already made the
        // parent folder.
        std::function<void(const fs::path& file)> place;
        // True where the old entry could not be read as a record. A link to a valid record and a
        // dangling link leave nothing worth keeping.
        bool kept_aside;
    } cases[] = {
        {"a link to a file that is no record",
         [&](const fs::path& f) {
             write_bytes(elsewhere, password_file);
             fs::create_symlink(elsewhere, f);
         },
         true},
        {"a link to a valid record",
         [&](const fs::path& f) {
             write_bytes(elsewhere, valid_record);
             fs::create_symlink(elsewhere, f);
         },
         false},
        {"a link loop", [](const fs::path& f) { fs::create_symlink(f.filename(), f); }, true},
        {"a dangling link", [](const fs::path& f) { fs::create_symlink("nowhere", f); }, false},
        {"a binary file",
         [](const fs::path& f) {
             // The length is given because the bytes contain a zero, at which a plain C string
             // would end. The literal is split because `E` is a hex digit and would otherwise be
             // taken into the \x7F escape.
             write_bytes(f, std::string("\x7F"
                                        "ELF\0\x01\xFF",
                                        7));
         },
         true},
        {"a file over the size limit",
         [](const fs::path& f) { write_bytes(f, std::string(desktop::MAX_PREFERENCES_BYTES + 1, ' ')); }, true},
    };
    const auto saved_record = make({}, "/w", {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the former file, its kept copy or the link target, so the order
        // of the cases does not matter.
        fs::remove_all(folder());
        fs::remove(elsewhere);
        fs::create_directories(folder());
        c.place(file());
        // symlink_status looks at the entry itself, so a link is recorded as a link even when it
        // loops or dangles.
        const auto before = fs::symlink_status(file()).type();
        const std::string elsewhere_before = fs::exists(elsewhere) ? read_bytes(elsewhere) : "";

        auto saved = desktop::save_preferences(saved_record, env);
        ASSERT_TRUE(saved.ok()) << saved.error();
        EXPECT_FALSE(fs::is_symlink(file()));
        EXPECT_EQ(read_bytes(file()), desktop::write_preferences(saved_record));
        if (fs::exists(elsewhere)) {
            EXPECT_EQ(read_bytes(elsewhere), elsewhere_before) << "a link's target is never written";
        }
        const fs::path kept = folder() / "preferences.json.unreadable";
        // Asks about the entry itself and not about a link's target, since a kept link counts
        // whether or not it leads anywhere.
        EXPECT_EQ(fs::exists(fs::symlink_status(kept)), c.kept_aside);
        if (c.kept_aside) {
            // A kept link must still be a link. The loop shows why the type is taken without
            // following: it points to `preferences.json`, which by now is the newly saved regular
            // file.
            EXPECT_EQ(fs::symlink_status(kept).type(), before) << "kept as it was, not copied";
        }
    }
}

TEST_F(PreferencesFile, UnreadableFileGivesSystemText) {
    fs::create_directories(file());  // a folder where the file should be
    auto loaded = desktop::load_preferences(env);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), "Cannot read desktop preferences: " + file().string() + ": Is a directory (os error 21)");
}

TEST_F(PreferencesFile, PermissionDeniedGivesSystemText) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ASSERT_TRUE(desktop::save_preferences(Preferences{}, env).ok());
    ::chmod(file().c_str(), 0);
    auto loaded = desktop::load_preferences(env);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(),
              "Cannot read desktop preferences: " + file().string() + ": Permission denied (os error 13)");
}

TEST_F(PreferencesFile, CorruptFileReportedAndUnchanged) {
    fs::create_directories(folder());
    // Each pair holds the file's bytes and a part of the message they must lead to. A repeated
    // field and a second value after the first are errors too: neither the last one nor the first
    // one wins.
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
        auto loaded = desktop::load_preferences(env);
        ASSERT_FALSE(loaded.ok());
        // rfind with position 0 can match only at the very start, so this is a test for a prefix.
        EXPECT_EQ(loaded.error().rfind("Cannot read desktop preferences: " + file().string() + ": ", 0), 0u)
            << loaded.error();
        EXPECT_NE(loaded.error().find(part), std::string::npos) << loaded.error();
        EXPECT_EQ(read_bytes(file()), bytes) << "a load never rewrites the file";
    }
}

TEST_F(PreferencesFile, FailedSaveKeepsOldFileAndLeavesNoTemporary) {
    // A rename cannot put a file in the place of a folder, so the save has to fail here, and what
    // the folder holds must survive.
    fs::create_directories(file() / "occupied");  // preferences.json is a non-empty folder
    auto saved = desktop::save_preferences(make("x", {}, {}), env);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), "Cannot save desktop preferences: " + file().string() + ": Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(file() / "occupied")) << "a folder is not kept aside";
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder())) ++entries;
    // The one entry is the `preferences.json` folder itself; a leftover temporary file or a kept
    // copy would make it two.
    EXPECT_EQ(entries, 1u);
}

TEST_F(PreferencesFile, FolderCannotBeCreated) {
    // A regular file stands where a parent folder is needed. The error then names the folder that
    // could not be made, not the preferences file.
    write_bytes(temp.path() / "config", "a file");
    auto saved = desktop::save_preferences(Preferences{}, env);
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(),
              "Cannot save desktop preferences: " + folder().string() + ": Not a directory (os error 20)");
}

// Without an XDG folder the configuration lives in the home folder, which a save never
// makes up: only the folders below an existing home are created.
TEST(PreferencesHome, SaveCreatesNothingOutsideAnExistingHome) {
    TempFolder temp;
    // Two levels are missing, so creating even the upper one, `gone`, is noticed by the check in
    // the loop.
    const fs::path missing_home = temp.path() / "gone" / "home";
    const struct {
        const char* what;
        Environment env;
        std::string load_error;  // empty: loads all absent
        std::string save_error;  // empty: saved
    } cases[] = {
        {"HOME unset", Environment{}, "unknown path: neither XDG_CONFIG_HOME nor HOME is set to an absolute folder",
         "unknown path: neither XDG_CONFIG_HOME nor HOME is set to an absolute folder"},
        {"HOME missing", Environment{{"HOME", missing_home.string()}}, "",
         "Cannot save desktop preferences: The home folder " + missing_home.string() + " does not exist."},
        {"HOME without .config", Environment{{"HOME", temp.path().string()}}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The load comes first, while no case has saved anything yet. With a missing home it still
        // succeeds with no values; only the save objects.
        auto loaded = desktop::load_preferences(c.env);
        EXPECT_EQ(loaded.ok() ? "" : loaded.error(), c.load_error);
        auto saved = desktop::save_preferences(Preferences{}, c.env);
        EXPECT_EQ(saved.ok() ? "" : saved.error(), c.save_error);
        EXPECT_FALSE(fs::exists(temp.path() / "gone")) << "nothing of a missing home is created";
    }
    // Written by the last case: `.config` did not exist, but its parent, the home folder, did.
    EXPECT_TRUE(fs::exists(temp.path() / ".config" / "ai.corvane.desktop" / "preferences.json"));
}

// ---------------------------------------------------------------------------------
// The two commands, through the dispatcher, on the process environment.

class ScopedVariable {
public:
    // Sets a variable of the process for the lifetime of the object. The old value is copied
    // first, because the text getenv points to may change with the next setenv.
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        // A variable that was set to nothing goes back to empty, and one that was not set is
        // removed again; the optional keeps the two apart.
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

// Runs the commands through a host on the real process environment. The order of the members
// matters: `config` needs the folder of `temp`, and `host` is built from `app` and `runtime`.
// Destruction goes the other way, so the variable is restored only after host and runtime are
// gone.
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
    // Absent values are answered as explicit nulls, so the caller finds all three keys in the
    // object.
    EXPECT_EQ(answer.value, (Json{{"executable", nullptr}, {"cwd", nullptr}, {"closeToTray", nullptr}}));
}

TEST_F(PreferencesCommands, SaveThenLoad) {
    auto saved = corvane::testing::call(
        host, "preferences_save",
        Json{{"preferences", {{"executable", "C:\\e.exe"}, {"cwd", "/w"}, {"closeToTray", false}}}});
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_TRUE(saved.value.is_null());
    // The exact text on disk: two spaces of indent, the fields in this order, no newline at the
    // end. The path C:\e.exe has its single backslash doubled by JSON.
    EXPECT_EQ(read_bytes(file()),
              "{\n  \"executable\": \"C:\\\\e.exe\",\n  \"cwd\": \"/w\",\n  \"closeToTray\": false\n}");
    auto loaded = corvane::testing::call(host, "preferences_load", Json::object());
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.value, (Json{{"executable", "C:\\e.exe"}, {"cwd", "/w"}, {"closeToTray", false}}));
}

TEST_F(PreferencesCommands, SaveArgumentErrors) {
    // The key is missing altogether, which gives a different text from the explicit null further
    // down.
    auto missing = corvane::testing::call(host, "preferences_save", Json::object());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error,
              "invalid args `preferences` for command `preferences_save`: "
              "command preferences_save missing required key preferences");
    auto unknown = corvane::testing::call(host, "preferences_save", Json{{"preferences", {{"theme", "dark"}}}});
    EXPECT_EQ(unknown.error, std::string("invalid args `preferences` for command `preferences_save`: "
                                         "unknown field `theme`, ") +
                                 KEYS_LIST);
    // A number is not turned into a boolean, not even 1.
    auto wrong = corvane::testing::call(host, "preferences_save", Json{{"preferences", {{"closeToTray", 1}}}});
    EXPECT_EQ(wrong.error,
              "invalid args `preferences` for command `preferences_save`: "
              "invalid type: integer `1`, expected a boolean");
    // A null in place of the whole record is refused; it does not stand for a record without
    // values.
    auto null = corvane::testing::call(host, "preferences_save", Json{{"preferences", nullptr}});
    EXPECT_EQ(null.error,
              "invalid args `preferences` for command `preferences_save`: "
              "invalid type: null, expected struct Preferences");
    EXPECT_FALSE(fs::exists(file())) << "a refused save writes nothing";
}

TEST_F(PreferencesCommands, LoadOfCorruptFileFails) {
    fs::create_directories(file().parent_path());
    // An array is measured against the record's three fields, and two elements are too few. The
    // text is 12 bytes long, so column 12 is the closing bracket, where the shortage becomes
    // known.
    write_bytes(file(), "[null, null]");
    auto loaded = corvane::testing::call(host, "preferences_load", Json::object());
    EXPECT_FALSE(loaded.ok);
    EXPECT_EQ(loaded.error, "Cannot read desktop preferences: " + file().string() +
                                ": invalid length 2, expected struct Preferences with 3 elements at line 1 column 12");
    // The failed command leaves the corrupt file as it was.
    EXPECT_EQ(read_bytes(file()), "[null, null]");
}

}  // namespace
