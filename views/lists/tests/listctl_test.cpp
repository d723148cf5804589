// The driver, software and event-log lists as a page uses them: created by ProgID on a console
// that shows another machine, whose class instances the test declares; the grid read back.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/automation/vb.h"
#include "platform/ui/flexgrid.h"
#include "views/common/tests/view_page.h"
#include "views/lists/list_ctl.h"

namespace {

using namespace win;
using kal::views::testing::Texts;
using plat::ui::FlexGrid;

// Colours of the data rows: odd rows take kLight, even rows kDark.
constexpr LONG kLight = plat::ui::Rgb(242, 245, 254);
constexpr LONG kDark = plat::ui::Rgb(205, 212, 230);
// The back colour expected on every header cell.
constexpr LONG kButtonFace = static_cast<LONG>(0x8000000F);

// Declarations of the three listed classes. Wmi puts them ahead of the instance text unless a test
// passes its own.
constexpr std::string_view kClasses = R"(
class Kalvorn_DriverInf { [key] string Id; string Name; string Version; };
class Kalvorn_SoftwareInf { [key] string Id; string Name; string Version; };
class Kalvorn_SystemEventLog { [key] string Index; string EventLogType; string EventLogDateTime; };
)";

// What a page should see of one list: its header texts, its column widths in twips and its grid
// height.
struct List {
    const char* progId;
    const char* className;
    Texts headers;
    std::vector<LONG> widths;
    LONG gridHeight;
};
// 8022 and 3438 are 70% and 30% of 11460, which is the 11500-twip grid less 40.
const List kDrivers{
    "KALShims.KALDriverCtl", "Kalvorn_DriverInf", {"Name", "Version"}, {8022, 3438}, 2600};
const List kSoftware{
    "KALPrograms.KALSoftwareCtl", "Kalvorn_SoftwareInf", {"Name", "Version"}, {8022, 3438}, 2600};
// Shares of 20%, 40% and 40% of 11460, in a grid 2300 twips high, so short logs are padded.
const List kEventLog{"KALJournal.KALLogCtl",
                     "Kalvorn_SystemEventLog",
                     {"Index", "Date", "Type"},
                     {2292, 4584, 4584},
                     2300};

// One recorded message box as the page logs it: the title, the text, then 0 and OK.
std::string Box(const std::string& text, const std::string& title = "Log Information - Error") {
    return title + " | " + text + " | 0 | OK";
}

// `count` entries of the event log, the type of the second one Null.
std::string LogEntries(int count) {
    // Entry i has index i and a date whose day is i. Entry 2's type is NULL, so its cell must show
    // empty.
    std::string mof;
    for (int i = 1; i <= count; ++i) {
        std::string type = i == 2 ? "NULL" : "\"HDD Resume Error\"";
        mof += "instance of Kalvorn_SystemEventLog { Index = \"" + std::to_string(i) +
               "\"; EventLogType = " + type + "; EventLogDateTime = \"2004/3/" + std::to_string(i) +
               " 9:5:0\"; };\n";
    }
    return mof;
}

