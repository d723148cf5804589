/*
 * Drives whole export runs through Form1 on a scripted desktop, then checks the bytes of the
 * export file and of KALDump.Log, the desktop events and the engine state. Run installs the
 * scripted desktop, queues the answers, loads the form and pumps the message loop until the form
 * is gone. It then copies the engine state into state_ and returns the events the desktop
 * recorded. kTestSections writes a short block and fails in several ways, while kQuietSections
 * writes one line and never fails. Each case gets its own fixture machine, seeded with an earlier
 * log so the test can see whether the run rewrote it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "kaldump/engine/form1.h"
#include "kaldump/engine/tests/dump_fixture.h"
#include "platform/automation/vb.h"

namespace {

using kal::dump::ExportEngine;
using kal::dump::Form1;
using kal::dump::SectionWriter;
using kal::dump::testing::Bytes;
using win::Variant;
namespace fs = std::filesystem;
namespace vb = win::vb;

// Each test seeds this as the earlier log and compares bytes. A run that ends before exporting
// must leave it exactly as it was, and a run that exports replaces it whole rather than appending.
constexpr const char* kOldLog = "an earlier run\r\n    5 Invalid procedure call or argument\r\n";

// A section as the later sections are written: a label loader, blocks appended through the
// engine, steps that fail in the ways a WMI reader fails.
void LoadTestLabels(ExportEngine& engine) {
    // The provider name is matched exactly: SectionWordsSelectComponentsExactly shows that
    // "export" fails where "Export" opens.
    engine.OpenResourceProvider("Export");
    // Id 999 is not in the component, so the loader's failure becomes the first log entry, 326,
    // placed under the bare section name.
    engine.ResourceString(999);  // the component lacks it
}
void WriteTestSection(ExportEngine& engine) {
    const auto& state = engine.State();
    // Five entries are built but AppendLines is given a count of 4, so "beyond the count" never
    // reaches the file. The empty Variant gives the blank line after the Model line.
    std::vector<Variant> block{
        Variant(state.SectionTitles[0]), Variant(engine.BlockTitle("System")),
        Variant(engine.ValueLine("Model", "KV-100")), Variant(), Variant("beyond the count")};
    engine.AppendLines(block, 4);
    // CStr of Null fails with 94 Invalid use of Null, and the entry is placed under the step's own
    // name.
    engine.Step("Test Information (Null)", [] { vb::CStr(Variant::Null()); });
    engine.Step("Test Information (WMI)", [] {
        // The expected log records this failure as -2147217392 followed by the message.
        throw vb::Error(static_cast<win::LONG>(win::MakeHresult(0x80041010)), "Invalid class");
    });
    {
        // A failure resumed inside a reader stays pending until the next block is appended.
        vb::ResumeNext onError;
        // CInt of "many" raises 13 Type mismatch, which is resumed here. It is logged only at the
        // next AppendLines, under the plain section name, so it comes after both step entries.
        onError([] { vb::CInt(Variant("many")); });
    }
    // On these machines NoValueText reads "<No Value>", as the expected export file shows.
    engine.AppendLines(
        std::vector<Variant>{Variant(engine.ValueLine("Caption", state.NoValueText))}, 1);
    engine.AppendLines(std::vector<Variant>{Variant()}, 1);
}
constexpr SectionWriter kTestSections[] = {
    {"Test Information", &LoadTestLabels, &WriteTestSection}};

void WriteQuietSection(ExportEngine& engine) {
    engine.AppendLines(std::vector<Variant>{Variant(engine.State().SectionTitles[3])}, 1);
}
constexpr SectionWriter kQuietSections[] = {{"Software Information", nullptr, &WriteQuietSection}};

class ExportRunTest : public kal::dump::testing::DumpFixture {
  protected:
    // The scripted desktop must be installed before the form is built, so that every dialog and
    // message box goes to the script. The answers are used in the order given.
    std::vector<plat::ui::DesktopEvent> Run(const std::string& commandLine,
                                            std::span<const SectionWriter> sections,
                                            std::initializer_list<const char*> answers) {
        desktop_ = plat::ui::UseScriptedDesktop();
        for (const char* answer : answers) desktop_->Push(answer);
        Form1 form(commandLine, sections);
        form.Load();
        // Returns once the form unloads, either through a queued click on Command1 or because the
        // run shows no finished window.
        plat::ui::RunMessageLoop();
        // The state is copied while form is still alive, because the engine belongs to the form.
        state_ = form.Engine().State();
        return desktop_->Events();
    }
    std::shared_ptr<plat::ui::ScriptedDesktop> desktop_;
    kal::dump::ExportState state_;
};

// Cancelling Save As ends the run with one event, no export file and the log unchanged. The
// offered name is the first word after the program on the command line, or else the connection
// name. "." is offered as localhost but kept as MachineName ".". A null connection gives "C:\.txt"
// and an empty name. Tabs separate words, and quotes do not group words, so "PC 05" splits at the
// blank and keeps its opening quote.
TEST_F(ExportRunTest, DefaultNamesAndCancelWriteNothing) {
    struct Case {
        const char* commandLine;
        std::optional<std::string> connectionName;
        const char* offered;
        const char* machineName;
    } cases[] = {
        {"KALDump.exe", ".", "C:\\localhost.txt", "."},
        {"KALDump.exe", "NB-SALES01", "C:\\NB-SALES01.txt", "NB-SALES01"},
        {"KALDump.exe", std::nullopt, "C:\\.txt", ""},
        {"KALDump.exe .", "NB-SALES01", "C:\\localhost.txt", "."},
        {"KALDump.exe PC01 PC02", ".", "C:\\PC01.txt", "PC01"},
        {"\"C:\\Program Files\\KALDump.exe\"\tPC03\tPC04", ".", "C:\\PC03.txt", "PC03"},
        {"KALDump.exe \"PC 05\"", ".", "C:\\\"PC.txt", "\"PC"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A fresh name per case gives each case its own machine folder.
        auto machine = AddMachine("PC" + std::to_string(++n), c.connectionName);
        net_.WriteFile(machine, "drive_c/KALDump.Log", kOldLog);
        auto events = Run(c.commandLine, kTestSections, {"cancel"});
        ASSERT_EQ(events.size(), 1u) << c.commandLine;
        EXPECT_EQ(events[0].text, std::string("Save As | ") + c.offered +
                                      " | Text Files (*.txt)|*.txt|All Files (*.*)|*.*| | Cancel")
            << c.commandLine;
        EXPECT_EQ(state_.MachineName, c.machineName);
        EXPECT_EQ(Bytes(C(machine, "KALDump.Log")), kOldLog);
        std::vector<fs::path> files;
        // drive_c must hold only the log: a cancelled run creates no empty export file.
        for (const auto& entry : fs::directory_iterator(machine->Folder() / "drive_c"))
            if (entry.is_regular_file()) files.push_back(entry.path().filename());
        EXPECT_EQ(files, std::vector<fs::path>{"KALDump.Log"}) << c.commandLine;
    }
}

// The existing export is replaced after the overwrite prompt is answered Yes. The log is rewritten
// with the four failures in the order they were raised.
TEST_F(ExportRunTest, ExactBytesOfAnExportWithFailingStepsAndOfItsLog) {
    auto machine = AddMachine("PC01");
    net_.WriteFile(machine, "drive_c/KALDump.Log", kOldLog);
    net_.WriteFile(machine, "drive_c/Out/pc01.txt", "an earlier export\r\n");
    auto events = Run("KALDump.exe", kTestSections,
                      {"save C:\\Out\\pc01.txt", "msgbox Yes", "form click Command1"});
    EXPECT_EQ(Bytes(C(machine, "Out/pc01.txt")),
              "Management Information\r\n"
              "  System\r\n"
              "    Model = KV-100\r\n"
              "\r\n"
              "    Caption = <No Value>\r\n"
              "\r\n");
    EXPECT_EQ(Bytes(C(machine, "KALDump.Log")),
              "Test Information\r\n"
              "    326 Resource with identifier '999' not found\r\n"
              "Test Information (Null)\r\n"
              "    94 Invalid use of Null\r\n"
              "Test Information (WMI)\r\n"
              "    -2147217392 Invalid class\r\n"
              "Test Information\r\n"
              "    13 Type mismatch\r\n");
    // The overwrite prompt, then the finished window until OK.
    std::vector<plat::ui::DesktopEvent> expected{
        {"dialog",
         "Save As | C:\\localhost.txt | Text Files (*.txt)|*.txt|All Files (*.*)|*.*| | "
         "C:\\Out\\pc01.txt"},
        {"msgbox",
         "Save As | C:\\Out\\pc01.txt already exists.\nDo you want to replace it? | 308 | Yes"},
        {"form", "KALDump | shown"},
        {"form", "KALDump | click Command1"},
    };
    EXPECT_EQ(events, expected);
}

// No message loop runs here. With no queued click, Load returns with the finished window up, so
// its placement and controls can be checked before Unload ends the run.
TEST_F(ExportRunTest, FinishedWindowIsCentredWithTheFinishedText) {
    auto machine = AddMachine("PC01");
    desktop_ = plat::ui::UseScriptedDesktop();
    desktop_->Push("save C:\\pc01.txt");
    Form1 form("KALDump.exe", kQuietSections);
    form.Load();
    ASSERT_TRUE(form.Visible());
    // Integer halves: for an outer width of 4800 the left edge is 7680 - 2400 = 5280.
    EXPECT_EQ(form.Left(), 15360 / 2 - form.OuterWidth() / 2);
    EXPECT_EQ(form.Top(), 11520 / 2 - form.OuterHeight() / 2);
    EXPECT_EQ(form.FindAs<plat::ui::Label>("Label1")->Caption(), "Export finished.");
    EXPECT_TRUE(form.FindAs<plat::ui::Button>("Command1")->Visible());
    EXPECT_EQ(form.ActiveControl(), "Command1");
    form.Unload();
    // A run without failures leaves no log behind.
    EXPECT_EQ(Bytes(C(machine, "pc01.txt")), "Software Information\r\n");
    EXPECT_FALSE(fs::exists(C(machine, "KALDump.Log")));
}

// Save As succeeds, but the chosen folder is denied for writing. The second and last event is one
// message box, and no file or new log is written. With the exporter's texts absent, the title and
// the prompt both read the no-data text.
TEST_F(ExportRunTest, AFileThatCannotBeCreatedShowsOneMessageAndNoWindow) {
    struct Case {
        bool texts;
        const char* message;
    } cases[] = {
        {true, "KALDump | The output file cannot be created. | 0 | OK"},
        {false, "Error : No Local Data | Error : No Local Data | 0 | OK"},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto machine = AddMachine("PC" + std::to_string(++n), ".", c.texts);
        net_.WriteFile(machine, "machine.ini",
                       "[identity]\nos = XP\n[files.deny]\nC:\\Locked = write\n");
        net_.WriteFile(machine, "drive_c/KALDump.Log", kOldLog);
        auto events = Run("KALDump.exe", kTestSections, {"save C:\\Locked\\pc.txt"});
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1], (plat::ui::DesktopEvent{"msgbox", c.message}));
        EXPECT_FALSE(fs::exists(C(machine, "Locked/pc.txt")));
        EXPECT_EQ(Bytes(C(machine, "KALDump.Log")), kOldLog);
    }
}

// Only the log is denied. The export is still written byte for byte, and the failure goes to the
// export journal once, with error 70.
TEST_F(ExportRunTest, ALogThatCannotBeWrittenIsReportedOnceAndTheRunGoesOn) {
    auto machine = AddMachine("PC01");
    net_.WriteFile(machine, "machine.ini",
                   "[identity]\nos = XP\n[files.deny]\nC:\\KALDump.Log = write\n");
    Run("KALDump.exe", kTestSections, {"save C:\\pc01.txt"});
    EXPECT_EQ(Bytes(C(machine, "pc01.txt")),
              "Management Information\r\n  System\r\n    Model = KV-100\r\n\r\n"
              "    Caption = <No Value>\r\n\r\n");
    EXPECT_EQ(machine->Journal("export"),
              std::vector<std::string>{
                  "the error log \\KALDump.Log cannot be written: 70 Permission denied"});
}

// Before any provider is open, ResourceString gives the no-data text. After "Export" opens, id 101
// reads "<No Value>".
TEST_F(ExportRunTest, SectionWordsSelectComponentsExactly) {
    auto machine = AddMachine("PC01");
    plat::testing::InstallResources(machine, "KALPrograms",
                                    {{201, "Name"}, {202, "Version"}, {301, "Software"}});
    ExportEngine engine;
    EXPECT_FALSE(engine.OpenResourceProvider("export"));
    EXPECT_EQ(engine.ResourceString(101), "Error : No Local Data");
    EXPECT_TRUE(engine.OpenResourceProvider("Export"));
    EXPECT_EQ(engine.ResourceString(101), "<No Value>");
    // Without KALShims the driver block reads the no-data text; the software block its own.
    engine.LoadSoftwareLabels();
    const auto& state = engine.State();
    EXPECT_EQ(state.ListTitles, (std::vector<std::string>{"Software", "Error : No Local Data"}));
    EXPECT_EQ(state.ListLabels[0], (std::vector<std::string>{"Name", "Version"}));
    EXPECT_EQ(state.ListLabels[1],
              (std::vector<std::string>{"Error : No Local Data", "Error : No Local Data"}));

    // A component that fails on a text ends its loader there; the later texts stay empty.
    plat::testing::InstallResources(machine, "KALSteward", {{201, "System"}, {301, "OS"}});
    // This KALSteward has no id 401, so the loader throws after reading titles 201 and 301. The
    // two later title slots stay empty and no labels are read.
    EXPECT_THROW(engine.LoadManagementLabels(), win::vb::Error);
    EXPECT_EQ(state.ManagementTitles, (std::vector<std::string>{"System", "OS", "", ""}));
    EXPECT_TRUE(state.ManagementLabels[0].empty());
}

// Without id 201 the start-up texts cannot be read. RunningText and FinishedText stay empty, the
// journal gets one entry, and the export is still written.
TEST_F(ExportRunTest, TextsThatCannotBeReadAtTheStartAreToldAndTheRunGoesOn) {
    auto texts = kal::dump::testing::kDumpTexts;
    texts.erase(201);
    auto machine = AddMachine("PC01", ".", false);
    plat::testing::InstallResources(machine, "KALDump", texts);
    Run("KALDump.exe", kQuietSections, {"save C:\\pc01.txt"});
    EXPECT_EQ(Bytes(C(machine, "pc01.txt")), "Software Information\r\n");
    EXPECT_EQ(state_.RunningText, "");
    EXPECT_EQ(state_.FinishedText, "");
    EXPECT_EQ(machine->Journal("export"),
              std::vector<std::string>{
                  "the export texts cannot be read: 326 Resource with identifier '201' not found"});
}

}  // namespace
