// The summary view in its three editions as a page uses it: created by ProgID on a console that
// shows another machine, whose show/hide settings choose the rows; the grid read back.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/automation/vb.h"
#include "platform/ui/flexgrid.h"
#include "views/common/tests/view_page.h"
#include "views/management/tests/customize_settings.h"
#include "views/management/tests/management_mof.h"

namespace {

using namespace win;
using namespace kal::management::testing;
using kal::views::testing::Texts;
using plat::ui::FlexGrid;

// The expected colours; kButtonFace and kButtonText are compared as the raw values FormatAt and
// Member return.
constexpr LONG kGroupBack = plat::ui::Rgb(129, 148, 190);
constexpr LONG kLight = plat::ui::Rgb(242, 245, 254);
constexpr LONG kDark = plat::ui::Rgb(205, 212, 230);
constexpr LONG kButtonFace = static_cast<LONG>(0x8000000F);
constexpr LONG kButtonText = static_cast<LONG>(0x80000012);
constexpr LONG kSilver = plat::ui::Rgb(192, 192, 192);

// Kept apart from DigestEdition, so the control is checked against these literal figures.
struct Edition {
    const char* progId;
    LONG height;  // of the surface; the grid's differs
    LONG gridHeight;
    bool ownerString;
};
const Edition kDigest{"KALDigest.KALDigestCtl", 3405, 3400, true};
const Edition kDigestQD{"KALDigestQD.KALDigestCtl", 6495, 6500, true};
const Edition kDigestZel{"KALDigestZel.KALDigestCtl", 6495, 6500, false};

// The value column expected for the kOneOfEach instances, in catalogue order.
const Texts kValues(std::begin(kOneOfEachValues), std::end(kOneOfEachValues));

// Of a catalogue-ordered table, the entries of `items` (1 to 15).
Texts Pick(const Texts& all, const std::vector<int>& items) {
    // For example, Pick(all, {3, 15}) returns all[2] then all[14]; an empty list gives an empty
    // table.
    Texts picked;
    for (int item : items) picked.push_back(all[static_cast<std::size_t>(item - 1)]);
    return picked;
}

class DigestCtl : public kal::views::testing::ViewPage {
  protected:
    void SetUp() override {
        // The views are installed on the console pc_, while the managed data and its settings go
        // to the notebook nb_ through Wmi and Choose.
        ViewPageOn::SetUp();
        kal::views::testing::InstallViews(pc_, {"KALDigest", "KALDigestQD", "KALDigestZel"});
        Wmi(std::string(kOneOfEach));
        // The console's own settings show everything: a summary must read the viewed machine's.
        net_.ImportRegistry(pc_, SettingsReg(AllSettings("1")));
    }
    // Rewrites the notebook's MOF file whole, so each call replaces the previous classes and
    // instances.
    void Wmi(const std::string& instances, std::string_view classes = kManagementClasses) {
        net_.WriteFile(nb_, "wmi/root_cimv2.mof", std::string(classes) + instances);
    }
    void Choose(const Settings& settings) {
        // The leading "[-" entry deletes the CustomizeOption key first, so no setting from an
        // earlier case survives.
        net_.ImportRegistry(
            nb_, "[-" + std::string(kVersionKey) + "\\CustomizeOption]\n" + SettingsReg(settings));
    }
};

TEST_F(DigestCtl, SettingsOfTheViewedMachineChooseTheRows) {
    // Each case pairs an edition with the notebook's settings; shown lists the expected 1-based
    // items in order. Zel never shows item 11, and only the exact text "1" shows a row.
    struct Case {
        const char* name;
        const Edition& edition;
        Settings settings;
        std::vector<int> shown;
    } cases[] = {
        {"all", kDigest, AllSettings("1"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"QD", kDigestQD, AllSettings("0", {{3, "1"}, {15, "1"}}), {3, 15}},
        {"Zel", kDigestZel, AllSettings("1"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15}},
        {"none", kDigest, AllSettings("0"), {}},
        {"only the exact text",
         kDigest,
         AllSettings("0",
                     {{1, " 1"}, {2, "1 "}, {4, "01"}, {5, "Yes"}, {6, "1"}, {8, ""}, {13, "1"}}),
         {6, 13}},
        {"one", kDigestZel, AllSettings("0", {{11, "1"}, {14, "1"}}), {14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(c.settings);
        // A fresh control for each case, so each case's settings are read anew on Initialize.
        auto& view = Create(c.edition.progId);
        FlexGrid& grid = Grid();
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(view.InnerSurface()->BackColor(), plat::ui::Rgb(184, 209, 245));
        EXPECT_EQ(grid.Height(), static_cast<float>(c.edition.gridHeight));
        // One fixed header row plus one row per shown item: the "all" case expects 16 rows and
        // "none" just 1.
        EXPECT_EQ(grid.Rows(), static_cast<LONG>(c.shown.size()) + 1);
        EXPECT_EQ(Column(0), Pick(kGroups, c.shown));
        EXPECT_EQ(Column(1), Pick(kLabels, c.shown));
        EXPECT_EQ(Column(2), Pick(kValues, c.shown));
        EXPECT_EQ((Texts{grid.TextMatrix(0, 0), grid.TextMatrix(0, 1), grid.TextMatrix(0, 2)}),
                  (Texts{"", "Item", "Value"}));
        for (LONG col = 0; col < 3; ++col)
            EXPECT_EQ(grid.FormatAt(0, col),
                      (plat::ui::CellFormat{kButtonFace, plat::ui::kDefaultColor,
                                            plat::ui::flexAlignCenterCenter}));
        EXPECT_EQ((std::vector<LONG>{grid.ColWidth(0), grid.ColWidth(1), grid.ColWidth(2)}),
                  (std::vector<LONG>{2300, 4025, 5750}));
        for (LONG r = 1; r < grid.Rows(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            EXPECT_EQ(grid.FormatAt(r, 0),
                      (plat::ui::CellFormat{kGroupBack, kLight, plat::ui::flexAlignCenterTop}));
            // Item rows alternate from row 1: odd rows light, even rows dark.
            EXPECT_EQ(grid.FormatAt(r, 1).backColor, r % 2 ? kLight : kDark);
            EXPECT_EQ(grid.FormatAt(r, 2).backColor, r % 2 ? kLight : kDark);
            EXPECT_FALSE(grid.MergedWithLeft(r, 2));
            // Only System Location holds a line break; it is fitted.
            const bool twoLines = Column(1)[static_cast<std::size_t>(r - 1)] == "System Location";
            // Every row matches the header's height except System Location, which is twice it.
            EXPECT_EQ(grid.RowHeight(r), grid.RowHeight(0) * (twoLines ? 2 : 1));
        }
        // The first row and the header give the member its button-text colour, later rows
        // silver.
        EXPECT_EQ(vb::CLng(grid.Member(plat::ui::kFlexDispGridColor)),
                  c.shown.size() > 1 ? kSilver : kButtonText);
        // Row and column land together on 1 (first item, label column) or on 0 (header, group
        // column).
        const LONG current = c.shown.empty() ? 0 : 1;
        EXPECT_EQ(grid.Row(), current);
        EXPECT_EQ(grid.Col(), current);
    }
}

// The standard edition's readers fail on the missing owner-string class and show one box, while
// Zel never queries that class and shows none.
TEST_F(DigestCtl, MergedGroupsAndTheReadersMessage) {
    // Two instances of the system's class: the last one's values are shown; the owner-string
    // class is missing, which only the editions with its row notice.
    std::string classes(kManagementClasses);
    classes.erase(classes.find("class Kalvorn_OwnerString"));
    // Keeps the instances before the first Kalvorn_ instance and adds a second component ID, whose
    // Product is the one expected in row 1.
    Wmi(std::string(kOneOfEach.substr(0, kOneOfEach.find("instance of Kalvorn_"))) +
            "instance of DMTF_ComponentID { Index = \"2\"; Product = \"VENTRA N420\"; };\n",
        classes);
    Choose(AllSettings("1"));
    struct Case {
        const Edition& edition;
        Texts boxes;
    } cases[] = {
        {kDigest, {Box("Failed to creating object.")}},
        {kDigestZel, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition.progId);
        Create(c.edition.progId);
        EXPECT_EQ(Boxes(), c.boxes);
        FlexGrid& grid = Grid();
        EXPECT_EQ(Column(2)[0], "VENTRA N420");
        EXPECT_EQ(Column(2)[1], "<Empty>");
        if (c.edition.ownerString) {
            // Index 10 is item 11, the owner-string row, which shows the no-value text because its
            // class is gone.
            EXPECT_EQ(Column(2)[10], "<Empty>");
        }
        EXPECT_EQ(grid.MergeCells(), plat::ui::flexMergeFree);
        EXPECT_TRUE(grid.MergeCol(0));
        // With free merging on the group column, a row joins the one above exactly when both show
        // the same group.
        for (LONG r = 2; r < grid.Rows(); ++r)
            EXPECT_EQ(grid.MergedWithAbove(r, 0), Column(0)[r - 1] == Column(0)[r - 2]) << r;
    }
}

// Without the User key, items 8, 9 and 10 stay hidden while the other keys still show their rows;
// with no key at all, no item is shown.
TEST_F(DigestCtl, SettingsThatCannotBeRead) {
    struct Case {
        const char* name;
        std::string registry;  // NB's CustomizeOption keys
        std::vector<int> shown;
    } cases[] = {
        {"no User key",
         SettingsReg(AllSettings("1"), {"System", "OS", "Owner"}),
         {1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15}},
        {"no key at all", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net_.ImportRegistry(nb_,
                            "[-" + std::string(kVersionKey) + "\\CustomizeOption]\n" + c.registry);
        Create(kDigest.progId);
        EXPECT_EQ(Boxes(), Texts{Box("Registry error.")}) << "one box for all failed reads";
        EXPECT_EQ(Column(1), Pick(kLabels, c.shown));
    }
    // An unreachable machine: its settings and its items fail, each with one box.
    net_.WriteFile(nb_, "machine.ini", "[identity]\nos = XP\n[network]\nunreachable = yes\n");
    Create(kDigestQD.progId);
    EXPECT_EQ(Boxes(), (Texts{Box("Registry error."), Box("Failed to creating object.")}));
    // No item row is added, so only the header remains.
    EXPECT_EQ(Grid().Rows(), 1);
}

TEST_F(DigestCtl, WithoutConnectionNameOnlyTheMessage) {
    // The "=-" entry deletes ConnectionName on the console. Initialize then stops after its
    // message, and the grid keeps its two designed rows with an empty header.
    net_.ImportRegistry(pc_, "[" + std::string(kVersionKey) + "]\n\"ConnectionName\"=-\n");
    Create(kDigestZel.progId);
    EXPECT_EQ(Boxes(), Texts{Box("ComputerName was not found from registry.")});
    EXPECT_EQ(Grid().Rows(), 2);
    EXPECT_EQ(Grid().TextMatrix(0, 1), "");
    // With the component, its texts.
    ASSERT_EQ(plat::testing::InstallResources(pc_, "KALSteward", {{101, "No name."}, {103, "Sum"}}),
              S_OK);
    Create(kDigest.progId);
    // The message text and its title now come from resource ids 101 and 103.
    EXPECT_EQ(Boxes(), Texts{Box("No name.", "Sum")});
}

TEST_F(DigestCtl, TextsComeFromTheResourceComponent) {
    // Starts from the sample texts and overrides the ones the summary reads: header, group, label,
    // no-value text and readers' message.
    std::map<int, std::string> texts = plat::testing::SampleResourceTexts("KALSteward");
    texts[901] = "What";
    texts[902] = "How";
    texts[301] = "Op";
    texts[312] = "Title";
    texts[801] = "(none)";
    texts[102] = "Readers failed.";
    ASSERT_EQ(plat::testing::InstallResources(pc_, "KALSteward", texts), S_OK);
    // Only an operating-system instance is given: item 6 has no value and shows the no-value text,
    // while item 7 shows its version.
    Wmi("instance of Win32_OperatingSystem { Name = \"XP\"; Version = \"5.1\"; CSDVersion = \"\"; "
        "};\n");
    Choose(AllSettings("0", {{6, "1"}, {7, "1"}}));
    Create(kDigest.progId);
    EXPECT_EQ(Grid().TextMatrix(0, 1), "What");
    EXPECT_EQ(Grid().TextMatrix(0, 2), "How");
    EXPECT_EQ(Column(0), (Texts{"Op", "Op"}));
    EXPECT_EQ(Column(1), (Texts{"Title", "Version"}));
    EXPECT_EQ(Column(2), (Texts{"(none)", "5.1"}));
    // Text 102 is set, yet no box appears, because every reader succeeds here.
    EXPECT_TRUE(Boxes().empty());
}

// The sample notebook shows its own summary; the console shows the notebook's.
TEST(DigestCtlSamples, ControlHostOnTheSampleMachines) {
    // Each sample machine runs the control host against its own copy of the network, and the
    // output is searched as text.
    plat::com::Apartment apartment;
    plat::testing::ScratchNetwork net;
    net.CopyNetwork(plat::testing::SourcePath("samples/network"));
    for (const char* name : {"NB-SALES01", "ADMIN-CON"}) {
        SCOPED_TRACE(name);
        auto machine = net.UseMachine(name);
        kal::views::testing::InstallViews(machine, {"KALDigest"});
        ASSERT_EQ(
            plat::testing::InstallServer(
                machine, "C:\\Program Files\\Kalvorn\\Resources\\KALRES.DLL", "libkalresources.so"),
            S_OK);
        bool succeeded = false;
        std::string out =
            kal::views::testing::RunControlHost(machine, "KALDigest.KALDigestCtl", &succeeded);
        // Thirteen shown items plus the header make 14 rows, and the location value keeps its CR
        // LF pair.
        EXPECT_TRUE(succeeded) << out;
        // UUID and the primary user's phone are hidden on the notebook.
        for (const char* text : {"14 rows (1 fixed) x 3 cols", "\"Owner String\"",
                                 "\"System Location\"", "Sales, 2nd floor\\r\\nDesk 14"})
            EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
        // The absence of "msgbox" means no message was shown.
        for (const char* text : {"\"UUID\"", "\"System Primary User Phone\"", "msgbox"})
            EXPECT_EQ(out.find(text), std::string::npos) << text << "\n" << out;
    }
}

}  // namespace
