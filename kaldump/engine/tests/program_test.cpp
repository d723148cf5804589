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

TEST_F(ProgramTest, ExportsUntilOkIsPressed) {
    auto machine = AddMachine("NB01");
    EXPECT_EQ(RunProgram(machine, "", "save\nform click Command1\n"), 0u);
    // The sections' own tests check their lines; here the file starts with the first one.
    EXPECT_TRUE(Bytes(C(machine, "localhost.txt")).starts_with("Management Information\r\n"));
    EXPECT_EQ(machine->Journal("form"),
              (std::vector<std::string>{"KALDump | shown", "KALDump | click Command1"}));
}

TEST_F(ProgramTest, AQuotedMachineNameKeepsItsQuotesAndItsFileCannotBeCreated) {
    auto machine = AddMachine("NB01");
    EXPECT_EQ(RunProgram(machine, " \"NB 01\"", "save\n"), 0u);
    EXPECT_EQ(
        machine->Journal("dialog"),
        std::vector<std::string>{"Save As | C:\\\"NB.txt | Text Files (*.txt)|*.txt|All Files "
                                 "(*.*)|*.*| | C:\\\"NB.txt"});
    EXPECT_EQ(machine->Journal("msgbox"),
              std::vector<std::string>{"KALDump | The output file cannot be created. | 0 | OK"});
    EXPECT_TRUE(machine->Journal("form").empty());
}

}  // namespace
