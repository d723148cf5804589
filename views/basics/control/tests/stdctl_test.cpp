// The standard-information view as a user meets it: created on a page by its ProgID, clicked and
// edited through the control host, its tree, list and message boxes read back.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "platform/automation/vberror.h"
#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "platform/testing/scratch.h"
#include "platform/testing/servers.h"
#include "platform/ui/desktop.h"
#include "platform/ui/host.h"
#include "platform/ui/listview.h"
#include "platform/ui/treeview.h"

namespace {

using namespace win;
using plat::ui::ListView;
using plat::ui::TreeView;

// Kept as literals rather than taken from the header, so the registry test checks what was
// actually registered; they must match kStdCtlProgId and kStdCtlClsid.
constexpr const char* kProgId = "KALBasics.KALStdCtl";
constexpr const char* kClsid = "{38E948CE-A946-43C5-A3C2-41F75F8AC6C2}";
// A message box as the scripted desktop records it, title first and message second; a view shows
// this one once for each failed read of a group's instances.
const std::string kReadFailedBox =
    "Standard Information - Error | Failed to create object. | 0 | OK";

// MOF text with the component class and `count` instances. Instance k gets Index "k" and
// Manufacture maker + k, so ComponentIds(3) gives M1, M2 and M3, and a count of 0 gives the class
// alone.
std::string ComponentIds(int count, std::string_view maker = "M") {
    std::string mof =
        "class DMTF_ComponentID { [key] string Index; string Manufacture; string Product;\n"
        "    string Version; string SerialNumber; string Installation; sint32 Verify; string UUID; "
        "};\n";
    for (int k = 1; k <= count; ++k) {
        std::string n = std::to_string(k);
        mof += "instance of DMTF_ComponentID { Index = \"" + n + "\"; Manufacture = \"" +
               std::string(maker) + n +
               "\"; Product = \"P\"; Version = \"V\"; SerialNumber = \"S\";" +
               " Installation = \"I\"; Verify = 1; UUID = \"U\"; };\n";
    }
    return mof;
}

// Instance k's BIOSVersion is "B" + k, which the tests read from the BIOS Version row; every other
// property is the same in each instance.
std::string Bioses(int count) {
    std::string mof =
        "class DMTF_SystemBIOS { [key] string Index; string BIOSManufacturer; string BIOSVersion;\n"
        "    sint32 BIOSROMSize; sint32 BIOSStartingAddressHi; sint32 BIOSStartingAddressLow;\n"
        "    sint32 BIOSEndingAddressHi; sint32 BIOSEndingAddressLow; string BIOSLoaderVersion;\n"
        "    string BIOSReleaseDate; sint32 PrimaryBIOS; };\n";
    for (int k = 1; k <= count; ++k) {
        std::string n = std::to_string(k);
        mof += "instance of DMTF_SystemBIOS { Index = \"" + n +
               "\"; BIOSManufacturer = \"KALVORN\"; BIOSVersion = \"B" + n +
               "\"; BIOSROMSize = 1024; BIOSStartingAddressHi = 0; BIOSStartingAddressLow = 0;"
               " BIOSEndingAddressHi = 0; BIOSEndingAddressLow = 0; BIOSLoaderVersion = \"1\";"
               " BIOSReleaseDate = \"2003\"; PrimaryBIOS = 1; };\n";
    }
    return mof;
}

// Instance k has Layout 00000409 and Description "Keyboard k", which the view shows under Keyboard
// Layout and Keyboard Type; a count of 0 leaves the class with no instances.
std::string Keyboards(int count) {
    std::string mof =
        "class Win32_Keyboard { [key] string DeviceID; string Layout; string Description; };\n";
    for (int k = 1; k <= count; ++k) {
        std::string n = std::to_string(k);
        mof += "instance of Win32_Keyboard { DeviceID = \"KB" + n +
               "\"; Layout = \"00000409\"; "
               "Description = \"Keyboard " +
               n + "\"; };\n";
    }
    return mof;
}

class StdCtl : public ::testing::Test {
  protected:
    // The scripted desktop must be in place before any view starts, because a start may show a
    // message box. Both server files go onto machine PC, which becomes the current one, and each
    // test then starts with the connection name "." and with three components, two BIOS entries
    // and two keyboards.
    void SetUp() override {
        desktop_ = plat::ui::UseScriptedDesktop();
        pc_ = net_.AddMachine("PC");
        net_.UseMachine("PC");
        ASSERT_EQ(plat::testing::InstallServer(
                      pc_, "C:\\Program Files\\Kalvorn\\Orvanel\\KALReach.ocx", "libKALReach.so"),
                  S_OK);
        ASSERT_EQ(plat::testing::InstallServer(
                      pc_, "C:\\Program Files\\Kalvorn\\Orvanel\\KALBasics.ocx", "libKALBasics.so"),
                  S_OK);
        ConnectionName(".");
        Mof(ComponentIds(3) + Bioses(2) + Keyboards(2));
    }
    // Clears the desktop that SetUp installed.
    void TearDown() override { plat::ui::SetDesktop(nullptr); }

