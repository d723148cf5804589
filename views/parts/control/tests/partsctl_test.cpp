// The parts view as a page uses it: created by its ProgID, SetSelectItem called by script, the
// grid read back after each selector, wheel turns delivered through the control host.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "platform/automation/vb.h"
#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "platform/ui/desktop.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/host.h"
#include "views/parts/tests/parts_fixture.h"

namespace {

using namespace win;
using plat::ui::FlexGrid;

// These match the ProgID and CLSID the control declares; the registration test reads them back
// from the registry.
constexpr const char* kProgId = "KALPieces.KALPartsCtl";
constexpr const char* kClsid = "{FDAEFF19-A37C-495D-9A82-9449297A6B61}";
// Colours the looks check against: kGroupBack and kWhite for the part-name column, kLight for odd
// data rows and kDark for even ones.
constexpr LONG kGroupBack = plat::ui::Rgb(129, 148, 190);
constexpr LONG kWhite = plat::ui::Rgb(255, 255, 255);
constexpr LONG kLight = plat::ui::Rgb(242, 245, 254);
constexpr LONG kDark = plat::ui::Rgb(205, 212, 230);
// The box text the scripted desktop records when a kind's WMI read fails.
const std::string kReadFailedBox = "Parts Information - Error | Failed to create object. | 0 | OK";

// The CPU kind's six labels in grid order; the tests expect them again for each further processor.
const std::vector<std::string> kCpuLabels = {"Index",   "Manufacturer",    "Name",
                                             "Version", "MAX Clock Speed", "Socket Designation"};

// Builds MOF for `count` processors numbered from 1. Example: Processors(2) gives CPU1 with name
// P1 and socket U1, then CPU2 with P2 and U2; every processor shares the same manufacturer,
// version and clock speed.
std::string Processors(int count) {
    std::string mof;
    for (int i = 1; i <= count; ++i) {
        std::string n = std::to_string(i);
        mof += "instance of Win32_Processor { DeviceID = \"CPU" + n +
               "\"; Manufacturer = \"GenuineIntel\"; Name = \"P" + n +
               "\"; Version = \"Model 9\"; MaxClockSpeed = 1600; SocketDesignation = \"U" + n +
               "\"; };\n";
    }
    return mof;
}

// Builds MOF for `count` memory devices with indexes "1" up to "count", each with Size 262144.
std::string MemoryDevices(int count) {
    std::string mof;
    for (int i = 1; i <= count; ++i) {
        mof += "instance of DMTF_MemoryDevice { Index = \"" + std::to_string(i) +
               "\"; Size = 262144; };\n";
    }
    return mof;
}

class PartsCtl : public ::testing::Test {
  protected:
    // The scripted desktop records message boxes for Boxes. Both servers are installed on the
    // scratch machine, which is then given a connection name and one processor with two memory
    // devices. The All test's 54 data rows depend on this default set.
    void SetUp() override {
        desktop_ = plat::ui::UseScriptedDesktop();
        pc_ = net_.AddMachine("PC");
        net_.UseMachine("PC");
        ASSERT_EQ(plat::testing::InstallServer(
                      pc_, "C:\\Program Files\\Kalvorn\\Orvanel\\KALReach.ocx", "libKALReach.so"),
                  S_OK);
        ASSERT_EQ(plat::testing::InstallServer(
                      pc_, "C:\\Program Files\\Kalvorn\\Orvanel\\KALPieces.ocx", "libKALPieces.so"),
                  S_OK);
        ConnectionName(".");
        Instances(Processors(1) + MemoryDevices(2));
    }
    // Clears the desktop that SetUp installed, so it does not outlive the test.
    void TearDown() override { plat::ui::SetDesktop(nullptr); }

