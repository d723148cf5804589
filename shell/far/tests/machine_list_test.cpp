/*
 * Tests the control's machine list through three wrappers: Count (member 2), Name (member 1,
 * 1-based) and Refresh (member 16). The list comes from the browse list of the domain that the WMI
 * look-up gives. It is built on first use and rebuilt only by Refresh or a new control. A failed
 * look-up or enumeration leaves it empty until a later build succeeds.
 */
#include "shell/far/tests/far_fixture.h"

namespace kal::far::testing {
namespace {

using namespace win;

class MachineListTest : public FarTest {
  protected:
    LONG Count() { return Call(2, {Variant(Key(2))}).AsI4(); }
    std::string Name(LONG idx) { return Call(1, {Variant(idx), Variant(Key(1))}).AsString(); }
    LONG Refresh() { return Call(16, {Variant(Key(16))}).AsI4(); }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        // Indexes run from 1 to Count inclusive.
        for (LONG i = 1, n = Count(); i <= n; ++i) names.push_back(Name(i));
        return names;
    }
};

TEST_F(MachineListTest, TheDomainsMachinesAsTheBrowseListGivesThem) {
    // The unreachable machine is still listed; the other domain's and a hidden one are not.
    AddMachine("QUIET", "KALCORP")->SetSetting("network", "hidden", "yes");
    // Names sort by text: ADMIN, GONE, NB.
    EXPECT_EQ(Names(), (std::vector<std::string>{"ADMIN", "GONE", "NB"}));
    // 0, -1 and one past the end all give "".
    for (LONG idx : {0, -1, 4}) EXPECT_EQ(Name(idx), "") << idx;
    // Built once: a machine that joins is listed only after RefreshInf.
    AddMachine("LATE", "kalcorp");
    // LATE's lowercase domain matches, but the list built above is kept, so the count is still 3.
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Refresh(), 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"ADMIN", "GONE", "LATE", "NB"}));
}

TEST_F(MachineListTest, WorkgroupsDomainsOfNoneAndLists) {
    struct Case {
        const char* domain;  // as WMI gives it
        std::vector<std::string> names;
    } cases[] = {
        {"PARTNERS", {"PARTNER"}},
        {"partners.example.com", {"PARTNER"}},
        {"EMPTY.example", {}},
    };
    // A dotted domain is matched by its first label, so partners.example.com lists PARTNER; a
    // domain with no machines gives an empty list that Refresh still reports as 1.
    for (const auto& c : cases) {
        net_.WriteFile(admin_, "wmi/root_cimv2.mof", ComputerSystem(c.domain));
        // A new control, so the look-up reads the rewritten file.
        Create();
        EXPECT_EQ(Names(), c.names) << c.domain;
        EXPECT_EQ(Refresh(), 1) << c.domain;
    }
}

TEST_F(MachineListTest, AListLargerThanOneEnumerationBufferKeepsWholeNames) {
    std::vector<std::string> expected = {"ADMIN", "GONE", "NB"};
    for (int i = 0; i < 300; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "WS%03d", i);
        AddMachine(name, "KALCORP");
        expected.emplace_back(name);
    }
    const std::string longName = "A-MACHINE-WHOSE-NAME-IS-LONGER-THAN-THIRTY-ONE";
    AddMachine(longName, "KALCORP");
    // The long name sorts first, since '-' comes before 'D', and it is kept whole.
    expected.insert(expected.begin(), longName);
    EXPECT_EQ(Names(), expected);
}

TEST_F(MachineListTest, AFailedLookUpIsTriedAgain) {
    admin_->SetSetting("wmi", "access", "deny");
    // With WMI access denied, the look-up fails, Refresh returns 0 and the list is empty.
    EXPECT_EQ(Refresh(), 0);
    EXPECT_EQ(Count(), 0);
    admin_->SetSetting("wmi", "access", "allow");
    EXPECT_EQ(Count(), 3) << "the next list build looks the domain up again";
    EXPECT_EQ(Refresh(), 1);
    // A look-up that finds no domain has failed as well.
    net_.WriteFile(admin_, "wmi/root_cimv2.mof", ComputerSystem(""));
    Create();
    // An empty domain counts as a failed look-up too.
    EXPECT_EQ(Refresh(), 0);
    EXPECT_EQ(Name(1), "");
}

TEST_F(MachineListTest, AFailedEnumerationGivesAnEmptyList) {
    EXPECT_EQ(Count(), 3);
    // With the browser off, the enumeration fails and the list is emptied, not kept.
    admin_->SetSetting("network", "browser", "off");
    EXPECT_EQ(Refresh(), 0);
    EXPECT_EQ(Count(), 0);
    admin_->SetSetting("network", "browser", "on");
    EXPECT_EQ(Refresh(), 1);
    EXPECT_EQ(Count(), 3);
}

}  // namespace
}  // namespace kal::far::testing