    void ConnectionName(std::string_view name) {
        // A .reg fragment that sets the ConnectionName value each view start reads to choose the
        // machine it queries; the tests show that "." reads PC itself.
        net_.ImportRegistry(pc_,
                            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10]\n"
                            "\"ConnectionName\"=\"" +
                                std::string(name) + "\"\n");
    }
    void Mof(std::string_view text, const plat::MachinePtr& machine = nullptr) {
        // Replaces the whole file, so each call must repeat every class the test still needs,
        // which is why later calls pass ComponentIds(3) again.
        net_.WriteFile(machine ? machine : pc_, "wmi/root_cimv2.mof", text);
    }
    // The sample set-up's texts of the component, with `changes`.
    void InstallBasicsTexts(const std::map<int, std::string>& changes) {
        // Starts from the full sample text set; the size check stops the test if that set is
        // missing, before any override is applied.
        std::map<int, std::string> texts = plat::testing::SampleResourceTexts("KALBasics");
        ASSERT_GT(texts.size(), 500u);
        for (const auto& [n, text] : changes) texts[n] = text;
        ASSERT_EQ(plat::testing::InstallResources(pc_, "KALBasics", texts), S_OK);
    }

    plat::ui::HostedControl& Create(const std::string& name = "KALStdCtl1") {
        // EXPECT rather than ASSERT, because this helper returns a reference and gtest's ASSERT
        // macros need a void function.
        auto& view = host_.Create(name, kProgId);
        EXPECT_EQ(view.Result(), S_OK) << HresultText(view.Result());
        return view;
    }
    TreeView& Tree(const std::string& view = "KALStdCtl1") {
        // The inner controls are found by name on the view's surface, so these helpers work for
        // any view that the fixture's host created.
        return *host_.Find(view)->InnerSurface()->FindAs<TreeView>("ClassTree");
    }
    ListView& List(const std::string& view = "KALStdCtl1") {
        return *host_.Find(view)->InnerSurface()->FindAs<ListView>("DataList");
    }
    void Click(const std::string& key, const std::string& view = "KALStdCtl1") {
        // Act answers with empty text when the host carried out the action; the argument names the
        // control and then the node key to click.
        ASSERT_EQ(host_.Act(view, "click", "ClassTree " + key), "");
    }
    // The keys of a group node's children.
    std::vector<std::string> Children(int group, const std::string& view = "KALStdCtl1") {
        std::vector<std::string> keys;
        // Group nodes are keyed "R1Key" + n, and each child is given as its key and text, for
        // example "R1Key1C2 Index2".
        for (auto* child : Tree(view).FindNode("R1Key" + std::to_string(group))->ChildNodes())
            keys.push_back(child->Key() + " " + child->Text());
        return keys;
    }
    // The list's value in the row labelled `label`.
    std::string Value(const std::string& label, const std::string& view = "KALStdCtl1") {
        ListView& list = List(view);
        // Rows are numbered from 1. A missing label returns a marker text, so a failed comparison
        // names the missing row instead of aborting the test.
        for (int i = 1; i <= list.ItemCount(); ++i) {
            if (list.ItemAt(i).Text() == label) return list.ItemAt(i).SubItem(1);
        }
        return "(no row " + label + ")";
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> boxes;
        // Listed in the order shown since the current desktop was installed; replacing desktop_
        // starts a new record.
        for (const auto& e : desktop_->Events("msgbox")) boxes.push_back(e.text);
        return boxes;
    }

