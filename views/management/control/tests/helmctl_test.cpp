// The management view in its three editions as a page uses it: created by ProgID on a host, its
// grid read back, its Customize dialog opened by script and answered by the scripted desktop;
// the settings it wrote are read back from the viewed machine's registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "platform/automation/vb.h"
#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "platform/ui/controls.h"
#include "platform/ui/desktop.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/host.h"
#include "views/common/tests/view_page.h"
#include "views/management/tests/customize_settings.h"
#include "views/management/tests/management_mof.h"

namespace {

using namespace win;
using plat::ui::FlexGrid;
using namespace kal::management::testing;

// Group cells are expected with kGroupBack behind white text; label and value cells are expected
// in kLight on odd rows and kDark on even ones.
constexpr LONG kGroupBack = plat::ui::Rgb(129, 148, 190);
constexpr LONG kWhite = plat::ui::Rgb(255, 255, 255);
constexpr LONG kLight = plat::ui::Rgb(242, 245, 254);
constexpr LONG kDark = plat::ui::Rgb(205, 212, 230);

// What each edition should look like from outside: the deliverable to install, the ProgID to
// create, the DISPID of ViewCustomizeWindow and whether the Owner String row exists.
struct Edition {
    const char* deliverable;
    const char* progId;
    DISPID customizeId;
    bool ownerString;
};
// The same identifiers and flags as the editions built in helm_ctl.cpp.
const Edition kSteward{"KALSteward", "KALSteward.KALHelmCtl", 0x6003000D, true};
const Edition kStewardQD{"KALStewardQD", "KALStewardQD.KALHelmCtl", 0x60030011, true};
const Edition kStewardZel{"KALStewardZel", "KALStewardZel.KALHelmCtl", 0x60030010, false};

// NB's instances: the owner of the machine is named like his item's label, so that a data row
// whose value equals its label shows whether cells merge across.
const std::string kNbInstances = R"(
instance of DMTF_ComponentID { Index = "1"; Manufacture = "KALVORN"; Product = "VENTRA N410"; SerialNumber = "K3N41A0217"; UUID = "4C4C4544-0048"; };
instance of DMTF_SystemBIOS { Index = "1"; BIOSVersion = "V1.20"; };
instance of Win32_OperatingSystem { Name = "XP"; Caption = "Windows XP Professional"; Version = "5.1.2600"; CSDVersion = "Service Pack 1"; Organization = "Kalcorp Sales"; };
instance of Win32_ComputerSystem { Name = "NB"; Caption = "NB"; PrimaryOwnerName = "Owner"; };
instance of DMTF_GeneralInformation { Index = "1"; SystemName = "NB"; SystemLocation = "Sales"; SystemPrimaryUserName = "J. Morgan"; SystemPrimaryUserPhone = "+44 20 7946 0321"; };
instance of Kalvorn_OwnerString { Index = "1"; OwnerString = "Property of Kalcorp"; };
)";
// NB's values in ordinal order as the grid shows them. Item 7 joins Version and CSDVersion with a
// space, item 8 equals its own label, and index 10 is the Owner String value that the Zel edition
// leaves out.
const Texts kNbValues = {"VENTRA N410",
                         "KALVORN",
                         "K3N41A0217",
                         "4C4C4544-0048",
                         "V1.20",
                         "Windows XP Professional",
                         "5.1.2600 Service Pack 1",
                         "Owner",
                         "Kalcorp Sales",
                         "NB",
                         "Property of Kalcorp",
                         "NB",
                         "Sales",
                         "J. Morgan",
                         "+44 20 7946 0321"};
// The console's own instances (management_mof.h).
const Texts kPcValues(std::begin(kal::management::testing::kOneOfEachValues),
                      std::end(kal::management::testing::kOneOfEachValues));

// The settings a machine holds, and its CustomizeOption subkeys.
Settings ReadSettings(const plat::MachinePtr& machine, Texts* keys = nullptr) {
    // Parses the exported text of the CustomizeOption key: each section line sets the current
    // subkey, and each "name"="text" line becomes the entry subkey\name.
    std::string text;
    Settings settings;
    // A key that cannot be exported gives an empty map.
    if (!plat::registry::ExportText(*machine, std::string(kVersionKey) + "\\CustomizeOption", text))
        return settings;
    std::string key;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Lines ending in CR LF lose the CR, so both line endings parse alike.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("[")) {
            auto slash = line.rfind('\\');
            // Takes the text from after the last backslash up to before the closing bracket, so a
            // section ending in \CustomizeOption\Owner] gives "Owner"; the key itself gives
            // "CustomizeOption", which is kept out of keys.
            key = line.substr(slash + 1, line.size() - slash - 2);
            if (keys && key != "CustomizeOption") keys->push_back(key);
        } else if (line.starts_with("\"")) {
            // Splits at the first "=" between quotes: the line "UUID"="0" under System gives
            // System\UUID = 0. The text is taken as it stands, with no unescaping.
            auto eq = line.find("\"=\"");
            settings[key + "\\" + line.substr(1, eq - 1)] =
                line.substr(eq + 3, line.size() - eq - 4);
        }
    }
    return settings;
}