    void ConnectionName(std::string_view name) {
        // Writes the ConnectionName value whose absence StartWithoutConnectionName tests, where a
        // missing value brings up the "not found from registry" box.
        net_.ImportRegistry(pc_,
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10]\n"
                            "\"ConnectionName\"=\"" +
                                std::string(name) + "\"\n");
    }
    void Instances(std::string_view mof) {
        // Each call rewrites the whole repository file from kClasses plus `mof`, so instances
        // written earlier disappear. The SingleKinds loop depends on this.
        net_.WriteFile(pc_, "wmi/root_cimv2.mof",
                       std::string(kal::parts::testing::kClasses) + std::string(mof));
    }
    // The sample set-up's texts of the component, with `changes`.
    void InstallPiecesTexts(const std::map<int, std::string>& changes) {
        std::map<int, std::string> texts = plat::testing::SampleResourceTexts("KALPieces");
        // The sample set has to be a full one, so `changes` only overrides some texts and never
        // becomes the entire set.
        ASSERT_GE(texts.size(), 40u);
        for (const auto& [n, text] : changes) texts[n] = text;
        ASSERT_EQ(plat::testing::InstallResources(pc_, "KALPieces", texts), S_OK);
    }

    plat::ui::HostedControl& Create(const std::string& name = "KALPartsCtl1",
                                    plat::ui::ControlHost* page = nullptr) {
        // Views go on the fixture's host unless a separate page is given; a failed create is
        // reported with its HRESULT text.
        auto& view = (page ? *page : host_).Create(name, kProgId);
        EXPECT_EQ(view.Result(), S_OK) << HresultText(view.Result());
        return view;
    }
    FlexGrid& Grid(const std::string& view = "KALPartsCtl1") {
        // Reaches into the control's own surface by the grid name Design gives it.
        return *host_.Find(view)->InnerSurface()->FindAs<FlexGrid>("MSHFlexGrid1");
    }
    void Select(const std::string& text, const std::string& view = "KALPartsCtl1") {
        Variant result = host_.Call(view, "SetSelectItem", {Variant(text)});
        // SetSelectItem answers with a 2-byte integer 0 on every call, including ignored ones.
        EXPECT_EQ(result.Type(), VT_I2);
        EXPECT_EQ(vb::CLng(result), 0);
    }
    // Column `col` of the data rows.
    std::vector<std::string> Column(int col, const std::string& view = "KALPartsCtl1") {
        FlexGrid& grid = Grid(view);
        std::vector<std::string> texts;
        // Starts at row 1 to skip the header.
        for (LONG r = 1; r < grid.Rows(); ++r) texts.push_back(grid.TextMatrix(r, col));
        return texts;
    }
    std::vector<std::string> Header(const std::string& view = "KALPartsCtl1") {
        FlexGrid& grid = Grid(view);
        return {grid.TextMatrix(0, 0), grid.TextMatrix(0, 1), grid.TextMatrix(0, 2)};
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        // Only boxes shown since desktop_ was last installed are returned.
        for (const auto& e : desktop_->Events("msgbox")) boxes.push_back(e.text);
        return boxes;
    }
    std::string Wheel(int delta, const std::string& view = "KALPartsCtl1") {
        // An empty reply means the host accepted the wheel turn. A delta of -120 scrolls down one
        // line, and a turn of 240 still moves only one line.
        return host_.Act(view, "wheel", "MSHFlexGrid1 " + std::to_string(delta));
    }

    plat::testing::ScratchNetwork net_;
    plat::MachinePtr pc_;
    std::shared_ptr<plat::ui::ScriptedDesktop> desktop_;
    plat::com::Apartment apartment_;
    plat::ui::ControlHost host_;
};

// Every data row: the group cell in column 0, the alternating colours in columns 1 and 2,
// merging allowed across; the part names of each item merge into one cell (items of
// `labelsPerItem` rows; 0: not checked).
void ExpectLook(const FlexGrid& grid, int labelsPerItem) {
    // Free merging and column 0 merge are both needed for equal part names to merge.
    EXPECT_EQ(grid.MergeCells(), plat::ui::flexMergeFree);
    EXPECT_TRUE(grid.MergeCol(0));
    for (LONG r = 1; r < grid.Rows(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(grid.FormatAt(r, 0),
                  (plat::ui::CellFormat{kGroupBack, kWhite, plat::ui::flexAlignCenterTop}));
        // Odd rows are light and even rows dark; row 1 is light.
        EXPECT_EQ(grid.FormatAt(r, 1).backColor, r % 2 ? kLight : kDark);
        EXPECT_EQ(grid.FormatAt(r, 2).backColor, r % 2 ? kLight : kDark);
        EXPECT_TRUE(grid.MergeRow(r));
        if (labelsPerItem) {
            // Only the first row of each item starts a new cell. Example: with 6 labels per item,
            // rows 1 and 7 are not merged with the row above, and every other row is.
            EXPECT_EQ(grid.MergedWithAbove(r, 0), (r - 1) % labelsPerItem != 0);
        }
    }
    // Each selection leaves the cursor at row 1, column 1, scrolled to the top.
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.TopRow(), 1);
}