    plat::testing::ScratchNetwork net_;
    plat::MachinePtr pc_;
    std::shared_ptr<plat::ui::ScriptedDesktop> desktop_;
    // Members are built in this order and destroyed in reverse, so host_ and its views go before
    // the apartment and the scratch network.
    plat::com::Apartment apartment_;
    plat::ui::ControlHost host_;
};

TEST_F(StdCtl, StartWithoutConnectionNameShowsOneMessageAndAnEmptyView) {
    struct Case {
        const char* label;
        bool resources;
        std::string box;
    } cases[] = {
        {"built-in texts", false,
         "Standard Information - Error | Computer Name was not found from registry. | 0 | OK"},
        {"resource texts", true, "Fehler | Kein Computername | 0 | OK"},
    };
    // In .reg syntax, a bracket with a leading minus deletes the key; recreating it empty leaves
    // the key with no ConnectionName value.
    net_.ImportRegistry(pc_,
                        "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10]\n"
                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10]\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Resource texts 101 and 103 replace the built-in message and title, as the second case's
        // expected box shows; these texts remain installed afterwards.
        if (c.resources) InstallBasicsTexts({{101, "Kein Computername"}, {103, "Fehler"}});
        // A fresh desktop and a local host for each case, so Boxes() and the surface reflect only
        // this case's start.
        desktop_ = plat::ui::UseScriptedDesktop();
        plat::ui::ControlHost page;
        auto& view = page.Create("KALStdCtl1", kProgId);
        ASSERT_EQ(view.Result(), S_OK);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
        auto* surface = view.InnerSurface();
        // Without a machine name, the start ends after its one message: no group nodes, no columns
        // and no rows.
        EXPECT_EQ(surface->FindAs<TreeView>("ClassTree")->NodeCount(), 0);
        EXPECT_TRUE(surface->FindAs<ListView>("DataList")->Columns().empty());
        EXPECT_EQ(surface->FindAs<ListView>("DataList")->ItemCount(), 0);
    }
}

