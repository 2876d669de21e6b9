// The bridge core's side of the page: what reaches it, in which calls, and what it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bridge/bridge_script.hpp"
#include "bridge/content_policy.hpp"
#include "bridge/page_link.hpp"
#include "bridge/page_message.hpp"

using namespace corvane;
using bridge::PageLink;
using command::Json;
using namespace std::string_literals;

namespace {

// Runs posted work when told, and records the calls the link makes.
class RecordingScripts final : public bridge::PageScripts {
public:
    // Work is only queued here, so a test decides when the link's turn on the window layer comes
    // and can look at the state before it.
    void post(std::function<void()> work) override { posted.push_back(std::move(work)); }
    bool has_page() const override { return page; }
    // Keeps the byte count the link gave with the call, since the same number has to go back
    // through taken_by_page.
    void call_page(bridge::PageCall call, std::size_t bytes) override { scripts.push_back({std::move(call), bytes}); }

    // The queue is moved out before anything runs: work that posts more work then adds to a fresh
    // queue instead of growing the vector being walked, and the new items wait for the next run.
    void run_posted() {
        auto work = std::move(posted);
        posted.clear();
        for (auto& item : work) item();
    }

    // Runs posted work, then has the page take each call as the link makes it.
    void deliver_all(PageLink& link) {
        run_posted();
        // The size is read again on every pass because taken_by_page can make the link record
        // further calls. The walk starts at the first recorded call, so a second use on the same
        // object would report earlier calls as taken twice.
        for (std::size_t taken = 0; taken < scripts.size(); ++taken) link.taken_by_page(scripts[taken].bytes);
    }