// The scripted desktop that also keeps each shown form as it looked when the user acted on it,
// with the focus order of its controls.
class RecordingDesktop : public plat::ui::ScriptedDesktop {
  public:
    Texts forms;
    Texts tabOrders;
    Texts fonts;

  protected:
    // Called once for each action the script answers, before that action is taken, so forms holds
    // the dialog as it looked at that step; the round trip's four actions give four entries.
    std::optional<plat::ui::FormAction> NextFormAction(plat::ui::Form& form) override {
        forms.push_back(form.Render());
        // Keyed by TabIndex, so check boxes and buttons print in focus order; frames and other
        // controls are left out of the order but are still listed with their fonts.
        std::multimap<int, std::string> order;
        std::string fontList;
        for (auto* control : form.Controls()) {
            if (control->Kind() == "CheckBox" || control->Kind() == "Button")
                order.emplace(control->TabIndex(), control->Name());
            const auto& font = control->GetFont();
            // "-" marks a control with no font name of its own.
            fontList += control->Name() + "=" + (font.name.empty() ? "-" : font.name) + " ";
        }
        std::string names;
        for (const auto& [index, name] : order) names += std::to_string(index) + ":" + name + " ";
        tabOrders.push_back(names);
        fonts.push_back(fontList);
        return ScriptedDesktop::NextFormAction(form);
    }
};

class HelmCtl : public kal::views::testing::ViewPageOn<RecordingDesktop> {
  protected:
    // The console holds every setting as "1" while the viewed machine gets its own, so a read or
    // write on the wrong machine shows up in the comparisons.
    void SetUp() override {
        ViewPageOn::SetUp();
        kal::views::testing::InstallViews(pc_, {"KALSteward", "KALStewardQD", "KALStewardZel"});
        Wmi(pc_, std::string(kal::management::testing::kOneOfEach));
        Wmi(nb_, kNbInstances);
        net_.ImportRegistry(pc_, SettingsReg(AllSettings("1")));
    }

    void Wmi(const plat::MachinePtr& machine, const std::string& instances,
             std::string_view classes = kal::management::testing::kManagementClasses) {
        // Each machine's WMI data is one MOF file, classes first and then instances; passing a
        // shorter class list removes classes from that machine.
        net_.WriteFile(machine, "wmi/root_cimv2.mof", std::string(classes) + instances);
    }
    plat::ui::HostedControl& Create(const Edition& edition) {
        return ViewPageOn::Create(edition.progId);
    }
    // The page's script opens the dialog; the user's actions are queued before.
    void OpenCustomize(const Texts& actions) {
        // Queued before the call because the modal dialog consumes them during it; Pending 0
        // proves each one was used, and an empty result shows the method returns nothing.
        for (const auto& action : actions) desktop_->Push("form " + action);
        EXPECT_TRUE(host_->Call("View1", "ViewCustomizeWindow").IsEmpty());
        EXPECT_EQ(desktop_->Pending(), 0u);
    }
    Texts FormEvents() const {
        Texts texts;
        for (const auto& e : desktop_->Events("form")) texts.push_back(e.text);
        return texts;
    }
};

// The catalogue without the Owner String item for the Zel edition.
Texts ShownItems(const Texts& all, bool ownerString) {
    Texts shown = all;
    // Index 10 is item 11, Owner String, the row the Zel grid lacks.
    if (!ownerString) shown.erase(shown.begin() + 10);
    return shown;
}

