// Splits a byte stream into lines: a line ends at a line feed, which is removed together
// with one carriage return right before it; a last line without a line feed keeps all its
// bytes. Lines have no length limit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane::engine {

class LineSplitter {
public:
    static constexpr std::size_t KEPT_LINE_BYTES = 1 << 20;

    // Calls `on_line(std::string_view)` for every line completed by `bytes`; the view lasts
    // until the call returns. Stops as soon as `on_line` answers false, and then answers
    // false itself.
    template <class OnLine>
    bool feed(std::string_view bytes, OnLine&& on_line) {
        while (!bytes.empty()) {
            auto end = bytes.find('\n');
            if (end == std::string_view::npos) {
                pending_.append(bytes);
                return true;
            }
            std::string_view line = bytes.substr(0, end);
            bytes.remove_prefix(end + 1);
            if (!pending_.empty()) {
                // The buffer keeps its capacity from line to line: long lines cost no
                // allocation each.
                pending_.append(line);
                line = pending_;
            }
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            bool go_on = on_line(line);
            pending_.clear();
            // A long line's buffer is not kept: the host holds no more than the line at hand.
            if (pending_.capacity() > KEPT_LINE_BYTES) std::string().swap(pending_);
            if (!go_on) return false;
        }
        return true;
    }

    // At the end of the stream: the unfinished last line, if any bytes are left.
    std::optional<std::string> finish() {
        if (pending_.empty()) return std::nullopt;
        return std::exchange(pending_, {});
    }

private:
    std::string pending_;
};

}  // namespace corvane::engine