    struct Script {
        bridge::PageCall call;
        std::size_t bytes;
    };
    // Set to false to stand for a window that has no page to call.
    bool page = true;
    std::vector<std::function<void()>> posted;
    std::vector<Script> scripts;
};

// Numbers in the calls below are unsigned where the page's would be: the call reader reads
// non-negative integers so.
class RecordingResponder final : public command::Responder {
public:
    void resolve(const Json& value) override { resolved = value; }
    void reject(const std::string& text) override { rejected = text; }
    // Two separate optionals let a test tell a resolved call from a rejected one, and both from a
    // call that got no answer.
    std::optional<Json> resolved;
    std::optional<std::string> rejected;
};

// Hands the link a command as the page would and returns the responder that recorded the answer.
// The optional handled receives whether the link took the command as one of its own.
std::shared_ptr<RecordingResponder> call(PageLink& link, const std::string& command, Json args,
                                         bool* handled = nullptr) {
    auto answer = std::make_shared<RecordingResponder>();
    command::Invocation invocation;
    invocation.command = command;
    invocation.args = std::move(args);
    invocation.responder = answer;
    const bool answered = link.answer_event_call(invocation);
    if (handled) *handled = answered;
    return answer;
}

TEST(PageLink, EventCallsAreAnsweredOnlyForKnownEventsAndNumbers) {
    RecordingScripts scripts;
    PageLink link(scripts, {"companion-view"});
    const std::string listen_refused = "plugin:event|listen expects the name of an event the host sends and a handler";
    const std::string unlisten_refused =
        "plugin:event|unlisten expects the name of an event the host sends and an event id";
    struct Case {
        std::string command;
        Json args;
        std::string refusal;  // empty: answered
    };
    const Case cases[] = {
        {"plugin:event|listen", {{"event", "companion-view"}, {"handler", 7u}}, ""},
        {"plugin:event|listen", {{"event", "unknown"}, {"handler", 7u}}, listen_refused},
        {"plugin:event|listen", {{"event", "companion-view"}, {"handler", -1}}, listen_refused},
        {"plugin:event|listen", {{"event", "companion-view"}}, listen_refused},
        {"plugin:event|listen", Json::array({"companion-view", 7}), listen_refused},
        {"plugin:event|unlisten", {{"event", "companion-view"}, {"eventId", 1u}}, ""},
        {"plugin:event|unlisten", {{"event", 5}, {"eventId", 1u}}, unlisten_refused},
        {"plugin:event|unlisten", {{"event", "companion-view"}, {"eventId", "1"}}, unlisten_refused},
    };
    for (const auto& c : cases) {
        auto answer = call(link, c.command, c.args);
        if (c.refusal.empty()) {
            EXPECT_TRUE(answer->resolved) << c.args.dump();
        } else {
            // An unset optional never equals a string, so a call that was resolved or left
            // unanswered fails here too.
            EXPECT_EQ(answer->rejected, c.refusal) << c.args.dump();
        }
    }
    // Starts as true so that the false expected below can only have come from the link.
    bool handled = true;
    call(link, "plugin:dialog|open", Json::object(), &handled);
    EXPECT_FALSE(handled);
}

TEST(PageLink, EventsReachTheirListenersOfTheCurrentPageOnly) {
    RecordingScripts scripts;
    PageLink link(scripts, {"a", "b"});
    // The listen call resolves with the event id, which the page would use to unlisten and which
    // comes back in every delivery.
    auto listened = call(link, "plugin:event|listen", {{"event", "a"}, {"handler", 3u}});
    ASSERT_TRUE(listened->resolved);
    (void)call(link, "plugin:event|listen", {{"event", "b"}, {"handler", 4u}});
    // Emitting only queues the event; the call is made when the posted work runs. The listener of
    // b, handler 4, must not appear in it.
    link.emit("a", {{"n", 1}});
    scripts.run_posted();
    ASSERT_EQ(scripts.scripts.size(), 1u);
    EXPECT_EQ(scripts.scripts[0].call.body, bridge::DELIVER_BODY);
    // The text is a list of pairs, each a callback number and its value. With event id 1 it would
    // read [[3,{"event":"a","id":1,"payload":{"n":1}}]].
    EXPECT_EQ(scripts.scripts[0].call.text,
              "[[3,{\"event\":\"a\",\"id\":" + listened->resolved->dump() + ",\"payload\":{\"n\":1}}]]");

    // A new page: listeners and channels of the old one are gone.
    auto old_page = link.calling_page();
    // The channel is opened while the old page is current, so the refused send below is due to the
    // page change and not to the argument.
    auto channel = old_page->channel({{"__corvaneChannel", 9u}});
    ASSERT_TRUE(channel);
    link.page_committed();
    link.emit("a", {{"n", 2}});
    EXPECT_EQ((*channel)->send("{}").error(), "The page that owned this channel has gone.");
    scripts.run_posted();
    // Still the one call from before the page change: neither the second emit nor the refused send
    // added another.
    EXPECT_EQ(scripts.scripts.size(), 1u);
}

TEST(PageLink, ChannelsNeedAChannelArgument) {
    RecordingScripts scripts;
    PageLink link(scripts, {});
    auto page = link.calling_page();
    // A channel argument is an object whose __corvaneChannel is a positive integer: a bare number,
    // an empty object, zero and a number in quotes are all refused with the same text.
    for (const Json& argument :
         {Json(5), Json::object(), Json{{"__corvaneChannel", 0u}}, Json{{"__corvaneChannel", "1"}}}) {
        auto channel = page->channel(argument);
        ASSERT_FALSE(channel) << argument.dump();
        EXPECT_EQ(channel.error(), "expected a channel");
    }
}

TEST(PageLink, MessagesLargerThanACallGoInPiecesCutBetweenCharacters) {
    RecordingScripts scripts;
    PageLink link(scripts, {});
    auto channel = *link.calling_page()->channel({{"__corvaneChannel", 5u}});
    // A two-byte character straddles the piece limit.
    std::string text(PageLink::MAX_DELIVERY_BYTES - 1, 'x');
    text += "\xC3\xA9";
    text += std::string(10, 'y');
    // Serialising adds a quote at each end. The opening quote and the x's come to exactly
    // MAX_DELIVERY_BYTES, the first piece; the two-byte character, ten y's and the closing quote
    // make a second piece of 13 bytes.
    const std::string message = Json(text).dump();
    ASSERT_TRUE(channel->send(message));
    ASSERT_TRUE(channel->send("{\"small\":1}"));
    // The page has to take calls as they come, because the link hands over only a limited number
    // before it waits.
    scripts.deliver_all(link);
    ASSERT_EQ(scripts.scripts.size(), 3u);
    std::string joined;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& call = scripts.scripts[i].call;
        // Only the last piece names the callback.
        EXPECT_EQ(call.body, i == 1 ? bridge::GATHER_LAST_BODY : bridge::GATHER_BODY) << i;
        EXPECT_EQ(call.callback, i == 1 ? 5u : 0u) << i;
        // The size reported for a piece is that of its text alone, so the pieces add up to the
        // message.
        EXPECT_EQ(scripts.scripts[i].bytes, call.text.size()) << i;
        bytes += scripts.scripts[i].bytes;
        joined += call.text;
    }
    EXPECT_EQ(joined, message);
    EXPECT_EQ(bytes, message.size());
    EXPECT_EQ(scripts.scripts[0].bytes, PageLink::MAX_DELIVERY_BYTES);  // the quote comes first
    EXPECT_EQ(scripts.scripts[2].call.body, bridge::DELIVER_BODY);
    // The small message is not joined to the last piece: it follows in an ordinary delivery call,
    // after the large one.
    EXPECT_EQ(scripts.scripts[2].call.text, "[[5,{\"small\":1}]]");
}

