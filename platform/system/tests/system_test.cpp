/*
 * Checks how the simulated system starts programs, splits command lines and reports a machine's
 * version, clock, name and memory. ProcessStart gives machine PC placeholder files under its
 * drive_c folder so that command lines resolve. CreateProcess records each start in the machine's
 * journal, and a program of this project, linked onto the drive, really runs. Each test builds its
 * own ScratchNetwork, so machines do not carry over between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/registry/registry.h"
#include "platform/system/memory_status.h"
#include "platform/system/system.h"
#include "platform/testing/scratch.h"

namespace {

using plat::testing::ScratchNetwork;

class ProcessStart : public ::testing::Test {
protected:
    // Program.exe sits at the root of C:, so an unquoted "C:\Program Files\..." first tries
    // "C:\Program", gains ".exe" and names that file. wscript.exe lies in the system directory,
    // where a bare name is looked for.
    void SetUp() override {
        m_ = net_.AddMachine("PC");
        net_.UseMachine("PC");
        for (const char* f : {"Program Files/Internet Explorer/IEXPLORE.EXE", "Program.exe",
                              "WINDOWS/system32/wscript.exe"}) {
            auto p = m_->Folder() / "drive_c" / f;
            std::filesystem::create_directories(p.parent_path());
            std::ofstream(p) << "placeholder";
        }
    }
    // Only success matters, so the process handle is closed at once.
    bool Start(std::string cmd) {
        win::PROCESS_INFORMATION pi;
        win::STARTUPINFO si;
        if (!win::CreateProcess(nullptr, cmd.data(), nullptr, nullptr, 0, 0, nullptr, nullptr, &si, &pi)) return false;
        win::CloseHandle(pi.hProcess);
        return true;
    }
    ScratchNetwork net_;
    plat::MachinePtr m_;
};

TEST_F(ProcessStart, FindsTheProgramAsWindowsDoesAndRecordsTheCommandLine) {
    // The unquoted path stops at the first blank whose prefix names a program.
    EXPECT_TRUE(Start("C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE file:x"));
    EXPECT_TRUE(Start("\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -k"));
    // The bare "wscript" gains ".exe" and is found in WINDOWS\system32.
    EXPECT_TRUE(Start("wscript \"C:\\a b\\v.vbs\""));
    // A quoted path names only that file; when it is missing, the call fails and the line goes to
    // "process-failed", not "process".
    EXPECT_FALSE(Start("\"C:\\Nowhere\\x.exe\""));
    EXPECT_EQ(win::GetLastError(), static_cast<win::DWORD>(win::ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(m_->Journal("process"),
              (std::vector<std::string>{"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE file:x",
                                        "\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" -k",
                                        "wscript \"C:\\a b\\v.vbs\""}));
    EXPECT_EQ(m_->Journal("process-failed"), (std::vector<std::string>{"\"C:\\Nowhere\\x.exe\""}));
}

// The machine's C:\Tools\reg.exe links to the built reg tool, which writes this machine's registry
// and exits with 0; ExportText then finds its value.
TEST_F(ProcessStart, AProjectProgramReallyRunsOnItsMachine) {
    // The reg tool, installed on the machine's drive, reads this machine's registry.
    auto prog = m_->Folder() / "drive_c" / "Tools" / "reg.exe";
    std::filesystem::create_directories(prog.parent_path());
    std::filesystem::create_symlink(plat::testing::BinPath("reg"), prog);
    std::string cmd = "\"C:\\Tools\\reg.exe\" add \"HKLM\\SOFTWARE\\Started By\" /v Who /d child /f";
    win::PROCESS_INFORMATION pi;
    win::STARTUPINFO si;
    ASSERT_TRUE(win::CreateProcess(nullptr, cmd.data(), nullptr, nullptr, 0, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(win::WaitForSingleObject(pi.hProcess, win::INFINITE), win::WAIT_OBJECT_0);
    win::DWORD code = 99;
    ASSERT_TRUE(win::GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 0u);
    win::CloseHandle(pi.hProcess);
    std::string text;
    ASSERT_TRUE(plat::registry::ExportText(*m_, "HKLM\\SOFTWARE\\Started By", text));
    EXPECT_NE(text.find("\"Who\"=\"child\""), std::string::npos);
}

// The program is reached in three ways: a quoted Z: path, a bare name with the current directory
// on Z:, and applicationName on Z:. All are refused, none is journalled, and the registry key
// never appears.
TEST_F(ProcessStart, AProgramOfTheHostIsNeverStarted) {
    // The host's own program, reached through drive Z:, and a bare name on Z: as current folder.
    auto prog = m_->Folder() / "outside" / "run.exe";
    std::filesystem::create_directories(prog.parent_path());
    std::filesystem::create_symlink(plat::testing::BinPath("reg"), prog);
    std::string zPath = "Z:" + prog.string();
    std::replace(zPath.begin(), zPath.end(), '/', '\\');
    std::string cmd = "\"" + zPath + "\" add \"HKLM\\SOFTWARE\\Started By\" /f";
    win::PROCESS_INFORMATION pi;
    win::STARTUPINFO si;
    EXPECT_FALSE(win::CreateProcess(nullptr, cmd.data(), nullptr, nullptr, 0, 0, nullptr, nullptr,
                                    &si, &pi));
    std::string bare = "run add \"HKLM\\SOFTWARE\\Started By\" /f";
    // The folder part of zPath, up to its last backslash, used as the current directory.
    const std::string folder = zPath.substr(0, zPath.rfind('\\'));
    EXPECT_FALSE(win::CreateProcess(nullptr, bare.data(), nullptr, nullptr, 0, 0, nullptr,
                                    folder.c_str(), &si, &pi));
    EXPECT_FALSE(win::CreateProcess(zPath.c_str(), bare.data(), nullptr, nullptr, 0, 0, nullptr,
                                    nullptr, &si, &pi));
    EXPECT_TRUE(m_->Journal("process").empty());
    std::string text;
    EXPECT_FALSE(plat::registry::ExportText(*m_, "HKLM\\SOFTWARE\\Started By", text))
        << "nothing ran";
}

// Once the handle is closed without a wait, the child's /proc entry must disappear. The loop polls
// up to 200 × 25 ms = 5 s and starts another process each round, because a later start collects
// children that have ended.
TEST_F(ProcessStart, AProgramWhoseHandleWasClosedLeavesNoZombie) {
    auto prog = m_->Folder() / "drive_c" / "Tools" / "reg.exe";
    std::filesystem::create_directories(prog.parent_path());
    std::filesystem::create_symlink(plat::testing::BinPath("reg"), prog);
    std::string cmd = "\"C:\\Tools\\reg.exe\" query HKLM";
    win::PROCESS_INFORMATION pi;
    win::STARTUPINFO si;
    ASSERT_TRUE(win::CreateProcess(nullptr, cmd.data(), nullptr, nullptr, 0, 0, nullptr, nullptr, &si, &pi));
    const auto pid = pi.dwProcessId;
    win::CloseHandle(pi.hProcess);  // as the starters do: no wait, no handle kept
    const auto proc = std::filesystem::path("/proc") / std::to_string(pid);
    for (int i = 0; i < 200 && std::filesystem::exists(proc); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        Start("\"C:\\Program.exe\"");  // any later start collects what has ended
    }
    EXPECT_FALSE(std::filesystem::exists(proc));
}

// In the third case, two backslashes before a quote become one and the quote opens a group, giving
// "a\b c". A backslash before a quote yields a literal quote, and blanks alone give no words. The
// second loop checks that quoting round-trips, even for an empty word and a trailing backslash.
TEST(CommandLine, WordsSplitAsACProgramsStartupDoes) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"a b\tc", {"a", "b", "c"}},
        {"\"C:\\Program Files\\x.exe\" \"two words\"", {"C:\\Program Files\\x.exe", "two words"}},
        {"a\\\\\"b c\" d", {"a\\b c", "d"}},
        {"a\\\"b", {"a\"b"}},
        {"  ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::SplitCommandLineWords(c.line), c.words) << c.line;
    for (const char* w : {"plain", "with blank", "quote\"inside", "trail\\", ""})
        EXPECT_EQ(plat::SplitCommandLineWords(plat::QuoteCommandWord(w)), std::vector<std::string>{w}) << w;
}

// Machine "98" reports major 4 and minor 10 in the low two bytes with the top bit set. The clock
// setting gives 2004-02-29, a Sunday, so wDayOfWeek is 0, and the 4-byte buffer holds "OLD" with
// its terminator exactly.
TEST(Identity, VersionAndClockComeFromTheMachine) {
    ScratchNetwork net;
    auto m = net.AddMachine("OLD", "98");
    m->SetSetting("clock", "now", "2004-02-29 23:59:58");
    net.UseMachine("OLD");
    win::DWORD v = win::GetVersion();
    EXPECT_EQ(v & 0xFF, 4u);
    EXPECT_EQ((v >> 8) & 0xFF, 10u);
    EXPECT_TRUE(v & 0x80000000u) << "the 9x family sets the top bit";
    win::SYSTEMTIME t{};
    win::GetLocalTime(&t);
    EXPECT_EQ(t.wYear, 2004);
    EXPECT_EQ(t.wMonth, 2);
    EXPECT_EQ(t.wDay, 29);
    EXPECT_EQ(t.wDayOfWeek, 0);  // a Sunday
    EXPECT_EQ(t.wSecond, 58);
    char name[4];
    win::DWORD size = sizeof name;
    EXPECT_TRUE(win::GetComputerName(name, &size));
    EXPECT_STREQ(name, "OLD");
}

}  // namespace

// Without [memory] size the total is 0x100000; a size beyond 32 bits, 0x180000000, is clamped to
// 0xFFFFFFFF. The available memory always equals the total.
TEST(MemoryStatus, ReportsTheMachinesPhysicalMemory) {
    struct Case {
        const char* size;  // [memory] size, or none
        win::DWORD total;
    } cases[] = {{nullptr, 0x100000}, {"0x20000000", 0x20000000}, {"0x180000000", 0xFFFFFFFF}};
    for (const auto& c : cases) {
        ScratchNetwork net;
        auto m = net.AddMachine("PC");
        if (c.size) m->SetSetting("memory", "size", c.size);
        net.UseMachine("PC");
        win::MEMORYSTATUS status{};
        win::GlobalMemoryStatus(&status);
        EXPECT_EQ(status.dwLength, sizeof status);
        EXPECT_EQ(status.dwTotalPhys, c.total) << (c.size ? c.size : "default");
        EXPECT_EQ(status.dwAvailPhys, c.total);
    }
}
