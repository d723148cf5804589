/*
 * Keeps every module-state instance in one process-wide map keyed by owner and thread, guarded by
 * a single mutex. ThreadModuleSlot creates entries on first use and registers a thread_local
 * cleaner for the calling thread. The cleaner, Reset and Release remove entries under the lock,
 * then run the destroy functions after releasing it, so a destructor that reaches other module
 * states can take the mutex again.
 */
#include "platform/ui/module_state.h"

#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace plat::ui::detail {

namespace {

struct Slot {
    void* object = nullptr;
    SlotDestroy destroy = nullptr;
};
using Key = std::pair<const void*, std::thread::id>;

struct Slots {
    std::mutex mutex;
    std::map<Key, Slot> slots;
};

Slots& State() {
    static Slots* state = new Slots;  // outlives every thread's clean-up
    return *state;
}

void DestroyAll(std::vector<Slot>& doomed) {
    for (auto& slot : doomed) slot.destroy(slot.object);
}

// Destroys the thread's instances when the thread ends.
struct ThreadCleanup {
    ~ThreadCleanup() {
        std::vector<Slot> doomed;
        {
            auto& s = State();
            std::lock_guard lock(s.mutex);
            auto self = std::this_thread::get_id();
            for (auto it = s.slots.begin(); it != s.slots.end();) {
                if (it->first.second == self) {
                    doomed.push_back(it->second);
                    it = s.slots.erase(it);
                } else {
                    ++it;
                }
            }
        }
        DestroyAll(doomed);
    }
};

}  // namespace

void* ThreadModuleSlot(const void* owner, SlotCreate create, SlotDestroy destroy) {
    // Constructed on the thread's first call here; at thread exit its destructor removes the
    // entries for that thread's id, so a later thread that reuses the id never finds stale
    // instances.
    thread_local ThreadCleanup cleanup;
    Key key{owner, std::this_thread::get_id()};
    auto& s = State();
    {
        std::lock_guard lock(s.mutex);
        auto it = s.slots.find(key);
        if (it != s.slots.end()) return it->second.object;
    }
    // Made outside the lock: a state's constructor may use other module states.
    void* made = create();
    std::lock_guard lock(s.mutex);
    // Other threads never form this key, so none of them can insert it between the two locked
    // sections.
    s.slots.emplace(key, Slot{made, destroy});
    return made;
}

void ResetThreadModuleSlot(const void* owner) {
    Slot doomed;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        auto it = s.slots.find({owner, std::this_thread::get_id()});
        if (it == s.slots.end()) return;
        doomed = it->second;
        s.slots.erase(it);
    }
    doomed.destroy(doomed.object);
}

void ReleaseModuleSlots(const void* owner) {
    std::vector<Slot> doomed;
    {
        auto& s = State();
        std::lock_guard lock(s.mutex);
        for (auto it = s.slots.begin(); it != s.slots.end();) {
            if (it->first.first == owner) {
                doomed.push_back(it->second);
                it = s.slots.erase(it);
            } else {
                ++it;
            }
        }
    }
    DestroyAll(doomed);
}

}  // namespace plat::ui::detail