TEST(PageLink, SendersWaitWhileThePageFallsBehind) {
    RecordingScripts scripts;
    PageLink link(scripts, {});
    auto channel = *link.calling_page()->channel({{"__corvaneChannel", 1u}});
    // A send that crosses the waiting limit is still accepted. The limit shows in ready, which
    // turns false and asks the sender to hold back its next message.
    ASSERT_TRUE(channel->send(std::string(PageLink::MAX_WAITING_BYTES + 1, '1')));
    EXPECT_FALSE(channel->ready());
    bool resumed = false;
    channel->notify_when_ready([&] { resumed = true; });
    EXPECT_FALSE(resumed);
    // The callback runs once the page has taken enough for the waiting bytes to fall, with no
    // further send needed.
    scripts.deliver_all(link);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(channel->ready());
}

TEST(PageLink, CallsWaitForThePageAndNoneAreMadeForAPageThatHasGone) {
    RecordingScripts scripts;
    PageLink link(scripts, {});
    auto channel = *link.calling_page()->channel({{"__corvaneChannel", 2u}});
    // Three pieces of one message, then one call of small messages.
    ASSERT_TRUE(channel->send(Json(std::string(PageLink::MAX_DELIVERY_BYTES * 5 / 2, 'x')).dump()));
    // The large message is two and a half times the piece limit plus two quotes, so it makes three
    // pieces; this one makes the fourth call.
    ASSERT_TRUE(channel->send("{\"small\":1}"));
    scripts.run_posted();
    const auto with_page = PageLink::MAX_CALLS_WITH_PAGE;
    ASSERT_EQ(scripts.scripts.size(), with_page) << "the next calls wait until the page has taken one";
    // Each call taken lets the next one out until all four are made. With a limit of 2, the counts
    // before each step would be 2, 3, 4 and 4. The assertion comes first so that the index below
    // is valid.
    for (std::size_t taken = 0; taken < 4; ++taken) {
        ASSERT_EQ(scripts.scripts.size(), std::min<std::size_t>(4, taken + with_page)) << taken;
        link.taken_by_page(scripts.scripts[taken].bytes);
    }
    EXPECT_EQ(scripts.scripts.back().call.text, "[[2,{\"small\":1}]]");

    // Calls queued for a page that has gone are never made, and no longer hold senders up.
    ASSERT_TRUE(channel->send(std::string(PageLink::MAX_WAITING_BYTES + PageLink::MAX_DELIVERY_BYTES, '1')));
    // Fills the page's allowance again and leaves the rest of the message queued in the link, so
    // the page change has both kinds of call to deal with.
    scripts.run_posted();
    ASSERT_EQ(scripts.scripts.size(), 4 + with_page);
    EXPECT_FALSE(channel->ready());
    link.page_committed();
    auto fresh = *link.calling_page()->channel({{"__corvaneChannel", 1u}});
    EXPECT_TRUE(fresh->ready()) << "only the calls the old page still has count";
    // Calls already handed to the old page keep their places until they are reported as taken,
    // even after the new page is committed.
    for (std::size_t i = 4; i < 4 + with_page; ++i) link.taken_by_page(scripts.scripts[i].bytes);
    ASSERT_TRUE(fresh->send("{\"next\":1}"));
    scripts.run_posted();
    // Exactly one more call than before: places came free, yet nothing queued for the old page was
    // made.
    ASSERT_EQ(scripts.scripts.size(), 5 + with_page);
    EXPECT_EQ(scripts.scripts.back().call.text, "[[1,{\"next\":1}]]");
}

TEST(PageLink, MessagesThatComeWhileThePageHasItsCallsGoTogetherInTheNextCall) {
    RecordingScripts scripts;
    PageLink link(scripts, {});
    auto channel = *link.calling_page()->channel({{"__corvaneChannel", 3u}});
    const auto with_page = PageLink::MAX_CALLS_WITH_PAGE;
    // Each turn of the window layer brings one message, as a reader forwarding lines does.
    const auto send_in_its_own_turn = [&](int n) {
        // A fatal assertion inside a lambda leaves only the lambda, so the test itself would go
        // on.
        ASSERT_TRUE(channel->send("{\"n\":" + std::to_string(n) + "}"));
        scripts.run_posted();
    };
    // Uses up every place the page has, so that the four messages that follow must wait although
    // their posted work runs.
    for (std::size_t n = 0; n < with_page; ++n) send_in_its_own_turn(static_cast<int>(n));
    ASSERT_EQ(scripts.scripts.size(), with_page);
    for (int n = 10; n < 14; ++n) send_in_its_own_turn(n);
    EXPECT_EQ(scripts.scripts.size(), with_page) << "no call is made while the page has its calls";
    // Taking one call frees one place, and the link makes the next call from within taken_by_page,
    // without another posted turn. All four waiting messages share it, in the order sent.
    link.taken_by_page(scripts.scripts[0].bytes);
    ASSERT_EQ(scripts.scripts.size(), with_page + 1);
    EXPECT_EQ(scripts.scripts.back().call.text, "[[3,{\"n\":10}],[3,{\"n\":11}],[3,{\"n\":12}],[3,{\"n\":13}]]");
}