TEST_F(StdCtl, StartShowsTheGroupsAndTheFirstComponent) {
    Create();
    TreeView& tree = Tree();
    // One node per catalogue entry, keyed R1Key1 to R1Key25, each showing its displayName.
    ASSERT_EQ(tree.NodeCount(), 25);
    EXPECT_EQ(tree.NodeAt(1).Key(), "R1Key1");
    EXPECT_EQ(tree.NodeAt(1).Text(), "DMTF|ComponentID|001");
    EXPECT_EQ(tree.NodeAt(25).Key(), "R1Key25");
    EXPECT_EQ(tree.NodeAt(25).Text(), "DMTF|Serial Ports|003");
    EXPECT_EQ(tree.LineStyle(), plat::ui::tvwRootLines);
    EXPECT_EQ(tree.SelectedItem(), nullptr);
    EXPECT_TRUE(Children(1).empty()) << "group 1 is counted at the start but gets no nodes yet";
    // The list starts on group 1's first instance, whose Manufacture is M1.
    EXPECT_EQ(Value("Manufacturer"), "M1");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(StdCtl, ClicksOnMultiInstanceGroups) {
    Create();
    // Group 1, counted at the start: the first click adds its three instances.
    Click("R1Key1");
    EXPECT_EQ(Children(1),
              (std::vector<std::string>{"R1Key1C1 Index1", "R1Key1C2 Index2", "R1Key1C3 Index3"}));
    EXPECT_EQ(Value("Manufacturer"), "M1");
    Click("R1Key1C3");
    EXPECT_EQ(Value("Manufacturer"), "M3");
    Click("R1Key1C3");
    Click("R1Key1C2");
    EXPECT_EQ(Value("Manufacturer"), "M2");
    // The 25 group nodes plus group 1's three instance nodes give 28.
    EXPECT_EQ(Tree().NodeCount(), 28) << "later clicks add nothing";

    // Group 4, not counted yet: the first click counts it, adds its nodes and shows instance 1.
    Click("R1Key4");
    EXPECT_EQ(Children(4), (std::vector<std::string>{"R1Key4C1 Index1", "R1Key4C2 Index2"}));
    EXPECT_EQ(Value("Keyboard Type"), "Keyboard 1");
    Click("R1Key4C2");
    EXPECT_EQ(Value("Keyboard Type"), "Keyboard 2");
    Click("R1Key4");
    EXPECT_EQ(Value("Keyboard Type"), "Keyboard 1") << "a group node shows instance 1";
    // 28 plus group 4's two instance nodes.
    EXPECT_EQ(Tree().NodeCount(), 30);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(StdCtl, OnlyTheBiosGroupIsCountedAgainAtEveryClick) {
    Create();
    Click("R1Key8");
    Click("R1Key4");
    Click("R1Key1");  // instance nodes of other groups come between group 8's old and new ones
    EXPECT_EQ(Children(8).size(), 2u);

    // The file now has three BIOS entries and three keyboards; the click on a group 8 child counts
    // that group again and adds the third node.
    Mof(ComponentIds(3) + Bioses(3) + Keyboards(3));
    Click("R1Key8C2");
    EXPECT_EQ(Value("BIOS Version"), "B2");
    EXPECT_EQ(Children(8),
              (std::vector<std::string>{"R1Key8C1 Index1", "R1Key8C2 Index2", "R1Key8C3 Index3"}));
    Click("R1Key8C3");
    EXPECT_EQ(Value("BIOS Version"), "B3") << "the ordinal of a node added later";

    // Group 4 was counted at 2 before the file changed and is not counted again, so no third
    // keyboard node appears.
    Click("R1Key4");
    EXPECT_EQ(Children(4).size(), 2u) << "another group keeps its first count";
}

TEST_F(StdCtl, GroupsWhoseCountFailsOrFindsNothing) {
    // The keyboard class is missing: the count gives 1, so no instance nodes; the read fails.
    net_.WriteFile(pc_, "machine.ini",
                   "[identity]\nos = XP\n[wmi.missing]\nWin32_Keyboard = yes\n");
    Create();
    Click("R1Key4");
    Click("R1Key4");
    EXPECT_TRUE(Children(4).empty());
    // When the read fails, each row's value is the text <Empty>.
    EXPECT_EQ(Value("Keyboard Layout"), "<Empty>");
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kReadFailedBox, kReadFailedBox}))
        << "one per read";

    // The failed count stays: the class that came back is not counted again.
    net_.WriteFile(pc_, "machine.ini", "[identity]\nos = XP\n");
    Click("R1Key4");
    EXPECT_TRUE(Children(4).empty());
    EXPECT_EQ(Value("Keyboard Layout"), "00000409");

    // No instances: 0 is "not counted yet", so the group is counted again at the next click.
    Mof(ComponentIds(3) + Bioses(2) + Keyboards(0));
    // Starting a new view rebuilds the shared module state, which clears the count of 1 that group
    // 4 kept.
    Create("Again1");
    Click("R1Key4", "Again1");
    EXPECT_TRUE(Children(4, "Again1").empty());
    // The row is present, but its value is empty because no instance was found.
    EXPECT_EQ(Value("Keyboard Layout", "Again1"), "");
    Mof(ComponentIds(3) + Bioses(2) + Keyboards(2));
    Click("R1Key4", "Again1");
    EXPECT_EQ(Children(4, "Again1").size(), 2u);
    // Still only the two boxes from the failed reads; the later clicks showed none.
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(StdCtl, ListRowsWithAndWithoutTheResourceComponent) {
    {
        Create("Plain1");
        ListView& list = List("Plain1");
        // These are the built-in headers; 3755 is half of the list's starting width of 7510,
        // matching the halving that the rebuild test checks.
        ASSERT_EQ(list.Columns().size(), 2u);
        EXPECT_EQ(list.Columns()[0].text, "Attribute");
        EXPECT_EQ(list.Columns()[1].text, "Value");
        EXPECT_FLOAT_EQ(list.Columns()[0].width, 3755.0f);
        EXPECT_EQ(list.View(), plat::ui::lvwReport);
        // One row per label of group 1, seven in all, in catalogue order and ending with UUID.
        ASSERT_EQ(list.ItemCount(), 7);
        EXPECT_EQ(list.ItemAt(7).Text(), "UUID");
        EXPECT_EQ(list.ItemAt(7).SubItem(1), "U");
    }
    // 201 and 202 are the column headers, 221 is the text placed before an instance's ordinal in
    // child nodes, and 301 is group 1's first label.
    InstallBasicsTexts({{201, "Attribut"}, {202, "Wert"}, {221, "Nr."}, {301, "Hersteller"}});
    Create("Local1");
    ListView& list = List("Local1");
    ASSERT_EQ(list.Columns().size(), 2u);
    EXPECT_EQ(list.Columns()[0].text, "Attribut");
    EXPECT_EQ(list.Columns()[1].text, "Wert");
    ASSERT_EQ(list.ItemCount(), 8) << "the spare last slot gives a blank row";
    EXPECT_EQ(list.ItemAt(1).Text(), "Hersteller");
    EXPECT_EQ(list.ItemAt(1).SubItem(1), "M1");
    EXPECT_EQ(list.ItemAt(8).Text(), "");
    EXPECT_EQ(list.ItemAt(8).SubItem(1), "");
    Click("R1Key1", "Local1");
    // Nr. replaces the built-in Index before the ordinal.
    EXPECT_EQ(Children(1, "Local1")[0], "R1Key1C1 Nr.1");
}

