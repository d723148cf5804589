// The collectors over the sample notebook's own repository. Its option-device classes belong to
// a provider that this test does not install, so those kinds fail as on a machine without it.
#include <gtest/gtest.h>

#include "views/parts/tests/parts_fixture.h"

namespace kal::parts::testing {
namespace {

// Runs the part collectors against a copy of the NB-SALES01 sample machine placed on the fixture's
// network. SetUp copies the sample and then names it as the current machine, so every collector in
// both tests reads that copy. The first test checks kinds filled from the Windows data and expects
// no boxes. The second checks the option-device kinds, whose rows keep only some fields, and
// expects three boxes.
class SampleNotebook : public PartsMachine {
  protected:
    void SetUp() override {
        PartsMachine::SetUp();
        net_.CopyMachine(plat::testing::SourcePath("samples/network/NB-SALES01"), "NB-SALES01");
        state_.machineName = "NB-SALES01";
    }
};

TEST_F(SampleNotebook, WindowsKindsReadTheSampleData) {
    EXPECT_EQ(CollectShown(PartKindId::kCpu),
              (Rows{{"1", "GenuineIntel", "Intel(R) Pentium(R) M processor 1600MHz",
                     "Model 9, Stepping 5", "1600", "U1"}}));
    EXPECT_EQ(CollectShown(PartKindId::kModem),
              (Rows{{"1", "COM3", "Agere Systems AC'97 Modem", "Agere Systems AC'97 Modem",
                     "PCI\\VEN_8086&DEV_24C6&SUBSYS_05251014&REV_03\\3&61AAA01&0&FE",
                     "Internal Modem"}}));
    Rows adapters = CollectShown(PartKindId::kNetworkAdapter);
    ASSERT_EQ(adapters.size(), 2u) << "the RAS adapter and the WAN miniport are left out";
    // Column 3 holds an address for the first adapter, while the wireless adapter at index 1 has
    // kNoValue there.
    EXPECT_EQ(adapters[0][3], "192.168.10.21");
    EXPECT_EQ(adapters[1][2], "Intel(R) PRO/Wireless 2200BG Network Connection");
    EXPECT_EQ(adapters[1][3], kNoValue);
    // Only the number of memory rows is checked, not their fields.
    EXPECT_EQ(CollectShown(PartKindId::kMemory).size(), 2u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SampleNotebook, OptionDeviceKindsWithoutTheirProvider) {
    EXPECT_EQ(CollectShown(PartKindId::kDisplay),
              (Rows{{"1", kNoValue, kNoValue,
                     "Intel(R) 82852/82855 GM/GME Graphics Controller Chip", "32"}}));
    EXPECT_EQ(CollectShown(PartKindId::kHdd),
              (Rows{{"1", "ST9160821AS", "160039272960", kNoValue, kNoValue}}));
    EXPECT_EQ(CollectShown(PartKindId::kBluetooth),
              (Rows{{"1", kNoValue, kNoValue, kNoValue, kNoCell}}));
    // Three boxes follow the three kinds collected above, against none in the Windows test.
    EXPECT_EQ(Boxes().size(), 3u);
}

}  // namespace
}  // namespace kal::parts::testing
