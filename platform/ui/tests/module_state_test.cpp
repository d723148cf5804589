#include "platform/ui/module_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

std::atomic<int> gLive{0};

struct ViewState {
    ViewState() { ++gLive; }
    ~ViewState() { --gLive; }
    std::string machineName;
};

TEST(ModuleState, OnePerThreadSharedWithinTheThread) {
    {
        plat::ui::ModuleState<ViewState> state;
        state->machineName = "PC01";
        EXPECT_EQ(state.Get().machineName, "PC01");  // a second instance on the thread sees it
        std::string seenByOther = "unset";
        std::thread other([&] {
            seenByOther = state->machineName;
            state->machineName = "PC02";
        });
        other.join();
        EXPECT_EQ(seenByOther, "");
        EXPECT_EQ(gLive.load(), 1);  // the other thread's went with its thread
        EXPECT_EQ(state->machineName, "PC01");

        state.Reset();
        EXPECT_EQ(gLive.load(), 0);
        EXPECT_EQ(state->machineName, "");
    }
    EXPECT_EQ(gLive.load(), 0);  // the module's end takes every thread's
}

TEST(ModuleState, TheModulesEndReleasesAThreadsStateItStillHolds) {
    auto* state = new plat::ui::ModuleState<ViewState>;
    std::atomic<bool> made{false}, done{false};
    std::thread worker([&] {
        (*state)->machineName = "x";
        made = true;
        while (!done) std::this_thread::yield();
    });
    while (!made) std::this_thread::yield();
    EXPECT_EQ(gLive.load(), 1);
    delete state;  // the module unloads while the thread lives
    EXPECT_EQ(gLive.load(), 0);
    done = true;
    worker.join();
    EXPECT_EQ(gLive.load(), 0);
}

}  // namespace