TEST_F(StdCtl, LabelEditsAreRefusedAndTheListRebuildsItsColumns) {
    Create();
    // A tree label edit is refused, and the node keeps its display name.
    EXPECT_EQ(host_.Act("KALStdCtl1", "edit", "ClassTree R1Key2 My disks"), "");
    EXPECT_EQ(Tree().FindNode("R1Key2")->Text(), "DMTF|Disks|002");

    ListView& list = List();
    // The third value is the width: after the move, the rebuilt columns are 6001 / 2 = 3000.5
    // wide.
    list.Move({3960, 0, 6001, 6700});
    // Editing a list label runs the column set-up; the label stays Manufacturer and its value is
    // kept.
    EXPECT_EQ(host_.Act("KALStdCtl1", "edit", "DataList 1 Maker"), "");
    EXPECT_EQ(list.ItemAt(1).Text(), "Manufacturer");
    ASSERT_EQ(list.Columns().size(), 2u) << "rebuilt, not added to";
    EXPECT_FLOAT_EQ(list.Columns()[1].width, 3000.5f) << "half the list's current width";
    EXPECT_EQ(list.ItemAt(1).SubItem(1), "M1");
}

TEST_F(StdCtl, TwoViewsOnOneThreadShareTheirState) {
    auto other = net_.AddMachine("OTHER");
    // OTHER holds one component made by Other1, one keyboard and no BIOS class.
    Mof(ComponentIds(1, "Other") + Keyboards(1), other);

    Create("First1");
    Click("R1Key4", "First1");
    EXPECT_EQ(Children(4, "First1").size(), 2u);

    // The second start resets the shared counts and reads the machine name anew.
    Mof(ComponentIds(3) + Bioses(2) + Keyboards(3));
    ConnectionName("OTHER");
    Create("Second1");
    EXPECT_EQ(Value("Manufacturer", "Second1"), "Other1");

    Click("R1Key1", "First1");
    EXPECT_EQ(Value("Manufacturer", "First1"), "Other1") << "the first view now reads OTHER";
    EXPECT_TRUE(Children(1, "First1").empty()) << "OTHER has one component";

    ConnectionName(".");  // not read again: the name is read at a start only
    Click("R1Key4", "Second1");
    EXPECT_TRUE(Children(4, "Second1").empty()) << "counted on OTHER: one keyboard";
    Click("R1Key4", "First1");
    // First1 keeps the two nodes it added before the reset; a count of 1 adds none, and the list
    // shows OTHER's one keyboard.
    EXPECT_EQ(Children(4, "First1").size(), 2u) << "the shared count of 1 adds nothing";
    EXPECT_EQ(Value("Keyboard Type", "First1"), "Keyboard 1");
}