TEST(PageLink, WithoutAPageMessagesAreDroppedAndCountedAsTaken) {
    RecordingScripts scripts;
    scripts.page = false;
    PageLink link(scripts, {});
    auto channel = *link.calling_page()->channel({{"__corvaneChannel", 1u}});
    // One byte over the waiting limit: had the dropped bytes stayed counted, ready would be false
    // at the end.
    ASSERT_TRUE(channel->send(std::string(PageLink::MAX_WAITING_BYTES + 1, '1')));
    scripts.run_posted();
    EXPECT_TRUE(scripts.scripts.empty());
    EXPECT_TRUE(channel->ready());
}

TEST(PageMessage, IsAnsweredOnlyWithThePageKeyInFront) {
    const std::string key = "k3y";
    const std::string not_ours(bridge::NOT_OUR_PAGE_TEXT);
    struct Case {
        std::string text;
        std::string key;
        std::string command;  // empty: refused with `refusal`
        std::string refusal;
    };
    // The key comes first, followed either by a JSON call or by a line feed and the form with a
    // separate text. After a JSON call, a NUL and what follows it are ignored. An empty key
    // matches no message, though every text begins with it. The last case has exactly
    // MAX_CALL_BYTES after the key, so the key's own bytes count towards the limit.
    const Case cases[] = {
        {"k3y{\"cmd\":\"a\"}", key, "a", ""},
        {"k3y{\"cmd\":\"a\"}\0trailing"s, key, "a", ""},
        {"k3y\nmessage\n{\"cmd\":\"w\",\"args\":{}}\ntext", key, "w", ""},
        {"{\"cmd\":\"a\"}", key, "", not_ours},
        {"k3{\"cmd\":\"a\"}", key, "", not_ours},
        {"{\"cmd\":\"a\"}", "", "", not_ours},
        {"k3y[1]", key, "", std::string(bridge::INVALID_CALL_TEXT)},
        {"k3y" + std::string(bridge::MAX_CALL_BYTES, ' '), key, "", std::string(bridge::CALL_TOO_LARGE_TEXT)},
    };
    for (const auto& c : cases) {
        auto read = bridge::read_page_message(c.text, c.key);
        if (c.command.empty()) {
            ASSERT_FALSE(read) << c.text.substr(0, 40);
            EXPECT_EQ(read.error(), c.refusal);
        } else {
            ASSERT_TRUE(read) << read.error();
            EXPECT_EQ(read->command, c.command);
        }
    }
    auto with_text = bridge::read_page_message("k3y\nmessage\n{\"cmd\":\"w\",\"args\":{}}\ntext", key);
    ASSERT_TRUE(with_text);
    // The args object was empty: the text after the header line was added under the name given on
    // the first line.
    EXPECT_EQ(with_text->args["message"], "text");
}

TEST(ContentPolicy, HashSourceIsTheDigestInBase64) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFF\xFE\xFD", "//79"},
    };
    // One byte left over gives two characters and two equals signs: f is 0x66, bits 011001 and 10
    // padded with zeros, so 25 and 32, Z and g. The bytes above 0x7F check that they are read as
    // unsigned and that value 63 is written as a slash.
    for (const auto& [bytes, encoded] : cases) {
        const std::span<const unsigned char> span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EXPECT_EQ(bridge::base64(span), encoded);
    }
    const unsigned char digest[] = {0xFB, 0xFF};
    // The function encodes the digest it is given and does no hashing, so two bytes are enough:
    // 0xFB 0xFF splits into 62, 63 and 60, which are +, / and 8, plus one equals sign.
    EXPECT_EQ(bridge::script_hash_source(digest), "'sha256-+/8='");
    // The sources are added at the end of script-src, before its semicolon, in the order given;
    // the directives around it stay as they were.
    EXPECT_EQ(
        bridge::policy_with_script_sources("default-src 'self'; script-src 'self'; img-src data:", {"'a'", "'b'"}),
        "default-src 'self'; script-src 'self' 'a' 'b'; img-src data:");
}

}  // namespace
