// At most one value per state type, registered once before the application runs and
// reachable by every handler and command until the process ends.
#pragma once

#include <any>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace corvane::command {

class StateRegistry {
public:
    template <class T, class... Args>
    T& manage(Args&&... args) {
        auto [it, inserted] = states_.try_emplace(std::type_index(typeid(T)));
        if (!inserted) {
            std::fprintf(stderr, "state for type %s is already managed\n", typeid(T).name());
            std::abort();
        }
        auto value = std::make_shared<T>(std::forward<Args>(args)...);
        it->second = value;
        return *value;
    }

    template <class T>
    T& get() const {
        auto it = states_.find(std::type_index(typeid(T)));
        if (it == states_.end()) {
            std::fprintf(stderr, "state for type %s is not managed\n", typeid(T).name());
            std::abort();
        }
        return *std::any_cast<const std::shared_ptr<T>&>(it->second);
    }

private:
    std::unordered_map<std::type_index, std::any> states_;
};

}  // namespace corvane::command