class ListCtl : public kal::views::testing::ViewPage {
  protected:
    // Installs the three list deliverables on the console machine before each test.
    void SetUp() override {
        ViewPageOn::SetUp();
        kal::views::testing::InstallViews(pc_, {"KALShims", "KALPrograms", "KALJournal"});
    }
    // Writes the class declarations followed by the instances as the other machine's repository.
    // Passing "" for classes leaves no class at all.
    void Wmi(const std::string& instances, std::string_view classes = kClasses) {
        net_.WriteFile(nb_, "wmi/root_cimv2.mof", std::string(classes) + instances);
    }
    // Rows below the header, their cells joined by "|".
    Texts Rows() {
        FlexGrid& grid = Grid();
        Texts rows;
        for (LONG r = 1; r < grid.Rows(); ++r) {
            std::string row;
            for (LONG c = 0; c < grid.Cols(); ++c) row += (c ? "|" : "") + grid.TextMatrix(r, c);
            rows.push_back(row);
        }
        return rows;
    }
    // The header's texts and look, the widths, and every data row in alternating colours.
    void ExpectLook(const List& list) {
        FlexGrid& grid = Grid();
        // The height comes from the definition: 2600 twips, or 2300 for the log.
        EXPECT_EQ(grid.Height(), static_cast<float>(list.gridHeight));
        std::vector<LONG> widths;
        for (LONG c = 0; c < grid.Cols(); ++c) {
            SCOPED_TRACE("column " + std::to_string(c));
            widths.push_back(grid.ColWidth(c));
            EXPECT_EQ(grid.TextMatrix(0, c), list.headers[static_cast<std::size_t>(c)]);
            EXPECT_EQ(grid.FormatAt(0, c),
                      (plat::ui::CellFormat{kButtonFace, plat::ui::kDefaultColor,
                                            plat::ui::flexAlignCenterCenter}));
            EXPECT_EQ(grid.ColAlignment(c), plat::ui::flexAlignLeftCenter);
            // r % 2 is nonzero for odd rows, so row 1 is light and row 2 dark.
            for (LONG r = 1; r < grid.Rows(); ++r)
                EXPECT_EQ(grid.FormatAt(r, c).backColor, r % 2 ? kLight : kDark) << r;
        }
        EXPECT_EQ(widths, list.widths);
    }
};