TEST_F(PartsCtl, StartPreparesTheGridAndShowsNoData) {
    Create();
    FlexGrid& grid = Grid();
    EXPECT_EQ(Header(), (std::vector<std::string>{"Parts Name", "Item", "Value"}));
    // The two rows are the ones Design creates; no selection has been made yet, so no data row has
    // been added.
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.Cols(), 3);
    std::vector<LONG> widths{grid.ColWidth(0), grid.ColWidth(1), grid.ColWidth(2)};
    // 11500 / 5 = 2300 for the part name, and twice that for each of the other two columns.
    EXPECT_EQ(widths, (std::vector<LONG>{2300, 4600, 4600}));
    for (LONG c = 0; c < 3; ++c) {
        EXPECT_EQ(grid.ColAlignment(c), plat::ui::flexAlignLeftTop);
        EXPECT_EQ(grid.FormatAt(0, c),
                  (plat::ui::CellFormat{plat::ui::kDefaultColor, plat::ui::kDefaultColor,
                                        plat::ui::flexAlignCenterCenter}));
    }
    EXPECT_EQ(Column(1), std::vector<std::string>{""});
    EXPECT_EQ(grid.FormatAt(1, 1).backColor, kLight);
    // Row 1 has its stripe colour, but column 0 has no group colour until FillKindRows runs.
    EXPECT_EQ(grid.FormatAt(1, 0).backColor, plat::ui::kDefaultColor);
    EXPECT_TRUE(Boxes().empty());
}

// Each case replaces the instances and selects again on the same view, so this also checks that a
// selection fully replaces the rows and looks of the previous one.
TEST_F(PartsCtl, SingleKinds) {
    Create();
    struct Case {
        const char* label;
        std::string instances;
        std::string selector;
        int labelsPerItem;
        std::vector<std::string> partNames;
        std::vector<std::string> values;  // column 2
    } cases[] = {
        {"one processor",
         Processors(1),
         "CPU",
         6,
         std::vector<std::string>(6, "CPU"),
         {"1", "GenuineIntel", "P1", "Model 9", "1600", "U1"}},
        {"two processors",
         Processors(2),
         "CPU",
         6,
         {"CPU1", "CPU1", "CPU1", "CPU1", "CPU1", "CPU1", "CPU2", "CPU2", "CPU2", "CPU2", "CPU2",
          "CPU2"},
         {"1", "GenuineIntel", "P1", "Model 9", "1600", "U1", "2", "GenuineIntel", "P2", "Model 9",
          "1600", "U2"}},
        {"three memory devices",
         MemoryDevices(3),
         "Memory",
         3,
         {"Memory1", "Memory1", "Memory1", "Memory2", "Memory2", "Memory2", "Memory3", "Memory3",
          "Memory3"},
         {"1", "1", "262144", "2", "2", "262144", "3", "3", "262144"}},
        {"no monitor", "", "Monitor", 4, std::vector<std::string>(4, "Monitor"),
         std::vector<std::string>(4, "")},
        {"the CD/DVD kind's name", "", "CD,DVD", 4, std::vector<std::string>(4, "CD,DVD"),
         std::vector<std::string>(4, "")},
    };
    // Expected rows are one per part name plus the header.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Instances(c.instances);
        Select(c.selector);
        FlexGrid& grid = Grid();
        EXPECT_EQ(grid.Rows(), static_cast<LONG>(c.partNames.size()) + 1);
        EXPECT_EQ(Column(0), c.partNames);
        EXPECT_EQ(Column(2), c.values);
        ExpectLook(grid, c.labelsPerItem);
    }
    // Two processors again, this time to check that the label column repeats once for each item.
    Instances(Processors(2));
    Select("CPU");
    std::vector<std::string> labels = kCpuLabels;
    labels.insert(labels.end(), kCpuLabels.begin(), kCpuLabels.end());
    EXPECT_EQ(Column(1), labels) << "the labels repeat for each item";
    EXPECT_EQ(Header(), (std::vector<std::string>{"Parts Name", "Item", "Value"}));
    EXPECT_TRUE(Boxes().empty());
}

