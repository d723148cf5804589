/*
 * Covers browsing a domain through WNetOpenEnum, WNetEnumResource and WNetCloseEnum over a scratch
 * network of machines. A handle is opened on a domain container, read repeatedly until
 * ERROR_NO_MORE_ITEMS, then closed exactly once. Names come back as "\\" plus the upper-cased
 * machine name in sorted order ("nb-02" becomes "\\NB-02" after "\\DT-01"). Domains match without
 * regard to case, and hidden machines are left out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/network.h"
#include "platform/testing/scratch.h"

namespace {

using namespace win;

class BrowseList : public ::testing::Test {
  protected:
    // Three KALCORP machines, one in PARTNERS, and QUIET in "kalcorp" but hidden; QUIET never
    // appears, so hidden excludes a machine even when its domain matches. ADMIN is the machine the
    // calls act for.
    void SetUp() override {
        for (const char* name : {"nb-02", "ADMIN", "DT-01"})
            net_.AddMachine(name)->SetSetting("identity", "domain", "KALCORP");
        net_.AddMachine("OUTSIDER")->SetSetting("identity", "domain", "PARTNERS");
        auto hidden = net_.AddMachine("QUIET");
        hidden->SetSetting("identity", "domain", "kalcorp");
        hidden->SetSetting("network", "hidden", "yes");
        net_.UseMachine("ADMIN");
    }
    // The domain is copied into a string because lpRemoteName is a non-const char*.
    DWORD Open(const char* domain, HANDLE& handle, DWORD usage = 0) {
        std::string name = domain;
        NETRESOURCE container{};
        container.lpRemoteName = name.data();
        return WNetOpenEnum(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, usage, &container, &handle);
    }
    // Every remote name, asking `perCall` entries at a time into a buffer of `size` bytes.
    std::vector<std::string> All(HANDLE handle, DWORD perCall, DWORD size, DWORD& last) {
        // One element more than size / sizeof(NETRESOURCE), so the vector holds at least `size`
        // bytes.
        std::vector<NETRESOURCE> buffer(size / sizeof(NETRESOURCE) + 1);
        std::vector<std::string> names;
        // Bounds the loop so an enumeration that never reports its end cannot hang the test; three
        // names at one per call need four calls.
        for (int guard = 0; guard < 20; ++guard) {
            // Reset on every call because WNetEnumResource overwrites both with what it returned.
            DWORD count = perCall, bytes = size;
            last = WNetEnumResource(handle, &count, buffer.data(), &bytes);
            if (last != NO_ERROR) break;
            for (DWORD i = 0; i < count; ++i) {
                EXPECT_EQ(buffer[i].dwDisplayType, RESOURCEDISPLAYTYPE_SERVER);
                names.emplace_back(buffer[i].lpRemoteName);
            }
        }
        return names;
    }
    plat::testing::ScratchNetwork net_;
};

TEST_F(BrowseList, ListsTheDomainsVisibleMachinesUntilNoMoreItems) {
    const std::vector<std::string> kalcorp = {"\\\\ADMIN", "\\\\DT-01", "\\\\NB-02"};
    struct Case {
        const char* domain;
        DWORD perCall, size;
        std::vector<std::string> names;
    } cases[] = {
        {"KALCORP", 0xFFFFFFFF, 16384, kalcorp},
        {"kalcorp", 1, 16384, kalcorp},
        {"KALCORP", 0xFFFFFFFF, 200, kalcorp},  // one entry a call
        {"PARTNERS", 0xFFFFFFFF, 16384, {"\\\\OUTSIDER"}},
        {"NOBODY", 0xFFFFFFFF, 16384, {}},
    };
    for (const auto& c : cases) {
        HANDLE handle = nullptr;
        ASSERT_EQ(Open(c.domain, handle), NO_ERROR) << c.domain;
        DWORD last = 0;
        EXPECT_EQ(All(handle, c.perCall, c.size, last), c.names) << c.domain << " " << c.size;
        EXPECT_EQ(last, static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
        EXPECT_EQ(WNetCloseEnum(handle), NO_ERROR);
    }
}

// A buffer of exactly one NETRESOURCE leaves no room for the entry's strings, so the call reports
// ERROR_MORE_DATA and a larger size. A retry with that size returns the first entry, ADMIN, so the
// refused call did not move the position on.
TEST_F(BrowseList, ABufferTooSmallForOneEntrySaysHowMuchIsNeeded) {
    HANDLE handle = nullptr;
    ASSERT_EQ(Open("KALCORP", handle), NO_ERROR);
    std::vector<NETRESOURCE> buffer(8);
    DWORD count = 0xFFFFFFFF, size = sizeof(NETRESOURCE);
    EXPECT_EQ(WNetEnumResource(handle, &count, buffer.data(), &size),
              static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_GT(size, sizeof(NETRESOURCE));
    EXPECT_EQ(WNetEnumResource(handle, &count, buffer.data(), &size), NO_ERROR);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(buffer[0].lpRemoteName, "\\\\ADMIN");
    EXPECT_STREQ(buffer[0].lpProvider, "Microsoft Windows Network");
    WNetCloseEnum(handle);
    // Only the first close succeeds; after it, both closing and reading the handle give
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(WNetCloseEnum(handle), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << "closed once";
    EXPECT_EQ(WNetEnumResource(handle, &count, buffer.data(), &size),
              static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A null container or an empty name is no container. With RESOURCEUSAGE_CONNECTABLE the open
// succeeds but lists nothing, because the machines are containers. With the browser off on the
// current machine, opening fails with ERROR_NO_NETWORK.
TEST_F(BrowseList, RefusalsOfTheOpen) {
    HANDLE handle = nullptr;
    EXPECT_EQ(WNetOpenEnum(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, nullptr, &handle),
              ERROR_NOT_CONTAINER);
    EXPECT_EQ(Open("", handle), ERROR_NOT_CONTAINER);
    ASSERT_EQ(Open("KALCORP", handle, RESOURCEUSAGE_CONNECTABLE), NO_ERROR);
    DWORD last = 0;
    EXPECT_TRUE(All(handle, 0xFFFFFFFF, 4096, last).empty()) << "machines are containers";
    WNetCloseEnum(handle);
    net_.UseMachine("ADMIN")->SetSetting("network", "browser", "off");
    EXPECT_EQ(Open("KALCORP", handle), ERROR_NO_NETWORK);
}

}  // namespace
