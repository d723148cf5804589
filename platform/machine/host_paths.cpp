#include "platform/machine/host_paths.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace plat {

namespace {

// Windows paths resolved so far, by machine folder, code page and path: a view or the export
// asks for the same few files hundreds of times, and each resolution looks at every folder on
// the way.
struct Remembered {
    std::mutex mutex;
    std::unordered_map<std::string, fs::path> paths;
    std::atomic<unsigned> changes{0};
};
constexpr std::size_t kMaxPaths = 4096;

Remembered& State() {
    static auto* state = new Remembered;
    return *state;
}

}  // namespace

std::optional<fs::path> RememberedHostPath(const std::string& key) {
    std::lock_guard lock(State().mutex);
    auto it = State().paths.find(key);
    if (it == State().paths.end()) return std::nullopt;
    return it->second;
}

void RememberHostPath(std::string key, const fs::path& path) {
    std::lock_guard lock(State().mutex);
    if (State().paths.size() >= kMaxPaths) State().paths.clear();
    State().paths.emplace(std::move(key), path);
}

unsigned MachineFileChanges() {
    return State().changes.load(std::memory_order_acquire);
}

void ForgetHostPaths() {
    std::lock_guard lock(State().mutex);
    State().paths.clear();
    State().changes.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace plat
