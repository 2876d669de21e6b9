/*
 * Checks the link first, then passes it to the host's browser launcher, and answers null once the
 * launcher reports success.
 */
#include "main/open_external.hpp"

#include "command/command_args.hpp"

namespace corvane::desktop {

bool is_openable_link(std::string_view url) {
    if (!url.starts_with("https://") && !url.starts_with("http://")) return false;
    // The explicit length 3 keeps the leading NUL in the set; without it the literal would end
    // there, and no character would be searched for.
    return url.find_first_of(std::string_view("\0\n\r", 3)) == std::string_view::npos;
}

asio::awaitable<Result<command::Json>> open_external_command(command::Host& host, command::Invocation& call) {
    auto url = command::read_text(call, "url");
    if (!url) co_return url.failure();
    if (!is_openable_link(*url)) co_return fail("Only HTTP and HTTPS links can be opened.");
    if (!host.launch_browser) co_return fail("Cannot open browser: no browser launcher");
    auto launched = co_await host.launch_browser(*url);
    if (!launched) co_return fail("Cannot open browser: " + launched.error());
    co_return command::Json(nullptr);
}

}  // namespace corvane::desktop