// Uses the default instances from SetUp.
TEST_F(PartsCtl, AllLaysOutEveryKindInCatalogueOrder) {
    Create();
    Select("All");
    FlexGrid& grid = Grid();
    // One CPU (6), two memory devices (2 x 3), then one row set of each other kind.
    struct Section {
        const char* name;
        LONG first;
        LONG last;
    } sections[] = {
        {"CPU", 1, 6},
        {"Memory1", 7, 9},
        {"Memory2", 10, 12},
        {"Display", 13, 17},
        {"HDD", 18, 22},
        {"CD,DVD", 23, 26},
        {"Modem", 27, 32},
        {"Network Adapter", 33, 39},
        {"Bluetooth", 40, 44},
        {"Battery Pack", 45, 47},
        {"Docking Station", 48, 50},
        {"Monitor", 51, 54},
    };
    // 54 data rows plus the header.
    ASSERT_EQ(grid.Rows(), 55);
    for (const auto& s : sections) {
        SCOPED_TRACE(s.name);
        for (LONG r = s.first; r <= s.last; ++r) EXPECT_EQ(grid.TextMatrix(r, 0), s.name) << r;
        EXPECT_FALSE(grid.MergedWithAbove(s.first, 0)) << "sections and items never merge";
        for (LONG r = s.first + 1; r <= s.last; ++r) EXPECT_TRUE(grid.MergedWithAbove(r, 0)) << r;
    }
    // Each kind uses its own label table, so HDD's first label comes from HDD's table and not from
    // CPU's.
    EXPECT_EQ(grid.TextMatrix(18, 1), "Index") << "HDD's own index label";
    EXPECT_EQ(grid.TextMatrix(8, 1), "SLOTs");
    // Row 11 is Memory2's second label, whose value is that device's index "2".
    EXPECT_EQ(grid.TextMatrix(11, 2), "2");
    EXPECT_EQ(grid.TextMatrix(54, 1), "Serial No");
    EXPECT_EQ(Header(), (std::vector<std::string>{"Parts Name", "Item", "Value"}));
    // Sections differ in rows per item, so item merging is checked above per section rather than
    // by ExpectLook.
    ExpectLook(grid, 0);

    // The kept tables of an All run are dropped; a later single kind does not show them.
    Select("Memory");
    // 3 labels × 2 devices + 1 header; the part names come from this run alone, not from the All
    // run's dropped tables.
    EXPECT_EQ(grid.Rows(), 7);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"Memory1", "Memory1", "Memory1", "Memory2",
                                                   "Memory2", "Memory2"}));
}

TEST_F(PartsCtl, ANewSelectionReplacesRowsAndScrollsBackToTheTop) {
    Instances(Processors(1) + MemoryDevices(12));
    Create();
    Select("All");
    FlexGrid& grid = Grid();
    // 6 CPU rows, 12 × 3 memory rows and the 42 rows of the other kinds give 84 data rows, plus
    // the header, 85.
    ASSERT_EQ(grid.Rows(), 85);
    EXPECT_EQ(Wheel(-120), "");
    EXPECT_EQ(Wheel(-120), "");
    // Two downward turns of one line each move the top row from 1 to 3.
    EXPECT_EQ(grid.TopRow(), 3);
    EXPECT_EQ(Wheel(240), "");
    EXPECT_EQ(grid.TopRow(), 2) << "one line a message";
    grid.SetRow(40);
    // The cursor was left on row 40, which lies beyond the 6 data rows the CPU selection leaves;
    // ShowPartKind moves it back to row 1.
    Select("CPU");
    EXPECT_EQ(grid.Rows(), 7);
    EXPECT_EQ(grid.TopRow(), 1);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(Wheel(-120), "");
    // All seven rows fit in the grid, so the wheel has nothing to scroll.
    EXPECT_EQ(grid.TopRow(), 1) << "seven rows all show";
}