// Each list shows only its own class, from one repository holding three drivers, one program and
// eight log entries.
TEST_F(ListCtl, EachListShowsTheInstancesOfItsClass) {
    Wmi(R"(
instance of Kalvorn_DriverInf { Id = "1"; Name = "Synaptics PS/2 Port TouchPad"; Version = "7.5.4.0"; };
instance of Kalvorn_DriverInf { Id = "2"; Name = "Agere Systems AC'97 Modem"; Version = NULL; };
instance of Kalvorn_DriverInf { Id = "3"; Name = NULL; Version = "1.0"; };
instance of Kalvorn_SoftwareInf { Id = "1"; Name = "Sales Forecast Tool"; Version = NULL; };
)" + LogEntries(8));
    // NULL fields show as empty cells, whether Name or Version is the one missing.
    struct Case {
        const List& list;
        Texts rows;
    } cases[] = {
        {kDrivers, {"Synaptics PS/2 Port TouchPad|7.5.4.0", "Agere Systems AC'97 Modem|", "|1.0"}},
        {kSoftware, {"Sales Forecast Tool|"}},
        {kEventLog,
         {"1|2004/3/1 9:5:0|HDD Resume Error", "2|2004/3/2 9:5:0|",
          "3|2004/3/3 9:5:0|HDD Resume Error", "4|2004/3/4 9:5:0|HDD Resume Error",
          "5|2004/3/5 9:5:0|HDD Resume Error", "6|2004/3/6 9:5:0|HDD Resume Error",
          "7|2004/3/7 9:5:0|HDD Resume Error", "8|2004/3/8 9:5:0|HDD Resume Error"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.progId);
        auto& view = Create(c.list.progId);
        EXPECT_EQ(Rows(), c.rows);
        ExpectLook(c.list);
        FlexGrid& grid = Grid();
        // All three show both bars. The driver and software lists never pad, and eight log rows
        // plus the header need 2700 twips, more than 2300.
        EXPECT_EQ(grid.ScrollBars(), plat::ui::flexScrollBarBoth);
        EXPECT_EQ((std::pair{grid.Row(), grid.Col()}), (std::pair<LONG, LONG>{1, 0}));
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(view.InnerSurface()->BackColor(), plat::ui::Rgb(184, 209, 245));
    }
    // The log fills its grid: the wheel scrolls it.
    host_->Act("View1", "wheel", "MSHFlexGrid1 -120");
    // One wheel notch of -120 moves the top row from 1 to 2.
    EXPECT_EQ(Grid().TopRow(), 2);
}

// With no instances, the driver and software grids keep only the header, while the event log is
// padded.
TEST_F(ListCtl, ClassWithoutInstances) {
    Wmi("");
    for (const List* list : {&kDrivers, &kSoftware}) {
        SCOPED_TRACE(list->progId);
        Create(list->progId);
        // The designed empty row is gone, since SetRows receives 0 + 1.
        EXPECT_EQ(Grid().Rows(), 1);
        ExpectLook(*list);
        EXPECT_TRUE(Boxes().empty());
    }
    // The log pads its grid with blank rows down to the bottom edge, the first one current.
    Create(kEventLog.progId);
    // 2300 / 300 rounds to 8, so there are eight blank rows, each with " " in its first cell.
    EXPECT_EQ(Rows(), Texts(8, " ||"));
    ExpectLook(kEventLog);
    // Only the horizontal bar remains once the grid is padded.
    EXPECT_EQ(Grid().ScrollBars(), plat::ui::flexScrollBarHorizontal);
    EXPECT_EQ((std::pair{Grid().Row(), Grid().Col()}), (std::pair<LONG, LONG>{1, 0}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ListCtl, EventLogShorterThanTheGrid) {
    // 2300 twips at 300 a row: the grid holds about 7.7 rows, so rows 1 to 8 are filled.
    Wmi(LogEntries(3));
    Create(kEventLog.progId);
    Texts rows = {"1|2004/3/1 9:5:0|HDD Resume Error", "2|2004/3/2 9:5:0|",
                  "3|2004/3/3 9:5:0|HDD Resume Error"};
    // Blank rows follow the three real ones up to index 8.
    rows.resize(8, " ||");
    EXPECT_EQ(Rows(), rows);
    ExpectLook(kEventLog);
    EXPECT_EQ(Grid().ScrollBars(), plat::ui::flexScrollBarHorizontal);
    EXPECT_EQ((std::pair{Grid().Row(), Grid().Col()}), (std::pair<LONG, LONG>{1, 0}));
}

TEST_F(ListCtl, ClassThatCannotBeQueriedShowsOneBox) {
    // No class at all: the walk cannot start, the designed empty row stays under the header.
    Wmi("", "");
    for (const List* list : {&kDrivers, &kSoftware}) {
        SCOPED_TRACE(list->progId);
        Create(list->progId);
        // The walk's single empty pass counts as one row, so the designed empty row stays under
        // the header.
        EXPECT_EQ(Rows(), Texts{"|"});
        ExpectLook(*list);
        // The failed walk gives one box, the same for both lists.
        EXPECT_EQ(Boxes(), Texts{Box("Failed to create object.")});
    }
    Create(kEventLog.progId);
    // The empty pass's row comes first, then padding from row 2 to row 8.
    Texts rows = {"||"};
    rows.resize(8, " ||");
    EXPECT_EQ(Rows(), rows);
    EXPECT_EQ(Boxes(), Texts{Box("Failed to create object.")});
    // An unreachable machine, with the component's texts.
    ASSERT_EQ(plat::testing::InstallResources(
                  pc_, "KALShims", {{102, "No list."}, {103, "Drivers"}, {201, "N"}, {202, "V"}}),
              S_OK);
    // The machine is declared unreachable, so the query fails again, this time with the
    // component's resource texts installed.
    net_.WriteFile(nb_, "machine.ini", "[identity]\nos = XP\n[network]\nunreachable = yes\n");
    Create(kDrivers.progId);
    // Text 102 and title 103 come from the resources, replacing the English pair.
    EXPECT_EQ(Boxes(), Texts{Box("No list.", "Drivers")});
    // Headers 201 and 202 are read from the resources too.
    EXPECT_EQ((Texts{Grid().TextMatrix(0, 0), Grid().TextMatrix(0, 1)}), (Texts{"N", "V"}));
}

TEST_F(ListCtl, PropertyThatCannotBeReadShowsEmptyAndOneBox) {
    // Each row keeps its own name: an unreadable version never brings another row's text.
    Wmi(R"(
instance of Kalvorn_DriverInf { Id = "1"; Name = "Synaptics PS/2 Port TouchPad"; };
instance of Kalvorn_DriverInf { Id = "2"; Name = "Agere Systems AC'97 Modem"; };
)",
        "class Kalvorn_DriverInf { [key] string Id; string Name; };\n");
    // The class declares no Version, so every read of it fails, yet each row keeps its own name.
    Create(kDrivers.progId);
    EXPECT_EQ(Rows(), (Texts{"Synaptics PS/2 Port TouchPad|", "Agere Systems AC'97 Modem|"}));
    // Two failed reads still give only one box.
    EXPECT_EQ(Boxes(), Texts{Box("Failed to create object.")});
}

TEST_F(ListCtl, WithoutConnectionNameOnlyTheMessage) {
    // Deletes the ConnectionName value under the version key, so Initialize stops before filling
    // the grid.
    net_.ImportRegistry(
        pc_, "[" + std::string(kal::views::testing::kVersionKeyPath) + "]\n\"ConnectionName\"=-\n");
    Wmi(LogEntries(2));
    for (const List* list : {&kDrivers, &kEventLog}) {
        SCOPED_TRACE(list->progId);
        Create(list->progId);
        EXPECT_EQ(Boxes(), Texts{Box("Computer Name was not found from registry.")});
        // The two designed rows remain and the header stays empty.
        EXPECT_EQ(Grid().Rows(), 2);
        EXPECT_EQ(Grid().TextMatrix(0, 0), "");
    }
}

// Halves go to the even neighbour: 7.5 gives 8, 8.5 gives 8 and 6.5 gives 6, while 6.67 gives 7
// and 7.67 gives 8.
TEST(BlankRowTarget, RoundsHalvesToEven) {
    struct Case {
        float height;
        LONG rowHeight;
        std::int16_t target;
    } cases[] = {{2300, 300, 8}, {2250, 300, 8}, {2550, 300, 8}, {1950, 300, 6}, {2000, 300, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(kal::lists::BlankRowTarget(c.height, c.rowHeight), c.target) << c.height;
}

// The sample notebook's lists: its drivers and software from its repository, its event log as
// its provider serves it.
TEST(ListCtlSamples, ControlHostOnTheSampleNotebook) {
    plat::com::Apartment apartment;
    plat::testing::ScratchNetwork net;
    // Copies the sample network into a scratch one, so the test works on a copy.
    net.CopyNetwork(plat::testing::SourcePath("samples/network"));
    auto machine = net.UseMachine("NB-SALES01");
    kal::views::testing::InstallViews(machine, {"KALShims", "KALPrograms", "KALJournal"});
    // Registers two servers at their Windows paths, each backed by a shared library on this
    // platform.
    ASSERT_EQ(plat::testing::InstallServer(machine, "C:\\WINDOWS\\system32\\wbem\\KALExtras.dll",
                                           "libKALExtras.so"),
              S_OK);
    ASSERT_EQ(
        plat::testing::InstallServer(machine, "C:\\Program Files\\Kalvorn\\Resources\\KALRES.DLL",
                                     "libkalresources.so"),
        S_OK);
    struct Case {
        const char* progId;
        Texts shown;
    } cases[] = {
        {"KALShims.KALDriverCtl",
         {"6 rows (1 fixed) x 2 cols", "\"Synaptics PS/2 Port TouchPad\" {back ",
          "\"Agere Systems AC'97 Modem\""}},
        {"KALPrograms.KALSoftwareCtl",
         {"5 rows (1 fixed) x 2 cols", "\"KALVORN Orvanel\"", "\"Sales Forecast Tool\""}},
        {"KALJournal.KALLogCtl", {"rows (1 fixed) x 3 cols", "\"Index\"", "\"Type\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progId);
        bool succeeded = false;
        // Runs a control host for the ProgID on the machine and captures its text output.
        // succeeded reports whether the host run succeeded.
        std::string out = kal::views::testing::RunControlHost(machine, c.progId, &succeeded);
        EXPECT_TRUE(succeeded) << out;
        // Each expected fragment must appear in the output, such as the row and column counts and
        // the cell texts.
        for (const auto& text : c.shown)
            EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
        // No message box may appear in the output.
        EXPECT_EQ(out.find("msgbox"), std::string::npos) << out;
    }
}

}  // namespace
