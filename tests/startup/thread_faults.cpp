// Preloaded into the client by the start-up failure tests to make one step fail on purpose.
// Threads are counted from the context thread (the first one asked for with an 8 MiB
// stack, number 1); the libraries' own threads made before it do not count.
//   CORVANE_FAULT_THREAD=N         the Nth thread cannot be created
//   CORVANE_FAULT_THREAD_MEMORY=N  every allocation on the Nth thread fails
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace {

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;
std::atomic<int> created{0};
thread_local bool allocations_fail = false;

int configured(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}

struct Start {
    void* (*routine)(void*);
    void* argument;
};

void* start_without_memory(void* data) {
    Start start = *static_cast<Start*>(data);
    std::free(data);
    allocations_fail = true;
    return start.routine(start.argument);
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) {
    static auto next = reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
    std::size_t stack_bytes = 0;
    if (attributes) pthread_attr_getstacksize(attributes, &stack_bytes);
    if (created.load() == 0 && stack_bytes != context_stack_bytes) return next(thread, attributes, routine, argument);
    const int number = ++created;
    if (number == configured("CORVANE_FAULT_THREAD")) return EAGAIN;
    if (number == configured("CORVANE_FAULT_THREAD_MEMORY")) {
        auto* start = static_cast<Start*>(std::malloc(sizeof(Start)));
        *start = Start{routine, argument};
        return next(thread, attributes, start_without_memory, start);
    }
    return next(thread, attributes, routine, argument);
}

void* operator new(std::size_t size) {
    if (allocations_fail) throw std::bad_alloc();
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