TEST_F(PartsCtl, TextsThatAreNoSelectorChangeNothing) {
    Create();
    std::string before = host_.Render();
    // Selectors are matched exactly, with case and spaces counting, so none of these texts is a
    // selector and the rendered host stays the same.
    for (const char* text : {"cpu", "CPU ", "", "all", "Everything"}) {
        Select(text);
        EXPECT_EQ(host_.Render(), before) << "\"" << text << "\" before any selection";
    }
    Select("CPU");
    before = host_.Render();
    for (const char* text : {"cpu", " All", "Monitors"}) {
        Select(text);
        EXPECT_EQ(host_.Render(), before) << "\"" << text << "\" after a selection";
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PartsCtl, StartWithoutConnectionName) {
    struct Case {
        const char* label;
        bool resources;
        std::string box;
    } cases[] = {
        {"built-in texts", false,
         "Parts Information - Error | Computer Name was not found from registry. | 0 | OK"},
        {"resource texts", true, "Teile - Fehler | Kein Computername | 0 | OK"},
    };
    // Deletes the key and creates it again empty, so ConnectionName is missing while the key
    // itself exists.
    net_.ImportRegistry(pc_,
                        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10]\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10]\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Text 103 becomes the box title and 101 its message, as the expected box shows.
        if (c.resources) InstallPiecesTexts({{101, "Kein Computername"}, {103, "Teile - Fehler"}});
        // A fresh desktop and page for each case, so Boxes sees only this case's box.
        desktop_ = plat::ui::UseScriptedDesktop();
        plat::ui::ControlHost page;
        auto& view = Create("KALPartsCtl1", &page);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
        FlexGrid& grid = *view.InnerSurface()->FindAs<FlexGrid>("MSHFlexGrid1");
        EXPECT_EQ(grid.TextMatrix(0, 1), "") << "no header";
        // An empty CellFormat means PaintRowColors never ran.
        EXPECT_EQ(grid.FormatAt(1, 1), plat::ui::CellFormat{}) << "nothing painted";

        Variant result = page.Call("KALPartsCtl1", "SetSelectItem", {Variant("CPU")});
        EXPECT_EQ(vb::CLng(result), 0);
        EXPECT_EQ(grid.Rows(), 2) << "a view that did not start shows nothing";
        // Extra rows give the grid room to scroll, so an unchanged top row can only mean the wheel
        // is not hooked.
        grid.SetRows(62);
        EXPECT_EQ(page.Act("KALPartsCtl1", "wheel", "MSHFlexGrid1 -120"), "");
        EXPECT_EQ(grid.TopRow(), 1) << "the wheel is not hooked";
        // Ignored calls show no box; the only one is the start's.
        EXPECT_EQ(Boxes().size(), 1u);
    }
}

TEST_F(PartsCtl, ResourceTextsForHeaderLabelsAndNullValues) {
    // The expected header order Teil, Eintrag, Wert shows that 203 is the part name text, 201 the
    // item text and 202 the value text. 211 is the text for a null value; 212, 305 and 451 replace
    // labels.
    InstallPiecesTexts({{201, "Eintrag"},
                        {202, "Wert"},
                        {203, "Teil"},
                        {211, "(leer)"},
                        {212, "Nr."},
                        {451, "Platte Nr."},
                        {305, "Fassung"}});
    Instances(
        "instance of Win32_Processor { DeviceID = \"CPU0\"; Manufacturer = \"GenuineIntel\";"
        " Name = \"P\"; Version = NULL; MaxClockSpeed = 1600; SocketDesignation = \"U\"; };\n");
    Create();
    EXPECT_EQ(Header(), (std::vector<std::string>{"Teil", "Eintrag", "Wert"}));
    Select("CPU");
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Nr.", "Manufacturer", "Name", "Fassung",
                                                   "MAX Clock Speed", "Socket Designation"}));
    EXPECT_EQ(Grid().TextMatrix(4, 2), "(leer)");
    // Resources change labels and header, but the part names come from the selectors.
    EXPECT_EQ(Column(0), std::vector<std::string>(6, "CPU")) << "part names are fixed texts";
    Select("HDD");
    EXPECT_EQ(Grid().TextMatrix(1, 1), "Platte Nr.");
}