// With "NB" the grid lists the viewed machine's values; with "." it lists the console's own
// values.
TEST_F(HelmCtl, EachEditionShowsTheItemsOfTheViewedMachine) {
    struct Case {
        const Edition& edition;
        const char* connection;
        const Texts& values;
    } cases[] = {
        {kSteward, "NB", kNbValues}, {kStewardQD, "NB", kNbValues}, {kStewardZel, "NB", kNbValues},
        {kSteward, ".", kPcValues},  {kStewardZel, ".", kPcValues},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edition.deliverable) + " on " + c.connection);
        Connect(c.connection);
        auto& view = Create(c.edition);
        FlexGrid& grid = Grid();
        const bool full = c.edition.ownerString;
        // The header plus 15 item rows, or 14 item rows in the Zel edition.
        EXPECT_EQ(grid.Rows(), full ? 16 : 15);
        EXPECT_EQ((Texts{grid.TextMatrix(0, 0), grid.TextMatrix(0, 1), grid.TextMatrix(0, 2)}),
                  (Texts{"", "Item", "Value"}));
        EXPECT_EQ(Column(0), ShownItems(kGroups, full));
        EXPECT_EQ(Column(1), ShownItems(kLabels, full));
        EXPECT_EQ(Column(2), ShownItems(c.values, full));
        // 0.2, 0.35 and 0.5 of the grid's designed 11500 width.
        EXPECT_EQ((std::vector<LONG>{grid.ColWidth(0), grid.ColWidth(1), grid.ColWidth(2)}),
                  (std::vector<LONG>{2300, 4025, 5750}));
        for (LONG col = 0; col < 3; ++col) {
            EXPECT_EQ(grid.ColAlignment(col), plat::ui::flexAlignLeftCenter);
            EXPECT_EQ(grid.FormatAt(0, col),
                      (plat::ui::CellFormat{plat::ui::kDefaultColor, plat::ui::kDefaultColor,
                                            plat::ui::flexAlignCenterCenter}));
        }
        EXPECT_EQ(grid.MergeCells(), plat::ui::flexMergeFree);
        EXPECT_TRUE(grid.MergeCol(0));
        EXPECT_TRUE(grid.MergeRow(0));
        for (LONG r = 1; r < grid.Rows(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            EXPECT_EQ(grid.FormatAt(r, 0),
                      (plat::ui::CellFormat{kGroupBack, kWhite, plat::ui::flexAlignCenterTop}));
            EXPECT_EQ(grid.FormatAt(r, 1),
                      (plat::ui::CellFormat{r % 2 ? kLight : kDark, plat::ui::kDefaultColor,
                                            plat::ui::flexAlignLeftTop}));
            EXPECT_EQ(grid.FormatAt(r, 2).backColor, r % 2 ? kLight : kDark);
            EXPECT_FALSE(grid.MergeRow(r));
            EXPECT_FALSE(grid.MergedWithLeft(r, 2)) << "data rows never merge across";
            // Column(0)[r - 1] is row r's group, so a group cell merges with the one above exactly
            // when both show the same group.
            EXPECT_EQ(grid.MergedWithAbove(r, 0), r > 1 && Column(0)[r - 1] == Column(0)[r - 2]);
        }
        // Initialize leaves the current cell on row 1, column 1.
        EXPECT_EQ(grid.Row(), 1);
        EXPECT_EQ(grid.Col(), 1);
        EXPECT_EQ(vb::DispIdOf(view.Object().Get(), "ViewCustomizeWindow"), c.edition.customizeId);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(host_->Find("View1")->InnerSurface()->BackColor(), plat::ui::Rgb(184, 209, 245));
    }
}

