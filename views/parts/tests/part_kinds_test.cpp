/*
 * Checks the part-kind catalogue and the label loading. The catalogue tests cover the kinds'
 * order, selectors, label ids, English texts and the exact-match lookup by selector.
 * LoadPartLabelTables is run both without the resource component and with one whose texts are
 * numbered by label id.
 */
#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "platform/automation/vberror.h"
#include "platform/testing/servers.h"
#include "views/parts/part_kinds.h"
#include "views/parts/part_labels.h"
#include "views/parts/tests/parts_fixture.h"

namespace kal::parts::testing {
namespace {

// Eleven kinds with 51 labels in all. Each kind's first label is the item number titled "Index",
// with id 212 except for HDD (451) and Battery Pack (751). Joined kinds have no single source
// class.
TEST(PartKinds, CatalogueOrderSelectorsAndLabels) {
    std::vector<std::string_view> selectors;
    std::size_t labels = 0;
    for (const PartKind& kind : kPartKinds) {
        selectors.push_back(kind.selector);
        labels += kind.LabelCount();
        EXPECT_EQ(&KindOf(kind.id), &kind);
        EXPECT_EQ(kind.labels[0].value, PartValue::kItemNumber) << kind.selector;
        EXPECT_EQ(kind.labels[0].english, "Index") << kind.selector;
        EXPECT_EQ(kind.labels[0].id, kind.selector == "HDD"            ? 451
                                     : kind.selector == "Battery Pack" ? 751
                                                                       : 212);
    }
    EXPECT_EQ(selectors,
              (std::vector<std::string_view>{"CPU", "Memory", "Display", "HDD", "CD,DVD", "Modem",
                                             "Network Adapter", "Bluetooth", "Battery Pack",
                                             "Docking Station", "Monitor"}));
    EXPECT_EQ(labels, 51u);

    const PartKind& cpu = KindOf(PartKindId::kCpu);
    EXPECT_EQ(cpu.labels[3].id, 305);
    EXPECT_EQ(cpu.labels[4].english, "MAX Clock Speed");
    EXPECT_EQ(KindOf(PartKindId::kMemory).labels[1].english, "SLOTs");
    EXPECT_EQ(SingleSourceClass(cpu), "CIM_Processor");
    EXPECT_EQ(SingleSourceClass(KindOf(PartKindId::kDockingStation)), "Kalvorn_DockingStation");
    EXPECT_EQ(SingleSourceClass(KindOf(PartKindId::kDisplay)), "");
    EXPECT_EQ(SingleSourceClass(KindOf(PartKindId::kNetworkAdapter)), "");
}

// Lookup is exact and case-sensitive: a change of spacing or case, "All" and the empty string all
// find nothing.
TEST(PartKinds, SelectorsMatchExactly) {
    EXPECT_EQ(FindPartKind("CD,DVD"), &KindOf(PartKindId::kCdDvd));
    EXPECT_EQ(FindPartKind("Network Adapter"), &KindOf(PartKindId::kNetworkAdapter));
    for (const char* other : {"cpu", "CPU ", " CPU", "CD, DVD", "All", ""})
        EXPECT_EQ(FindPartKind(other), nullptr) << '"' << other << '"';
}

using PartLabels = PartsMachine;

// No component is installed, so each table holds its kind's English labels, one per label.
TEST_F(PartLabels, EnglishWithoutTheComponent) {
    PartLabelTables tables;
    LoadPartLabelTables(view_, tables);
    EXPECT_EQ(tables[static_cast<std::size_t>(PartKindId::kMonitor)],
              (PartLabelTable{"Index", "Manufacturer", "Model", "Serial No"}));
    EXPECT_EQ(tables[static_cast<std::size_t>(PartKindId::kNetworkAdapter)].back(), "Name");
    for (const PartKind& kind : kPartKinds)
        EXPECT_EQ(tables[kind.Place()].size(), kind.LabelCount());
}

// Each text is "#" followed by its id, so the tables show which id each label position reads.
TEST_F(PartLabels, ComponentTextsByIdAndAFailingText) {
    std::map<int, std::string> texts;
    for (const PartKind& kind : kPartKinds)
        for (const PartLabel& label : kind.labels) texts[label.id] = "#" + std::to_string(label.id);
    ASSERT_EQ(plat::testing::InstallResources(pc_, kPartsComponent, texts), win::S_OK);
    PartLabelTables tables;
    LoadPartLabelTables(view_, tables);
    EXPECT_EQ(tables[static_cast<std::size_t>(PartKindId::kHdd)],
              (PartLabelTable{"#451", "#452", "#453", "#454", "#455"}));
    EXPECT_EQ(tables[static_cast<std::size_t>(PartKindId::kBatteryPack)][0], "#751");
    EXPECT_EQ(tables[static_cast<std::size_t>(PartKindId::kCpu)][3], "#305");

    // The component fails on the first Bluetooth label: the kinds before it are filled anew.
    texts.erase(651);
    ASSERT_EQ(plat::testing::InstallResources(pc_, kPartsComponent, texts), win::S_OK);
    PartLabelTables partial;
    // Kinds load in catalogue order, so Network Adapter, just before Bluetooth, is complete, while
    // Bluetooth stays empty when the exception leaves.
    EXPECT_THROW(LoadPartLabelTables(view_, partial), win::vb::Error);
    EXPECT_EQ(partial[static_cast<std::size_t>(PartKindId::kNetworkAdapter)].size(), 7u);
    EXPECT_TRUE(partial[static_cast<std::size_t>(PartKindId::kBluetooth)].empty());
}

}  // namespace
}  // namespace kal::parts::testing