TEST_F(PartsCtl, AFailedReadShowsItsBoxAndTheGridStillFills) {
    // The machine's ini marks CIM_Processor as missing, which makes the processor read fail.
    net_.WriteFile(pc_, "machine.ini", "[identity]\nos = XP\n[wmi.missing]\nCIM_Processor = yes\n");
    Create();
    Select("CPU");
    EXPECT_EQ(Boxes(), std::vector<std::string>{kReadFailedBox});
    // The labels still fill the grid, and only the Index value survives the failed read.
    EXPECT_EQ(Column(1), kCpuLabels);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"1", "<Empty>", "<Empty>", "<Empty>", "<Empty>",
                                                   "<Empty>"}));
    Select("All");
    // All reads every kind, and only the processor read fails, adding one more box.
    EXPECT_EQ(Boxes().size(), 2u) << "one box for the one kind that failed";
    // The failed kind still takes its 6 rows, so the total stays at 55.
    EXPECT_EQ(Grid().Rows(), 55);
}

TEST_F(PartsCtl, ManyRowsPastTheOld16BitCellLimit) {
    // 1821 processors take rows 1 to 10926, cells up to 32780. They are spread over classes
    // derived from the one the view reads, which keeps the repository quick to load.
    std::string mof;
    // 20 classes of up to 92 instances each hold up to 1840 processors, enough for 1821.
    for (int k = 0, n = 1; k < 20; ++k) {
        std::string cls = "Test_Processor" + std::to_string(k);
        mof += "class " + cls + " : CIM_Processor { };\n";
        for (; n <= 1821 && n <= (k + 1) * 92; ++n) {
            mof += "instance of " + cls + " { DeviceID = \"CPU" + std::to_string(n) +
                   "\"; SocketDesignation = \"U\"; };\n";
        }
    }
    Instances(mof);
    Create();
    Select("CPU");
    FlexGrid& grid = Grid();
    // 1821 × 6 = 10926 data rows, plus the header.
    ASSERT_EQ(grid.Rows(), 10927);
    EXPECT_EQ(grid.TextMatrix(10926, 0), "CPU1821");
    EXPECT_EQ(grid.TextMatrix(10926, 1), "Socket Designation");
    EXPECT_EQ(grid.TextMatrix(10926, 2), "U");
    // Row 10926 is even, so it is dark.
    EXPECT_EQ(grid.FormatAt(10926, 2).backColor, kDark);
    EXPECT_TRUE(grid.MergedWithAbove(10926, 0));
}

// Each view hooks its own grid, so wheel turns scroll only the grid they are sent to.
TEST_F(PartsCtl, TwoViewsOnOnePageScrollTheirOwnGrids) {
    Instances(Processors(1) + MemoryDevices(12));
    Create("First1");
    Create("Second1");
    Select("All", "First1");
    Select("All", "Second1");
    EXPECT_EQ(Wheel(-120, "First1"), "");
    EXPECT_EQ(Wheel(-120, "Second1"), "");
    EXPECT_EQ(Wheel(-120, "Second1"), "");
    EXPECT_EQ(Grid("First1").TopRow(), 2);
    EXPECT_EQ(Grid("Second1").TopRow(), 3);

    {
        // A third view whose page goes away unhooks its own grid only.
        plat::ui::ControlHost page;
        // The block ends the page, and that view's Terminate unhooks its grid.
        Create("Third1", &page);
    }
    // Both remaining grids still scroll: First goes from 2 to 1 and Second from 3 to 2.
    EXPECT_EQ(Wheel(120, "First1"), "");
    EXPECT_EQ(Wheel(120, "Second1"), "");
    EXPECT_EQ(Grid("First1").TopRow(), 1);
    EXPECT_EQ(Grid("Second1").TopRow(), 2);
}

