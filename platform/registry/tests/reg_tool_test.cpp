// The reg program as a person runs it: its output, its exit status, and what it changes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/registry/registry.h"
#include "platform/testing/scratch.h"

namespace {

using plat::testing::ScratchNetwork;

// The result of one run of the reg program: its exit status, or -1 when it did not exit normally,
// and all it wrote to standard output and standard error together.
struct ToolRun {
    int status;
    std::string out;
};

// Runs the reg binary through a shell with KAL_MACHINE set to the machine's folder, so the program
// acts on that machine. Standard error is merged into the captured text, and standard input comes
// from /dev/null, so any prompt gets no answer. Arguments are pasted into the command line as they
// are, which is why callers single-quote paths that hold backslashes.
ToolRun Reg(const plat::MachinePtr& m, const std::string& args) {
    std::string cmd = "KAL_MACHINE='" + m->Folder().string() + "' '" +
                      plat::testing::BinPath("reg").string() + "' " + args + " 2>&1 </dev/null";
    ToolRun r{0, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[512];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) r.out.append(buf, n);
    int st = ::pclose(p);
    // pclose gives a wait status: only a normal exit yields the program's own status, and a signal
    // gives -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A host file as the programs of a machine name it: through drive Z:.
std::string OnZ(const std::filesystem::path& host) {
    // Example: /tmp/net/bad.reg becomes Z:/tmp/net/bad.reg, and then Z:\tmp\net\bad.reg once each
    // slash is turned into a backslash.
    std::string path = "Z:" + host.string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Each test gets a fresh network with one machine, PC. Its HKLM\SOFTWARE\Acme holds a string, a
// dword, a binary and a multi-string value, plus an empty subkey Sub and a subkey Tools with one
// value.
class RegTool : public ::testing::Test {
  protected:
    void SetUp() override {
        pc_ = net_.AddMachine("PC");
        net_.ImportRegistry(
            pc_,
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme]\n\"Name\"=\"Acme "
            "Ltd\"\n\"Count\"=dword:0000002a\n"
            "\"Blob\"=hex:de,ad,be,ef\n\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme\\Sub]\n\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme\\Tools]\n\"Tool\"=\"acme\"\n");
    }
    ScratchNetwork net_;
    plat::MachinePtr pc_;
};

// A query without switches prints the key's values in the order they were imported, then a blank
// line and the full name of each direct subkey. The dword shows as 0x2a, from the imported
// dword:0000002a.
TEST_F(RegTool, QueryPrintsAsWindowsDoes) {
    ToolRun r = Reg(pc_, "query 'HKLM\\SOFTWARE\\Acme'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Acme\n"
              "    Name    REG_SZ    Acme Ltd\n"
              "    Count    REG_DWORD    0x2a\n"
              "    Blob    REG_BINARY    DEADBEEF\n"
              "    List    REG_MULTI_SZ    a\\0b\n"
              "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Acme\\Sub\n"
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme\\Tools\n");
}

TEST_F(RegTool, SearchAndDefaultValue) {
    const std::string acme = "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Acme\n";
    const std::string tools = "\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Acme\\Tools\n";
    // /f with /s matches without regard to case, and the expected text counts two matches: Name's
    // data and Tool's data. Adding /c /e demands exact case and the whole text, which leaves only
    // Tool. /k searches key names, /v value names and /d data. /ve shows the unset default value,
    // and /k with no /f is a syntax error.
    struct Case {
        std::string args;
        std::string out;
    } cases[] = {
        // Names, data and key names, in any case, anywhere in the text.
        {"/f acme /s", acme + "    Name    REG_SZ    Acme Ltd\n" + tools +
                           "    Tool    REG_SZ    acme\n" +
                           "\nEnd of search: 2 match(es) found.\n"},
        {"/f acme /s /c /e",
         tools + "    Tool    REG_SZ    acme\n\nEnd of search: 1 match(es) found.\n"},
        {"/f TOOL /k", tools + "\nEnd of search: 1 match(es) found.\n"},
        {"/f count /v",
         acme + "    Count    REG_DWORD    0x2a\n\nEnd of search: 1 match(es) found.\n"},
        {"/f 2a /d",
         acme + "    Count    REG_DWORD    0x2a\n\nEnd of search: 1 match(es) found.\n"},
        {"/f nothing /s", "\nEnd of search: 0 match(es) found.\n"},
        {"/ve", acme + "    (Default)    REG_SZ    (value not set)\n\n"},
        {"/k", "ERROR: Invalid syntax.\n"},
    };
    // Each case runs query on Acme with extra switches. An expected output that starts with ERROR
    // means exit status 1; anything else means 0.
    for (const auto& c : cases) {
        ToolRun r = Reg(pc_, "query 'HKLM\\SOFTWARE\\Acme' " + c.args);
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.status, c.out.starts_with("ERROR") ? 1 : 0) << c.args;
    }
}

// The add reaches OTHER through the \\OTHER prefix and creates the missing New and Deep keys on
// the way. The query that follows names the machine and the value in other cases and still finds
// them.
TEST_F(RegTool, AddDeleteAndRemoteMachines) {
    auto other = net_.AddMachine("OTHER");
    EXPECT_EQ(Reg(pc_, "add '\\\\OTHER\\HKLM\\SOFTWARE\\New\\Deep' /v Val /t REG_DWORD /d 0x10 /f")
                  .status,
              0);
    ToolRun q = Reg(pc_, "query '\\\\other\\HKLM\\SOFTWARE\\New\\Deep' /v val");
    EXPECT_EQ(q.status, 0);
    EXPECT_NE(q.out.find("    Val    REG_DWORD    0x10\n"), std::string::npos) << q.out;
    // The operation is named in any case; /s of ADD is still the list separator.
    EXPECT_EQ(Reg(pc_, "Add 'HKLM\\SOFTWARE\\Acme' /v L /t REG_MULTI_SZ /s , /d x,y /f").status, 0);
    q = Reg(pc_, "query 'HKLM\\SOFTWARE\\Acme' /v L");
    EXPECT_NE(q.out.find("    L    REG_MULTI_SZ    x\\0y\n"), std::string::npos) << q.out;

    // delete with /f removes Acme and everything below it without asking, so a query of it then
    // exits with 1.
    EXPECT_EQ(Reg(pc_, "delete 'HKLM\\SOFTWARE\\Acme' /f").status, 0);
    EXPECT_EQ(Reg(pc_, "query 'HKLM\\SOFTWARE\\Acme'").status, 1);

    // A machine that is not on the network gives the message for ERROR_BAD_NETPATH and status 1.
    ToolRun missing = Reg(pc_, "query '\\\\NOBODY\\HKLM\\SOFTWARE'");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "ERROR: The network path was not found.\n");
}

// Every bad input prints one error and exits with 1; the unknown command adds a usage line.
// Exports of all of HKLM taken before and after must match, so none of the runs changed anything.
// That includes the import, whose fourth line is a good value but whose fifth line is malformed.
TEST_F(RegTool, BadInputGivesOneErrorLineAndChangesNothing) {
    std::string before;
    ASSERT_TRUE(plat::registry::ExportText(*pc_, "HKLM", before));
    std::string file = OnZ(net_.Root() / "bad.reg");
    // The file is written in the network's root folder, which the machine's programs reach through
    // drive Z:.
    std::ofstream(net_.Root() / "bad.reg")
        << "Windows Registry Editor Version "
           "5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Acme]\n\"Name\"=\"changed\"\n"
           "\"Bad\"=dword:nothex\n";
    struct Case {
        std::string args;
        std::string error;
    } cases[] = {
        {"import '" + file + "'", "ERROR: " + file + ":5: malformed dword\n"},
        {"query 'HKXX\\SOFTWARE'", "ERROR: Invalid key name.\n"},
        {"add 'HKLM\\SOFTWARE\\Acme' /v N /t REG_DWORD /d twelve /f",
         "ERROR: Invalid syntax. Specify valid numeric value for '/d'.\n"},
        {"frobnicate", "ERROR: Invalid syntax.\nType \"REG /?\" for usage.\n"},
    };
    for (const auto& c : cases) {
        ToolRun r = Reg(pc_, c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.out, c.error) << c.args;
    }
    std::string after;
    ASSERT_TRUE(plat::registry::ExportText(*pc_, "HKLM", after));
    EXPECT_EQ(after, before);
}

TEST_F(RegTool, RefusalsSayWhy) {
    // A "read" denial on Sub makes even a plain query of it fail with access denied.
    pc_->SetSetting("registry.deny", "HKLM\\SOFTWARE\\Acme\\Sub", "read");
    ToolRun denied = Reg(pc_, "query 'HKLM\\SOFTWARE\\Acme\\Sub'");
    EXPECT_EQ(denied.status, 1);
    EXPECT_EQ(denied.out, "ERROR: Access is denied.\n");
    // An empty separator would never advance through the data.
    ToolRun empty = Reg(pc_, "add 'HKLM\\SOFTWARE\\Acme' /v L /t REG_MULTI_SZ /s '' /d x,y /f");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "ERROR: Invalid syntax.\n");
    // A machine.ini the platform refuses is reported once, with its line.
    net_.WriteFile(pc_, "machine.ini",
                   "[identity]\nos = XP\n\n[registry.deny]\nHKLM\\SOFTWARE = bogus\n");
    ToolRun refused = Reg(pc_, "query 'HKLM\\SOFTWARE\\Acme'");
    EXPECT_EQ(refused.status, 1);
    // The setting on the fifth line of machine.ini is refused. The tool prints the file's path,
    // that line and the reason, and exits with 1 without a separate ERROR line.
    EXPECT_EQ(refused.out, (pc_->Folder() / "machine.ini").string() +
                               ":5: \"bogus\" is not read, write, all or empty\n");
    // So is another machine's, before the key on it is refused as out of reach.
    auto console = net_.AddMachine("CONSOLE");
    // Run from CONSOLE, the refusal of PC's machine.ini is printed first, and then the remote key
    // is reported as unreachable.
    ToolRun remote = Reg(console, "query '\\\\PC\\HKLM\\SOFTWARE\\Acme'");
    EXPECT_EQ(remote.status, 1);
    EXPECT_EQ(remote.out, (pc_->Folder() / "machine.ini").string() +
                              ":5: \"bogus\" is not read, write, all or empty\n"
                              "ERROR: The network path was not found.\n");
}

