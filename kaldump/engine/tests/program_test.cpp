// The program itself, started as the console's access control starts it: a process of the
// machine with its own command line, the scripted desktop answering from a script file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kaldump/engine/tests/dump_fixture.h"
#include "platform/system/system.h"

namespace {

using kal::dump::testing::Bytes;
namespace fs = std::filesystem;

constexpr const char* kInstalled = "C:\\Program Files\\Kalvorn\\Orvanel\\KALDump.exe";

class ProgramTest : public kal::dump::testing::DumpFixture {
  protected:
    void TearDown() override {
        ::unsetenv("KAL_DESKTOP_SCRIPT");
        DumpFixture::TearDown();
    }
    // Starts the installed KALDump on this machine with `arguments` and waits for its end;
    // its exit code.
    win::DWORD RunProgram(const plat::MachinePtr& machine, const std::string& arguments,
                          const std::string& script) {
        EXPECT_EQ(plat::testing::InstallServer(machine, kInstalled, "KALDump", false), win::S_OK);
        fs::path scriptFile = net_.Root() / "answers.txt";
        std::ofstream(scriptFile) << script;
        ::setenv("KAL_DESKTOP", "scripted", 1);
        ::setenv("KAL_DESKTOP_SCRIPT", scriptFile.c_str(), 1);
        std::string commandLine = "\"" + std::string(kInstalled) + "\"" + arguments;
        win::PROCESS_INFORMATION process;
        if (!win::CreateProcess(nullptr, commandLine.data(), nullptr, nullptr, false, 0, nullptr,
                                nullptr, nullptr, &process))
            return 1000;
        win::WaitForSingleObject(process.hProcess, win::INFINITE);
        win::DWORD exitCode = 1000;
        win::GetExitCodeProcess(process.hProcess, &exitCode);
        win::CloseHandle(process.hProcess);
        return exitCode;
    }
};

// A machine this small has no classes to read: its steps fail, and the status says so.
TEST_F(ProgramTest, ExportsUntilOkIsPressedAndNamesTheErrorLog) {
    auto machine = AddMachine("NB01");
    EXPECT_EQ(RunProgram(machine, "", "save\nform click Command1\n"), 2u);
    // The sections' own tests check their lines; here the file starts with the first one.
    EXPECT_TRUE(Bytes(C(machine, "localhost.txt")).starts_with("Management Information\r\n"));
    EXPECT_FALSE(kal::dump::testing::ReadLog(machine).empty());
    EXPECT_EQ(machine->Journal("form"),
              (std::vector<std::string>{"KALDump | shown", "KALDump | click Command1"}));
    EXPECT_EQ(machine->Journal("export"),
              std::vector<std::string>{"steps of the export failed; see the error log "
                                       "C:\\KALDump.Log"});
}

TEST_F(ProgramTest, TheExitStatusOnTheSampleNotebook) {
    struct Case {
        const char* name;
        const char* script;
        bool spoilRegistry;
        win::DWORD status;
        bool exported;
        bool logged;
    } cases[] = {
        {"whole", "save\nform click Command1\n", false, 0, true, false},
        {"cancelled", "cancel\n", false, 0, false, false},
        // Nothing to name the file by and no texts: written, but not whole.
        {"registry unreadable", "save\nform click Command1\n", true, 2, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto machine = net_.CopyMachine(plat::testing::BinPath("..") / "network" / "NB-SALES01",
                                        "NB" + std::to_string(++n));
        net_.UseMachine(machine->Name());
        if (c.spoilRegistry)
            std::ofstream(machine->Folder() / "registry/HKLM.reg", std::ios::app) << "spoilt\n";
        EXPECT_EQ(RunProgram(machine, "", c.script), c.status);
        const char* file = c.spoilRegistry ? ".txt" : "localhost.txt";
        EXPECT_EQ(fs::exists(C(machine, file)), c.exported);
        EXPECT_EQ(fs::exists(C(machine, "KALDump.Log")), c.logged);
    }
}

TEST_F(ProgramTest, AQuotedMachineNameKeepsItsQuotesAndItsFileCannotBeCreated) {
    auto machine = AddMachine("NB01");
    EXPECT_EQ(RunProgram(machine, " \"NB 01\"", "save\n"), 1u);
    EXPECT_EQ(
        machine->Journal("dialog"),
        std::vector<std::string>{"Save As | C:\\\"NB.txt | Text Files (*.txt)|*.txt|All Files "
                                 "(*.*)|*.*| | C:\\\"NB.txt"});
    EXPECT_EQ(machine->Journal("msgbox"),
              std::vector<std::string>{"KALDump | The output file cannot be created. | 0 | OK"});
    EXPECT_TRUE(machine->Journal("form").empty());
}

}  // namespace