TEST_F(PartsCtl, RegistersItselfAndMayBeScripted) {
    struct Key {
        std::string path;
        std::string value;
    } keys[] = {
        {"CLSID\\" + std::string(kClsid) + "\\InprocServer32",
         "C:\\Program Files\\Kalvorn\\Orvanel\\KALPieces.ocx"},
        {"CLSID\\" + std::string(kClsid) + "\\TypeLib", "{88A58CB8-33AA-4D15-9B4D-6021F1BC246F}"},
        {"KALPieces.KALPartsCtl\\CLSID", kClsid},
        {"TypeLib\\{88A58CB8-33AA-4D15-9B4D-6021F1BC246F}\\1.0", "KALPieces"},
        {"Interface\\{9F39DE9E-D50A-43A1-B8B0-32E4DAED7170}", "_KALPartsCtl"},
        {"Interface\\{0EB4C77A-5C7A-482B-A06E-C36E0E0EB47A}", "__KALPartsCtl"},
    };
    // Reads each key's default value under HKEY_CLASSES_ROOT and compares it with what
    // registration should have written.
    for (const auto& k : keys) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, k.path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS)
            << k.path;
        char value[256] = {};
        DWORD size = sizeof value;
        DWORD type = 0;
        RegQueryValueEx(key, "", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        EXPECT_EQ(std::string(value), k.value) << k.path;
    }
}

// The control host program, as a person runs it.
TEST_F(PartsCtl, ControlHostProgram) {
    // Runs the controlhost binary against the scratch machine's folder through the shell. It lists
    // members, calls SetSelectItem with CPU, then calls it with no argument; 2>&1 folds errors
    // into the captured output.
    std::string command = "KAL_MACHINE='" + pc_->Folder().string() + "' '" +
                          plat::testing::BinPath("controlhost").string() +
                          "' KALPieces.KALPartsCtl members 'call SetSelectItem CPU'"
                          " 'call SetSelectItem' 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    int code = WEXITSTATUS(pclose(pipe));
    // Exit code 3 is the host's result once a call has been refused.
    EXPECT_EQ(code, 3) << "the call without its argument is refused\n" << out;
    // The dump after the CPU call over the one default processor: 6 data rows plus the header, the
    // column widths from SetPartColumns, and row 2's part name merged into row 1 (^).
    EXPECT_NE(out.find("    MSHFlexGrid MSHFlexGrid1 0,0 11500x6200: 7 rows (1 fixed) x 3 cols "
                       "(0 fixed), top row 1, cell 1,1, merge 1\n"
                       "      columns: 2300 align 0 merge | 4600 align 0 | 4600 align 0\n"
                       "      0: \"Parts Name\" {align 4} | \"Item\" {align 4} | \"Value\" "
                       "{align 4}\n"
                       "      1 merge: \"CPU\" {align 3 back &H00BE9481& fore &H00FFFFFF&} | "
                       "\"Index\" {back &H00FEF5F2&} | \"1\" {back &H00FEF5F2&}\n"
                       "      2 merge: ^ | \"Manufacturer\" {back &H00E6D4CD&} | \"GenuineIntel\""),
              std::string::npos)
        << out;
    // Error 450 is the refusal of a call made without SetSelectItem's one argument.
    EXPECT_NE(out.find("> call SetSelectItem\nrefused: error 450"), std::string::npos) << out;
    // The members as the type information gives them, and no surface after the list.
    EXPECT_NE(
        out.find("> members\nmembers:\n  0x60030000 method SetSelectItem(ByRef String) As Variant\n"
                 "> call SetSelectItem CPU\n"),
        std::string::npos)
        << out;
}

}  // namespace