TEST_F(RegTool, ExportThenImportGivesBackTheSameValues) {
    // A REG_QWORD above 32 bits and a REG_EXPAND_SZ are added. query prints the first in
    // hexadecimal and the second with %SystemRoot% unexpanded.
    ASSERT_EQ(Reg(pc_, "add 'HKLM\\SOFTWARE\\Acme' /v Q /t REG_QWORD /d 0x100000000 /f").status, 0);
    ASSERT_EQ(
        Reg(pc_, "add 'HKLM\\SOFTWARE\\Acme' /v E /t REG_EXPAND_SZ /d '%SystemRoot%\\x' /f").status,
        0);
    ToolRun q = Reg(pc_, "query 'HKLM\\SOFTWARE\\Acme'");
    EXPECT_NE(q.out.find("    Q    REG_QWORD    0x100000000\n"), std::string::npos) << q.out;
    EXPECT_NE(q.out.find("    E    REG_EXPAND_SZ    %SystemRoot%\\x\n"), std::string::npos)
        << q.out;

    // The export lands in drive_c under the machine folder. Importing that file through Z: on a
    // new machine must give the same export text for Acme as the source machine.
    ASSERT_EQ(Reg(pc_, "export 'HKLM\\SOFTWARE\\Acme' 'C:\\acme.reg'").status, 0);
    std::ifstream in(pc_->Folder() / "drive_c/acme.reg", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The written file is checked byte for byte at its start and at one line ending, each
    // character taking two bytes.
    EXPECT_TRUE(bytes.starts_with(std::string("\xFF\xFEW\0i\0", 6)));
    EXPECT_NE(bytes.find(std::string("0\0\r\0\n\0", 6)), std::string::npos);
    auto copy = net_.AddMachine("COPY");
    ASSERT_EQ(Reg(copy, "import '" + OnZ(pc_->Folder() / "drive_c/acme.reg") + "'").status, 0);
    std::string a, b;
    ASSERT_TRUE(plat::registry::ExportText(*pc_, "HKLM\\SOFTWARE\\Acme", a));
    ASSERT_TRUE(plat::registry::ExportText(*copy, "HKLM\\SOFTWARE\\Acme", b));
    EXPECT_EQ(a, b);
}

// A file is a Windows path of the machine; a question nobody can answer is a failure.
TEST_F(RegTool, FilesAreWindowsPathsAndAnUnansweredQuestionFails) {
    // A "write" denial in files.deny on C:\Locked makes the export into that folder fail with the
    // write error.
    pc_->SetSetting("files.deny", "C:\\Locked", "write");
    const std::string kept = "The operation was cancelled by the user.\n";
    // out is only the tail of what was printed. created, when set, names a file that must exist
    // afterwards below the machine folder.
    struct Case {
        std::string args;
        int status;
        std::string out;      // the end of what it printed
        const char* created;  // below the machine folder, or nullptr
    } cases[] = {
        {"export 'HKLM\\SOFTWARE\\Acme\\Tools' 'C:\\t.reg'", 0,
         "The operation completed successfully.\n", "drive_c/t.reg"},
        {"export 'HKLM\\SOFTWARE\\Acme\\Tools' rel.reg", 0,
         "The operation completed successfully.\n", "drive_c/rel.reg"},
        // The file exists now: without a terminal nobody says yes.
        {"export 'HKLM\\SOFTWARE\\Acme' 'C:\\t.reg'", 1, "(Yes/No)? " + kept, nullptr},
        {"export 'HKLM\\SOFTWARE\\Acme' 'C:\\Locked\\t.reg'", 1,
         "ERROR: Unable to write to the file. There may be a disk or file system error.\n",
         nullptr},
        {"import 'C:\\t.reg'", 0, "The operation completed successfully.\n", nullptr},
        {"import 'C:\\missing.reg'", 1,
         "ERROR: Error opening the file. There may be a disk or file system error.\n", nullptr},
        {"add 'HKLM\\SOFTWARE\\Acme' /v Name /d other", 1, "(Yes/No)? " + kept, nullptr},
        {"delete 'HKLM\\SOFTWARE\\Acme' /v Name", 1, "(Yes/No)? " + kept, nullptr},
        {"delete 'HKLM\\SOFTWARE\\Acme'", 1, "(Yes/No)? " + kept, nullptr},
    };
    // The order of the cases matters. The first export creates t.reg, so the third export finds it
    // there and asks, and the import of C:\t.reg reads what that first export wrote. The relative
    // rel.reg lands in drive_c.
    for (const auto& c : cases) {
        ToolRun r = Reg(pc_, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_TRUE(r.out.ends_with(c.out)) << c.args << "\n" << r.out;
        if (c.created) {
            EXPECT_TRUE(std::filesystem::exists(pc_->Folder() / c.created)) << c.args;
        }
    }
    // What the unanswered questions would have changed is still there; the file kept its key.
    ToolRun q = Reg(pc_, "query 'HKLM\\SOFTWARE\\Acme' /v Name");
    // The add and both deletes stopped at the unanswered prompt, so Name keeps its imported data.
    EXPECT_NE(q.out.find("Name    REG_SZ    Acme Ltd"), std::string::npos) << q.out;
    std::ifstream in(pc_->Folder() / "drive_c/t.reg", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // t.reg still holds only the Tools export, so the name Name, searched for in two-byte
    // characters, must not occur in it.
    EXPECT_EQ(bytes.find(std::string("N\0a\0m\0e\0", 8)), std::string::npos);
}

}  // namespace