// A fitted row's height is row 0's height times its line count; unfitted items keep the plain
// height and the column's alignment even when their values span lines.
TEST_F(HelmCtl, RowsOfFittedItemsGrowWithTheirLines) {
    Wmi(nb_, R"(
instance of DMTF_ComponentID { Index = "1"; Product = "A\r\nB"; };
instance of Win32_ComputerSystem { Name = "NB"; Caption = "NB"; PrimaryOwnerName = "J."; };
instance of Win32_OperatingSystem { Name = "XP"; Caption = "XP"; Version = "5.1"; CSDVersion = ""; };
instance of DMTF_SystemBIOS { Index = "1"; BIOSVersion = "V1"; };
instance of DMTF_GeneralInformation { Index = "1"; SystemName = "NB\r\n"; SystemLocation = "Sales\r\nFloor 2\r\nDesk 14"; SystemPrimaryUserName = "J.\r\nMorgan"; SystemPrimaryUserPhone = "1\r2\n3"; };
instance of Kalvorn_OwnerString { Index = "1"; OwnerString = "a\r\n\r\nb\r\nc"; };
)");
    struct Row {
        const char* label;
        int lines;  // 0: not fitted, default height and the column's alignment
    } rows[] = {
        {"Model", 0},         // multi-line, but not a fitted item
        {"Owner String", 4},  // an empty line counts
        {"System Name", 2},   // a trailing line break counts
        {"System Location", 3},
        {"System Primary User Name", 0},   // not fitted
        {"System Primary User Phone", 1},  // CR or LF alone is no line break
    };
    for (const Edition* edition : {&kSteward, &kStewardZel}) {
        SCOPED_TRACE(edition->deliverable);
        Create(*edition);
        FlexGrid& grid = Grid();
        LONG base = grid.RowHeight(0);
        Texts labels = Column(1);
        for (const auto& row : rows) {
            SCOPED_TRACE(row.label);
            auto at = std::find(labels.begin(), labels.end(), row.label);
            if (!edition->ownerString && std::string(row.label) == "Owner String") {
                EXPECT_EQ(at, labels.end());
                continue;
            }
            ASSERT_NE(at, labels.end());
            // Column leaves out the header, so position p in labels is grid row p + 1.
            LONG r = static_cast<LONG>(at - labels.begin()) + 1;
            // max with 1 turns the table's 0 for unfitted rows into the plain height.
            EXPECT_EQ(grid.RowHeight(r), base * std::max(row.lines, 1));
            EXPECT_EQ(grid.FormatAt(r, 2).alignment,
                      row.lines ? plat::ui::flexAlignLeftTop : plat::ui::kColumnAlignment);
        }
        EXPECT_TRUE(Boxes().empty());
    }
}

TEST_F(HelmCtl, MachineWithoutTheOwnerStringClass) {
    std::string classes(kal::management::testing::kManagementClasses);
    // Erasing from the class's position removes it and any class text after it; the instances are
    // cut the same way, from the first instance of that class on.
    classes.erase(classes.find("class Kalvorn_OwnerString"));
    std::string instances = kNbInstances.substr(0, kNbInstances.find("instance of Kalvorn_"));
    Wmi(nb_, instances, classes);
    for (const Edition* edition : {&kSteward, &kStewardQD, &kStewardZel}) {
        SCOPED_TRACE(edition->deliverable);
        Create(*edition);
        Texts values = kNbValues;
        // Only the Owner String value shows the no-value text; every other value is read as
        // before.
        values[10] = "<Empty>";
        EXPECT_EQ(Column(2), ShownItems(values, edition->ownerString));
        // The Zel view queries the class all the same.
        EXPECT_EQ(Boxes(), Texts{Box("Failed to create object.")});
    }
}

TEST_F(HelmCtl, UnreachableMachineShowsOneMessageAndEmptyValues) {
    // NB is marked unreachable, so all 15 values show the no-value text, yet only one message
    // appears.
    net_.WriteFile(nb_, "machine.ini", "[identity]\nos = XP\n[network]\nunreachable = yes\n");
    Create(kSteward);
    EXPECT_EQ(Column(2), Texts(15, "<Empty>"));
    EXPECT_EQ(Boxes(), Texts{Box("Failed to create object.")});
}

