// The page may call exactly three of the shell's own commands: the file and folder chooser and
// the event subscription. Checked over the front end as it is embedded and over the script the
// shell injects, so a build that starts calling another shell command fails here, before the
// host would refuse it at run time.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <string_view>

#include "bridge/bridge_script.hpp"
#include "context/asset_table.hpp"

namespace corvane::context {
AssetTable product_assets();
}

using namespace corvane;

namespace {

constexpr std::string_view prefix = "plugin:";

// Every shell command named in the text, as "plugin:family|command". A name that is not
// written out whole in one string (built from pieces at run time) is reported with what
// follows the prefix.
std::set<std::string> shell_commands_in(std::string_view text) {
    static const std::regex whole_name(R"(plugin:[\w-]+\|[\w-]+(?=["'`]))");
    std::set<std::string> found;
    for (auto at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
        const auto piece = text.substr(at, 80);
        std::match_results<std::string_view::const_iterator> match;
        if (std::regex_search(piece.begin(), piece.end(), match, whole_name, std::regex_constants::match_continuous)) {
            found.insert(match.str());
        } else {
            found.insert("(built at run time) " + std::string(piece.substr(0, 24)));
        }
    }
    return found;
}

std::size_t count(std::string_view text, std::string_view word) {
    std::size_t n = 0;
    for (auto at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(FrontEndGrant, FindsWholeNamesAndFlagsNamesBuiltAtRunTime) {
    EXPECT_EQ(shell_commands_in(R"(a("plugin:dialog|open",x);b('plugin:event|listen'))"),
              (std::set<std::string>{"plugin:dialog|open", "plugin:event|listen"}));
    for (const char* text :
         {R"(a("plugin:window|"+x))", R"(a(`plugin:${f}|open`))", R"(a("plugin:"+f))", "plugin:dialog|open"}) {
        auto found = shell_commands_in(text);
        ASSERT_EQ(found.size(), 1u) << text;
        EXPECT_TRUE(found.begin()->starts_with("(built at run time)")) << text;
    }
}

TEST(FrontEndGrant, TheEmbeddedFrontEndCallsOnlyTheChooserAndTheEventSubscription) {
    context::AssetProvider provider(context::product_assets());
    const auto table = context::product_assets();
    std::set<std::string> used;
    std::size_t command_doors = 0;
    for (const auto& entry : table.entries) {
        auto bytes = provider.get(entry.path);
        ASSERT_TRUE(bytes) << entry.path;
        for (const auto& name : shell_commands_in(*bytes)) used.insert(name);
        command_doors += count(*bytes, "messageHandlers");
    }
    EXPECT_EQ(used, (std::set<std::string>{"plugin:dialog|open", "plugin:event|listen", "plugin:event|unlisten"}));
    // Every command goes through the injected script's one door, so no other road can name one.
    EXPECT_EQ(command_doors, 0u);
}

TEST(FrontEndGrant, TheInjectedBridgeScriptCallsNoCommandAndHasOneDoor) {
    for (const bool test_seams : {false, true}) {
        const std::string script = bridge::bridge_script("0123456789abcdef0123456789abcdef", test_seams);
        EXPECT_TRUE(shell_commands_in(script).empty());
        EXPECT_EQ(count(script, "messageHandlers"), 1u);
        EXPECT_EQ(count(script, "postMessage"), 1u);
        EXPECT_EQ(count(script, "0123456789abcdef0123456789abcdef"), 1u)
            << "the page key is named once, outside every function";
        EXPECT_EQ(count(script, "postRaw"), test_seams ? 1u : 0u);
    }
}
