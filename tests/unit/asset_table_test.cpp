/*
 * Checks how a request path becomes an embedded asset. The lookup tests run against a three-entry
 * table built in memory, and one more against a table with no entries. The front-end test then
 * reads the product's own table, follows the asset paths its page names and expects each to
 * decode. The last test pins the content security policy to its exact text.
 */
#include <gtest/gtest.h>

#include "context/app_context.hpp"
#include "context/asset_table.hpp"
#include "support/asset_encoding.hpp"

namespace corvane::context {
AssetTable product_assets();
}

using namespace corvane::context;

namespace {

// A tiny table built the way the embed step builds one, so fallbacks can be checked on known data.
struct Fixture {
    // The entries hold bare pointers into the encoded strings, so strings, entries and table are
    // all static and outlive any provider built on them. The last number of an entry is the length
    // before encoding: 3 for a{}, 2 for js, 6 for <page>.
    static const AssetTable& table() {
        static const std::string page = encode_asset("<page>"), css = encode_asset("a{}"), js = encode_asset("js");
        auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
        static const AssetEntry entries[] = {
            {"/assets/app.css", bytes(css), css.size(), 3},
            {"/assets/app.js", bytes(js), js.size(), 2},
            {"/index.html", bytes(page), page.size(), 6},
        };
        static const AssetTable table{entries};
        return table;
    }
};

}  // namespace

TEST(AssetLookup, ResolvesPathsWithTheFallbacksInOrder) {
    AssetProvider provider(Fixture::table());
    struct Case {
        const char* requested;
        const char* served;
        const char* type;
    } cases[] = {
        {"/index.html", "/index.html", "text/html"},
        {"index.html", "/index.html", "text/html"},
        {"/assets/app.js", "/assets/app.js", "text/javascript"},
        {"\\assets\\app.css", "/assets/app.css", "text/css"},
        {"/index", "/index.html", "text/html"},          // P + ".html"
        {"/", "/index.html", "text/html"},               // P + "index.html" via the page fallback
        {"/settings", "/index.html", "text/html"},       // a front-end page name
        {"/Assets/App.js", "/index.html", "text/html"},  // case matters
    };
    for (const auto& c : cases) {
        auto served = provider.resolve(c.requested);
        ASSERT_TRUE(served) << c.requested;
        EXPECT_EQ(served->path, c.served) << c.requested;
        EXPECT_EQ(served->content_type, c.type) << c.requested;
    }
    // The provider's get answers with the decoded text, and with nothing for an unknown path,
    // where resolve served the page for /Assets/App.js.
    EXPECT_EQ(provider.get("/assets/app.css").value(), "a{}");
    EXPECT_FALSE(provider.get("/missing"));
}

TEST(AssetLookup, AnswersNothingWithoutThePage) {
    static const AssetEntry none[] = {{"/other.js", nullptr, 0, 0}};
    // C++ has no zero-length arrays, so the table is a span of length 0 over an array of one
    // entry.
    AssetProvider provider(AssetTable{std::span<const AssetEntry>(none, 0)});
    EXPECT_FALSE(provider.resolve("/index.html"));
}

TEST(EmbeddedFrontEnd, HoldsThePageAndTheAssetsItReferences) {
    AssetProvider provider(product_assets());
    auto page = provider.get("/index.html");
    ASSERT_TRUE(page);
    EXPECT_NE(page->find("<div id=\"root\"></div>"), std::string::npos);
    EXPECT_NE(page->find("<title>Corvane</title>"), std::string::npos);
    // Every asset the page names is in the table and decodes.
    std::size_t at = 0;
    int referenced = 0;
    // Each match starts at the opening quote: with it at 10 and the closing one at 23, the path is
    // the 12 characters from 11.
    while ((at = page->find("\"/assets/", at)) != std::string::npos) {
        auto end = page->find('"', at + 1);
        auto path = page->substr(at + 1, end - at - 1);
        EXPECT_TRUE(provider.get(path)) << path;
        ++referenced;
        at = end;
    }
    // The exact count also fails the test if the search matched nothing and the loop checked no
    // asset.
    EXPECT_EQ(referenced, 2);
}

TEST(ContentPolicy, HasTheSixDirectivesInOrder) {
    EXPECT_EQ(content_security_policy(),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
              "font-src 'self'; connect-src corvane-ipc: corvane-ipc://localhost");
}