TEST_F(HelmCtl, TextsComeFromTheResourceComponent) {
    // Every replacement text is short and distinct, so each expectation below shows which id fed
    // which caption.
    std::map<int, std::string> texts = {
        {101, "No name."}, {102, "No object."}, {103, "Helm"},  {104, "Registry?"},
        {201, "Sys"},      {301, "Op"},         {401, "Us"},    {501, "Own"},
        {211, "Sys info"}, {311, "Op sys"},     {411, "Users"}, {511, "Own info"},
        {701, "Choose"},   {702, "Yes"},        {703, "No"},    {801, "(none)"},
        {901, "What"},     {902, "How"},
    };
    for (int item = 1; item <= 15; ++item) {
        // kIds gives the label id of items 1 to 15 in turn, so label Ln names the item with
        // ordinal n; Column(1) being L1 to L15 shows the grid lists items in ordinal order.
        static const int kIds[] = {213, 212, 214, 215, 216, 312, 313, 412,
                                   413, 414, 512, 513, 514, 515, 516};
        texts[kIds[item - 1]] = "L" + std::to_string(item);
    }
    ASSERT_EQ(plat::testing::InstallResources(pc_, "KALSteward", texts), S_OK);
    std::string classes(kal::management::testing::kManagementClasses);
    classes.erase(classes.find("class Kalvorn_OwnerString"));
    // NB has only a computer-system instance and no Owner String class, so item reads fail and
    // give the single "No object." message.
    Wmi(nb_, "instance of Win32_ComputerSystem { Name = \"NB\"; Caption = \"NB\"; };\n", classes);
    // NB's settings lack the Owner subkey, so the dialog's load fails on items 11 to 15 and its
    // save fails on them again: two "Registry?" messages.
    net_.ImportRegistry(nb_, SettingsReg(AllSettings("1"), {"System", "OS", "User"}));
    Create(kSteward);
    FlexGrid& grid = Grid();
    EXPECT_EQ(grid.TextMatrix(0, 1), "What");
    EXPECT_EQ(grid.TextMatrix(0, 2), "How");
    EXPECT_EQ(Column(0), (Texts{"Sys", "Sys", "Sys", "Sys", "Sys", "Op", "Op", "Us", "Us", "Us",
                                "Own", "Own", "Own", "Own", "Own"}));
    EXPECT_EQ(Column(1), (Texts{"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9", "L10", "L11",
                                "L12", "L13", "L14", "L15"}));
    // NB's instance has no owner name, so item 8 shows text 801.
    EXPECT_EQ(Column(2)[7], "(none)");
    OpenCustomize({"click cmdSet"});
    EXPECT_EQ(Boxes(), (Texts{Box("No object.", "Helm"), Box("Registry?", "Helm"),
                              Box("Registry?", "Helm")}));
    ASSERT_FALSE(desktop_->forms.empty());
    const std::string& form = desktop_->forms.front();
    // L11 and L15 are unchecked because their values could not be read; L1 is checked from its
    // stored "1".
    for (const char* caption : {"\"Choose\"", "\"Sys info\"", "\"Op sys\"", "\"Users\"",
                                "\"Own info\"", "[Yes]", "[No]", "[x] L1", "[ ] L11", "[ ] L15"})
        EXPECT_NE(form.find(caption), std::string::npos) << caption << "\n" << form;
}

TEST_F(HelmCtl, WithoutConnectionNameTheViewAndItsDialogRefuse) {
    // In registry text, "=-" deletes the value, so the console has no ConnectionName.
    net_.ImportRegistry(pc_, "[" + std::string(kVersionKey) + "]\n\"ConnectionName\"=-\n");
    Settings before = ReadSettings(pc_);
    for (const Edition* edition : {&kSteward, &kStewardZel}) {
        SCOPED_TRACE(edition->deliverable);
        Create(*edition);
        FlexGrid& grid = Grid();
        EXPECT_EQ(grid.Rows(), 2);
        EXPECT_EQ(grid.TextMatrix(0, 1), "");
        // The column keeps the -1 it has before SetItemColumns, which never ran.
        EXPECT_EQ(grid.ColWidth(0), -1);
        const std::string notFound = Box("Computer Name was not found from registry.");
        EXPECT_EQ(Boxes(), Texts{notFound});
        desktop_->Push("form check chkModel 0");
        desktop_->Push("form click cmdSet");
        EXPECT_TRUE(host_->Call("View1", "ViewCustomizeWindow").IsEmpty());
        EXPECT_EQ(Boxes(), (Texts{notFound, notFound}));
        EXPECT_TRUE(FormEvents().empty());
        // Both queued actions are still waiting, because the dialog never opened.
        EXPECT_EQ(desktop_->Pending(), 2u);
        // Nothing was written to the console's settings.
        EXPECT_EQ(ReadSettings(pc_), before);
        EXPECT_EQ(Grid().Rows(), 2) << "the view keeps its empty grid";
    }
}

