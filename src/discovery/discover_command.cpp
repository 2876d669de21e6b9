#include "discovery/discover_command.hpp"

#include "command/command_args.hpp"
#include "discovery/engine_discovery.hpp"

namespace corvane::discovery {

asio::awaitable<Result<command::Json>> engine_discover_command(command::Host&, command::Invocation& call) {
    auto cwd = command::read_optional_text(call, "cwd");
    if (!cwd) co_return cwd.failure();
    const auto inputs = DiscoveryInputs::from_process();
    auto report = co_await discover_engines(std::move(*cwd), inputs);
    if (!report) co_return report.failure();
    // The responder's JSON keeps keys sorted; the page reads the parsed object.
    co_return command::Json(discovery_report_json(*report));
}

}  // namespace corvane::discovery