TEST_F(StdCtl, RegistersItselfAndMayBeScriptedButOffersNoMembers) {
    struct Key {
        std::string path;
        std::string value;  // the default value, "" when not checked
    } keys[] = {
        {"CLSID\\" + std::string(kClsid) + "\\InprocServer32",
         "C:\\Program Files\\Kalvorn\\Orvanel\\KALBasics.ocx"},
        {"CLSID\\" + std::string(kClsid) + "\\Control", ""},
        {"CLSID\\" + std::string(kClsid) + "\\TypeLib", "{98708D87-2555-489D-AA99-0F3B8BE6F197}"},
        {"KALBasics.KALStdCtl\\CLSID", kClsid},
        {"TypeLib\\{98708D87-2555-489D-AA99-0F3B8BE6F197}\\1.0", "KALBasics"},
        {"Interface\\{8237D69B-DE89-4141-B2FA-36A681D4B364}", "_KALStdCtl"},
        {"Interface\\{03EA7240-064E-48BF-AB62-10708D86AB1E}", "__KALStdCtl"},
    };
    // Each key must exist; its default value is compared only when the table gives one.
    for (const auto& k : keys) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, k.path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS)
            << k.path;
        char value[256] = {};
        DWORD size = sizeof value;
        DWORD type = 0;
        // The result is not checked; the zeroed buffer makes a missing default value read as empty
        // text.
        RegQueryValueEx(key, "", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        if (!k.value.empty()) {
            EXPECT_EQ(std::string(value), k.value) << k.path;
        }
    }

    Create();
    try {
        // The view has no members, so the call fails with member not found, error 438, which is
        // the same number the host program reports below.
        host_.Call("KALStdCtl1", "Refresh");
        FAIL() << "a member that does not exist";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number(), vb::vbErrMemberNotFound)
            << "safe for scripting, so the call reached it";
    }
}

// The control host program, as a person runs it.
TEST_F(StdCtl, ControlHostProgram) {
    auto run = [&](const std::string& args, int& code) {
        // KAL_MACHINE gives the program the PC's folder, and stderr is joined to stdout so usage
        // and refusal texts are captured too.
        std::string command = "KAL_MACHINE='" + pc_->Folder().string() + "' '" +
                              plat::testing::BinPath("controlhost").string() + "' " + args +
                              " 2>&1";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        // pclose waits for the program to finish, and WEXITSTATUS takes its exit code from the
        // wait status.
        code = WEXITSTATUS(pclose(pipe));
        return out;
    };
    int code = -1;
    std::string out =
        run("KALBasics.KALStdCtl 'click ClassTree R1Key1' 'click ClassTree R1Key1C2'", code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(
        out.find(
            "  Control KALStdCtl1 0,0 11505x6720: KALBasics.KALStdCtl\n"
            "    TreeView ClassTree 0,0 4020x6700: root lines, label edit automatic, 25 nodes\n"
            "      R1Key1 \"DMTF|ComponentID|001\"\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("> click ClassTree R1Key1C2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("        R1Key1C2 \"Index2\" selected\n"), std::string::npos) << out;
    // Two columns 3755 wide, and row 1 showing the second child's Manufacture, M2.
    EXPECT_NE(out.find("      columns: \"Attribute\" 3755 | \"Value\" 3755\n"
                       "      1 \"Manufacturer\" | \"M2\"\n"),
              std::string::npos)
        << out;

    struct Case {
        std::string args;
        int code;
        std::string shows;
    } cases[] = {
        {"KALBasics.KALStdCtl 'click ClassTree R1Key99' 'call Refresh'", 3,
         "refused: there is no node R1Key99 in ClassTree\n> call Refresh\nrefused: error 438"},
        {"KALBasics.KALStdCtl 'call Refresh \"a b'", 3, "refused: a quote is not closed"},
        {"KALBasics.KALStdCtl members", 0, "> members\nmembers: none\n"},
        {"KALBasics.NoSuchCtl", 2, "was not created"},
        {"", 1, "usage: controlhost"},
        // Started as the browser by the console's launcher.
        {"'file:C:\\Program Files\\Kalvorn\\Orvanel\\Local_html\\index.html'", 0,
         "page file:C:\\Program Files\\Kalvorn\\Orvanel\\Local_html\\index.html"},
    };
    for (const auto& c : cases) {
        out = run(c.args, code);
        EXPECT_EQ(code, c.code) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.shows), std::string::npos) << c.args << "\n" << out;
    }
}

}  // namespace