TEST_F(HelmCtl, DialogRoundTripOnTheViewedMachine) {
    // Only the exact text "1" checks a box; OK writes "1" or "0" for each.
    net_.ImportRegistry(
        nb_,
        SettingsReg(AllSettings(
            "1", {{1, "0"}, {3, "Yes"}, {4, " 1"}, {6, "01"}, {9, ""}, {12, "1 "}, {15, "0"}})));
    Settings console = ReadSettings(pc_);
    Create(kSteward);
    // Traced: item 1 ("0") is clicked to "1", UUID (" 1") is set to "1", and Owner String ("1") is
    // clicked to "0". The other odd texts leave their boxes unchecked, so items 3, 6, 9 and 12 are
    // written as "0", and item 15 stays "0".
    OpenCustomize({"click chkModel", "check chkUUID 1", "click chkOwnerString", "click cmdSet"});
    EXPECT_EQ(ReadSettings(nb_),
              AllSettings("1", {{3, "0"}, {6, "0"}, {9, "0"}, {11, "0"}, {12, "0"}, {15, "0"}}));
    EXPECT_EQ(ReadSettings(pc_), console) << "the console's own settings stay untouched";
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(FormEvents(), (Texts{"Customize Option | shown", "Customize Option | click chkModel",
                                   "Customize Option | check chkUUID 1",
                                   "Customize Option | click chkOwnerString",
                                   "Customize Option | click cmdSet"}));
    // One rendering per scripted action.
    ASSERT_EQ(desktop_->forms.size(), 4u);
    // The first rendering is the form before any action, its boxes showing what was read; chkUUID
    // and chkBIOSVersion appear at form level, not inside SysInfFrame.
    EXPECT_EQ(desktop_->forms.front(),
              "Form Customize \"Customize Option\" at 2715,3420 client 8850x5730 modal focus "
              "chkModel\n"
              "  Frame SysInfFrame 120,50 3735x2415: \"System Information\"\n"
              "    CheckBox chkModel 120,300 1455x400: [ ] Model\n"
              "    CheckBox chkManufacturer 120,700 2055x400: [x] Manufacturer\n"
              "    CheckBox chkSerialNo 120,1100 2655x400: [ ] Serial Number\n"
              "  CheckBox chkUUID 240,1560 2655x400: [ ] UUID\n"
              "  CheckBox chkBIOSVersion 240,1920 2655x400: [x] BIOS Version\n"
              "  Frame OSFrame 120,2640 3735x1220: \"OS\"\n"
              "    CheckBox chkCaption 120,300 1815x400: [ ] Caption\n"
              "    CheckBox chkVersion 120,700 2295x400: [x] Version\n"
              "  Frame UserFrame 120,3960 3735x1575: \"User\"\n"
              "    CheckBox chkOwner 120,300 2655x400: [x] Owner\n"
              "    CheckBox chkOrganize 120,700 2655x400: [ ] Organization\n"
              "    CheckBox chkCompName 120,1100 1935x400: [x] Computer Name\n"
              "  Frame OwnerFrame 4440,50 4215x2415: \"Owner Information\"\n"
              "    CheckBox chkOwnerString 120,300 3855x400: [x] Owner String\n"
              "    CheckBox chkSystemName 120,700 3855x400: [ ] System Name\n"
              "    CheckBox chkSystemLocation 120,1100 3975x400: [x] System Location\n"
              "    CheckBox chkPrimaryName 120,1500 3975x400: [x] System Primary User Name\n"
              "    CheckBox chkPrimaryPhone 120,1900 3735x400: [ ] System Primary User Phone\n"
              "  Button cmdSet 5160,4560 1215x375: [OK]\n"
              "  Button CancelButton 7080,4560 1215x375: [Cancel]\n"
              "  Control NetInfo1 0,0 0x0 invisible: {7AD0D89C-2C9D-4CFC-BD1A-6EA097C8DDC6}\n");
    // Focus runs through the boxes in the order of the items, then to OK and Cancel.
    EXPECT_EQ(desktop_->tabOrders.front(),
              "0:chkModel 1:chkManufacturer 2:chkSerialNo 3:chkUUID 4:chkBIOSVersion 5:chkCaption "
              "6:chkVersion 7:chkOwner 8:chkOrganize 9:chkCompName 10:chkOwnerString "
              "11:chkSystemName 12:chkSystemLocation 13:chkPrimaryName 14:chkPrimaryPhone "
              "15:cmdSet 17:CancelButton ");
    EXPECT_NE(desktop_->fonts.front().find("SysInfFrame=MS PGothic chkModel=MS PGothic"),
              std::string::npos);
    // OK has no font name of its own while Cancel has one.
    EXPECT_NE(desktop_->fonts.front().find("cmdSet=- CancelButton=MS Gothic"), std::string::npos);

    // Cancel writes nothing; each opening reads the registry afresh, so a change made by
    // another console in between shows.
    net_.ImportRegistry(nb_, SettingsReg({{SettingName(2), "0"}}, {"System"}));
    Settings saved = ReadSettings(nb_);
    OpenCustomize({"click chkVersion", "click chkPrimaryName", "click CancelButton"});
    EXPECT_EQ(ReadSettings(nb_), saved);
    // forms[4] is the first step of the second opening; Manufacturer now unchecked shows the other
    // console's change was read.
    EXPECT_NE(desktop_->forms[4].find("[ ] Manufacturer"), std::string::npos);
    OpenCustomize({"click cmdSet"});
    EXPECT_EQ(ReadSettings(nb_), saved);
    // Version is checked again on the third opening, so the click on it before Cancel left nothing
    // behind.
    EXPECT_NE(desktop_->forms.back().find("[x] Version"), std::string::npos);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(HelmCtl, MissingSettingsKeyIsNeverCreated) {
    // NB lacks the User subkey, so items 8 to 10 can be neither read nor written.
    net_.ImportRegistry(nb_, SettingsReg(AllSettings("0"), {"System", "OS", "Owner"}));
    Create(kStewardQD);
    OpenCustomize({"check chkOwner 1", "check chkModel 1", "click cmdSet"});
    // One message from the load's failed reads and one from the save's failed writes.
    EXPECT_EQ(Boxes(), (Texts{Box("Registry error."), Box("Registry error.")}));
    // The failed read leaves Owner's box unchecked even though the user set it.
    EXPECT_NE(desktop_->forms.front().find("[ ] Owner\n"), std::string::npos);
    Texts keys;
    Settings after = ReadSettings(nb_, &keys);
    // The exported subkeys come out sorted, and no User subkey was made by the save.
    EXPECT_EQ(keys, (Texts{"OS", "Owner", "System"}));
    // Only item 1's change reaches the registry; the User values stay absent.
    Settings expected = AllSettings("0", {{1, "1"}});
    for (int item : {8, 9, 10}) expected.erase(SettingName(item));
    EXPECT_EQ(after, expected);
}

TEST_F(HelmCtl, RefusedWritesLeaveTheirValuesAndTheOthersAreWritten) {
    net_.ImportRegistry(nb_, SettingsReg(AllSettings("0")));
    // The viewed machine refuses writes to the Owner subkey, which holds items 11 to 15.
    net_.WriteFile(nb_, "machine.ini",
                   "[identity]\nos = XP\n[registry.deny]\nHKLM\\SOFTWARE\\Kalvorn\\KALVORN "
                   "Orvanel\\3.10\\CustomizeOption\\Owner = write\n");
    Create(kSteward);
    OpenCustomize({"check chkSystemName 1", "check chkCaption 1", "click cmdSet"});
    EXPECT_EQ(Boxes(), Texts{Box("Registry error.")}) << "one box for five refused writes";
    // Item 12's change was refused and stays "0"; item 6's change to "1" was written.
    EXPECT_EQ(ReadSettings(nb_), AllSettings("0", {{6, "1"}}));
}

TEST_F(HelmCtl, ZelDialogKeepsTheOwnerStringSetting) {
    struct Case {
        const char* stored;  // nullptr: the value is missing from its key
        const char* written;
    } cases[] = {{"1", "1"}, {"0", "0"}, {"Yes", "Yes"}, {nullptr, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        Settings stored = AllSettings("1");
        if (c.stored)
            stored[SettingName(11)] = c.stored;
        else
            stored.erase(SettingName(11));
        // The leading "[-" entry deletes the whole CustomizeOption key first, so no case sees
        // another case's values.
        net_.ImportRegistry(
            nb_, "[-" + std::string(kVersionKey) + "\\CustomizeOption]\n" + SettingsReg(stored));
        Create(kStewardZel);
        OpenCustomize({"click chkSystemName", "click cmdSet"});
        // Item 11 has no box in this edition, so OK writes back exactly the text that was read:
        // "Yes" stays "Yes", and a missing value comes back as an empty text. Item 12 is the one
        // clicked to "0".
        EXPECT_EQ(ReadSettings(nb_), AllSettings("1", {{11, c.written}, {12, "0"}}));
        // Only the missing value's failed read gives a message.
        EXPECT_EQ(Boxes(), c.stored ? Texts{} : Texts{Box("Registry error.")});
    }
    const std::string& form = desktop_->forms.front();
    EXPECT_EQ(form.find("chkOwnerString"), std::string::npos);
    // Without the Owner String box, the Owner frame is shorter and its four boxes move up.
    EXPECT_NE(form.find("  Frame OwnerFrame 4440,50 4215x1935: \"Owner Information\"\n"
                        "    CheckBox chkSystemName 120,240 3855x400: [x] System Name\n"
                        "    CheckBox chkSystemLocation 120,600 3975x400: [x] System Location\n"
                        "    CheckBox chkPrimaryName 120,960 3975x400: [x] System Primary User "
                        "Name\n"
                        "    CheckBox chkPrimaryPhone 120,1320 3735x400: [x] System Primary User "
                        "Phone\n"),
              std::string::npos)
        << form;
    // Tab indexes after chkCompName close up by one.
    EXPECT_NE(desktop_->tabOrders.front().find("9:chkCompName 10:chkSystemName "
                                               "11:chkSystemLocation 12:chkPrimaryName "
                                               "13:chkPrimaryPhone 14:cmdSet 16:CancelButton "),
              std::string::npos)
        << desktop_->tabOrders.front();
}

TEST_F(HelmCtl, DialogThatCannotReachTheAccessControlFailsToTheScript) {
    net_.ImportRegistry(nb_, SettingsReg(AllSettings("1")));
    Create(kSteward);
    // The access control goes away after the view has started with its own instance.
    net_.ImportRegistry(pc_,
                        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\"
                        "{7AD0D89C-2C9D-4CFC-BD1A-6EA097C8DDC6}]\n");
    // Queued for a dialog that never appears.
    desktop_->Push("form click cmdSet");
    // The view's own access control instance still works, but the dialog needs a new one; that
    // creation fails, and the vb::Error reaches the script.
    EXPECT_THROW(host_->Call("View1", "ViewCustomizeWindow"), vb::Error);
    // The dialog was unloaded before the error went on.
    EXPECT_TRUE(plat::ui::LoadedForms().empty());
    EXPECT_TRUE(FormEvents().empty());
    EXPECT_EQ(ReadSettings(nb_), AllSettings("1"));
}

// The sample network: the console shows the notebook it manages, the desktop of the laboratory
// shows itself in the Zel edition; the control host program drives the dialog.
TEST(HelmCtlSamples, ControlHostOnTheSampleMachines) {
    // Copies the sample network into a scratch folder, then runs the control host program as a
    // child process on each console with a scripted desktop.
    plat::com::Apartment apartment;
    plat::testing::ScratchNetwork net;
    net.CopyNetwork(plat::testing::SourcePath("samples/network"));
    struct Case {
        const char* machine;
        const char* deliverable;
        const char* viewed;
        Texts shown;  // in the grid's rendering
    } cases[] = {
        {"ADMIN-CON",
         "KALSteward",
         "NB-SALES01",
         {"16 rows (1 fixed) x 3 cols", "\"Owner String\"", "\"System Location\"",
          "13 height 600: ^ | \"System Location\"", "Sales, 2nd floor\\r\\nDesk 14"}},
        {"DT-LAB02", "KALStewardZel", "DT-LAB02", {"15 rows (1 fixed) x 3 cols"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deliverable);
        auto machine = net.UseMachine(c.machine);
        kal::views::testing::InstallViews(machine, {"KALSteward", "KALStewardZel"});
        ASSERT_EQ(
            plat::testing::InstallServer(
                machine, "C:\\Program Files\\Kalvorn\\Resources\\KALRES.DLL", "libkalresources.so"),
            S_OK);
        auto viewed = net.UseMachine(c.viewed);
        Settings before = ReadSettings(viewed);
        // Precondition: UUID starts hidden, so the one scripted click turns it to "1".
        ASSERT_EQ(before.at("System\\UUID"), "0");
        auto script = net.Root() / "script.txt";
        std::ofstream(script) << "form click chkUUID\nform click cmdSet\n";
        // The child learns its desktop script and machine folder from environment variables, and
        // 2>&1 merges its error output into what is read.
        std::string command = "KAL_DESKTOP=scripted KAL_DESKTOP_SCRIPT='" + script.string() +
                              "' KAL_MACHINE='" + machine->Folder().string() + "' '" +
                              plat::testing::BinPath("controlhost").string() + "' " +
                              c.deliverable + ".KALHelmCtl 'call ViewCustomizeWindow' 2>&1";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        // pclose waits for the child to end, and WEXITSTATUS extracts its exit code.
        EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0) << out;
        for (const auto& text : c.shown)
            EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
        // No message box of any kind appeared during the run.
        EXPECT_EQ(out.find("msgbox"), std::string::npos) << out;
        // What the call raised is listed after it, before its result.
        EXPECT_NE(out.find("> call ViewCustomizeWindow\nform: Customize Option | shown\n"
                           "form: Customize Option | click chkUUID\n"
                           "form: Customize Option | click cmdSet\n= "),
                  std::string::npos)
            << out;
        // On the viewed machine only System\UUID changes.
        Settings after = before;
        after["System\\UUID"] = "1";
        EXPECT_EQ(ReadSettings(viewed), after);
        // The console keeps its own journal of form events, holding the same three entries the
        // output listed.
        auto journal = machine->Journal("form");
        EXPECT_EQ(journal, (Texts{"Customize Option | shown", "Customize Option | click chkUUID",
                                  "Customize Option | click cmdSet"}));
    }
}

}  // namespace
