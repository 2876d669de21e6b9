// Failures are values: every host operation returns a Result, and a failure carries
// the one text that the command boundary answers with.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace corvane {

struct Failure {
    std::string text;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

template <class T>
class [[nodiscard]] Result {
public:
    // Asio's completion signatures need a default value; it is an empty failure, never a
    // value that could pass for success.
    Result() : state_(std::in_place_index<1>, Failure{}) {}
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const {
        assert(!ok());
        return std::get<1>(state_).text;
    }
    Failure failure() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const {
        assert(!ok());
        return std::get<1>(state_).text;
    }
    Failure failure() const { return std::get<1>(state_); }

private:
    // Held as Result<T> holds its value, so a misread failure is the same checked access.
    std::variant<std::monostate, Failure> state_;
};

}  // namespace corvane
