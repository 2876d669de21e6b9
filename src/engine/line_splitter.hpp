// Splits a byte stream into lines: a line ends at a line feed, which is removed together
// with one carriage return right before it; a last line without a line feed keeps all its
// bytes. Lines have no length limit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::engine {

class LineSplitter {
public:
    // Calls `on_line(std::string&&)` for every line completed by `bytes`. Stops as soon as
    // `on_line` answers false, and then answers false itself.
    template <class OnLine>
    bool feed(std::string_view bytes, OnLine&& on_line) {
        while (!bytes.empty()) {
            auto end = bytes.find('\n');
            if (end == std::string_view::npos) {
                pending_.append(bytes);
                return true;
            }
            std::string line;
            if (pending_.empty()) {
                line.assign(bytes.substr(0, end));
            } else {
                pending_.append(bytes.substr(0, end));
                line = std::move(pending_);
                pending_.clear();
            }
            bytes.remove_prefix(end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!on_line(std::move(line))) return false;
        }
        return true;
    }

    // At the end of the stream: the unfinished last line, if any bytes are left.
    std::optional<std::string> finish() {
        if (pending_.empty()) return std::nullopt;
        std::string line = std::move(pending_);
        pending_.clear();
        return line;
    }

private:
    std::string pending_;
};

}  // namespace corvane::engine
