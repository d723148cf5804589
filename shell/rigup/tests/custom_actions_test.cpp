// The installer's custom actions: the uninstall commands by set-up and edition, the service
// KalSL, ConnectionName and the process runners.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/system/services.h"
#include "platform/testing/scratch.h"
#include "shell/rigup/rigup.h"
#include "shell/rigup/service_actions.h"
#include "shell/rigup/uninstall_list.h"

namespace {

using plat::testing::ScratchNetwork;

// The system folder and product folder as the fixture's machines have them, so every expected
// command is built from them.
constexpr char kSys[] = "C:\\WINDOWS\\system32";
constexpr char kProduct[] = "C:\\Program Files\\Kalvorn\\Orvanel";

std::string Command(const std::string& file) {
    // Each expected command is regsvr32 from the system folder with -u -s and the file in quotes.
    return std::string("\"") + kSys + "\\regsvr32.exe\" -u -s \"" + file + "\"";
}
std::string Wbem(const char* name) {
    return std::string(kSys) + "\\wbem\\" + name + ".dll";
}
std::string PlatformOcx(const char* name) {
    return std::string(kSys) + "\\" + name + ".ocx";
}
std::string Ocx(const char* name) {
    return std::string(kProduct) + "\\" + name + ".ocx";
}
std::string Dll(const char* name) {
    return std::string(kProduct) + "\\" + name + ".dll";
}

// Turns a list of files into the expected commands, in the same order.
std::vector<std::string> Commands(std::vector<std::string> files) {
    for (auto& f : files) f = Command(f);
    return files;
}

// The list of a local set-up, its edition's three controls inserted after the first 17.
std::vector<std::string> Expected(const std::vector<std::string>& edition, bool remote) {
    // The system's eight WMI providers, then the product's controls with comdlg32 among them.
    std::vector<std::string> files = {
        Wbem("KALKeeper"), Wbem("KALKeeperQD"), Wbem("KALHelm"),   Wbem("KALTrove"),
        Wbem("KALExtras"), Wbem("KALRite"),     Wbem("KALShims"),  Wbem("KALPrograms"),
        Ocx("KALBasics"),  Ocx("KALPieces"),    Ocx("KALJournal"), PlatformOcx("comdlg32"),
        Ocx("KALReach"),   Ocx("KALFar"),       Ocx("KALWharf"),   Ocx("KALPennon"),
        Ocx("KALOverview")};
    files.insert(files.end(), edition.begin(), edition.end());
    // The grid step's three servers, the one from the system folder first.
    for (auto f : {PlatformOcx("MSHFLXGD"), Ocx("KALPrograms"), Ocx("KALShims")})
        files.push_back(f);
    if (remote) {
        // The remote set-up's six servers, between the grid and the resources.
        for (auto f : {PlatformOcx("MSWINSCK"), Ocx("KALRoster"), Ocx("KALTally"), Ocx("KALGamut"),
                       Dll("KALVerbs"), Ocx("KALQuire")})
            files.push_back(f);
    }
    // The eight resource libraries come last in each list.
    for (const char* n : {"KALJournal", "KALSteward", "KALKeeperInf", "KALPieces", "KALBasics",
                          "KALDump", "KALPrograms", "KALShims"})
        files.push_back(Dll(n));
    // Local lists count 17 + 3 + 3 + 8 = 31, or 28 without an edition; remote ones add 6, so 37 or
    // 34.
    return Commands(files);
}

// A text as a .reg file writes it between its quotes.
std::string RegText(const std::string& text) {
    std::string out;
    for (char ch : text) {
        // A quote or backslash gets a backslash before it: C:\P is written C:\\P, so the value
        // reads back as given.
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out;
}

class RigupTest : public ::testing::Test {
  protected:
    plat::MachinePtr Machine(const std::string& setupType, const std::string& machineType,
                             std::optional<std::string> pathName = kProduct) {
        // Each call makes a new machine, PC1, PC2 and so on, and makes it the current one, so
        // later calls act on the newest machine.
        auto m = net_.AddMachine("PC" + std::to_string(++count_));
        net_.UseMachine(m->Name());
        std::string reg = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel]\n";
        // An empty set-up or machine type leaves that value out, as on a machine where it was
        // never written.
        if (!setupType.empty()) reg += "\"SetupType\"=\"" + setupType + "\"\n";
        if (!machineType.empty()) reg += "\"MachineType\"=\"" + machineType + "\"\n";
        // ConnectionName is written with a value, so its removal shows.
        reg +=
            "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10]\n"
            "\"ConnectionName\"=\"NB-SALES01\"\n";
        // No PathName is written when none is given, so a missing folder can be tried.
        if (pathName) reg += "\"PathName\"=\"" + RegText(*pathName) + "\"\n";
        net_.ImportRegistry(m, reg);
        // The placeholder lets commands that name regsvr32 in the system folder be started and
        // journaled.
        net_.WriteFile(m, "drive_c/WINDOWS/system32/regsvr32.exe", "placeholder");
        return m;
    }
    std::string ConnectionName() {
        char text[64] = {};
        win::DWORD size = sizeof text;
        win::HKEY key;
        // "(no key)" and "(none)" tell a missing key from a key without the value.
        if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, "SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10",
                              0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
            return "(no key)";
        bool read =
            win::RegQueryValueEx(key, "ConnectionName", nullptr, nullptr,
                                 reinterpret_cast<win::BYTE*>(text), &size) == win::ERROR_SUCCESS;
        win::RegCloseKey(key);
        return read ? text : "(none)";
    }

    ScratchNetwork net_;
    int count_ = 0;
};

TEST_F(RigupTest, UninstallCommandsBySetUpAndEdition) {
    const std::vector<std::string> kal = {Ocx("KALKeeper"), Ocx("KALSteward"), Ocx("KALDigest")};
    const std::vector<std::string> zel = {Ocx("KALKeeper"), Ocx("KALStewardZel"),
                                          Ocx("KALDigestZel")};
    const std::vector<std::string> qd = {Ocx("KALKeeperQD"), Ocx("KALStewardQD"),
                                         Ocx("KALDigestQD")};
    struct Case {
        const char* setupType;
        const char* machineType;
        std::vector<std::string> expected;
        std::size_t count;
    } cases[] = {
        {"Local", "KAL", Expected(kal, false), 31}, {"LocalDMI", "ZEL", Expected(zel, false), 31},
        {"Local", "QD", Expected(qd, false), 31},   {"Remote", "KAL", Expected(kal, true), 37},
        {"Remote", "zel", Expected({}, true), 34},  // the edition in lower case names none
        {"Local", "", Expected({}, false), 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setupType) + "/" + c.machineType);
        auto m = Machine(c.setupType, c.machineType);
        EXPECT_EQ(UninstInitialize(0, 0, 0), 0);
        EXPECT_EQ(m->Journal("process"), c.expected);
        EXPECT_EQ(c.expected.size(), c.count);
        // The value is gone but its key stays, so the read gives "(none)" and not "(no key)".
        EXPECT_EQ(ConnectionName(), "(none)");
    }
}

// Named without their folder, the product's servers would be sought at the root of the current
// drive, where any user may put a file: only the system directory's servers are unregistered.
TEST_F(RigupTest, WithoutAUsableProductFolderOnlyTheSystemServersAreUnregistered) {
    struct Case {
        const char* setupType;
        std::optional<std::string> pathName;
    } cases[] = {
        {"Local", std::nullopt},
        {"Local", ""},
        {"Local", "C:\\P\" /i:evil \"C:\\x"},
        {"Remote", std::string(300, 'P')},  // longer than the value is read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathName.value_or("(none)").substr(0, 20));
        auto m = Machine(c.setupType, "KAL", c.pathName);
        EXPECT_EQ(UninstInitialize(0, 0, 0), 0);
        // Ten system servers stay: the eight providers, comdlg32 and the grid's MSHFLXGD.
        std::vector<std::string> expected =
            Commands({Wbem("KALKeeper"), Wbem("KALKeeperQD"), Wbem("KALHelm"), Wbem("KALTrove"),
                      Wbem("KALExtras"), Wbem("KALRite"), Wbem("KALShims"), Wbem("KALPrograms"),
                      PlatformOcx("comdlg32"), PlatformOcx("MSHFLXGD")});
        if (std::string(c.setupType) == "Remote")
            expected.push_back(Command(PlatformOcx("MSWINSCK")));
        EXPECT_EQ(m->Journal("process"), expected);
    }
    // Each command left out gives the result of a command whose file's folder is missing.
    Machine("Local", "KAL");
    // With an empty product folder the grid step runs its system server, giving 0, and gives
    // ERROR_PATH_NOT_FOUND for its two product servers.
    EXPECT_EQ(kal::rigup::RunUninstallStep(kal::rigup::UninstallStep::GridAndLists, {kSys, ""}),
              (std::vector<std::int32_t>{0, win::ERROR_PATH_NOT_FOUND, win::ERROR_PATH_NOT_FOUND}));
}

TEST_F(RigupTest, LocalDmiStopsAndDeletesTheServiceFirst) {
    auto m = Machine("LocalDMI", "KAL");
    net_.WriteFile(m, "services.ini", "[KalSL]\npath = kalsl.exe\nstate = running\n");
    UninstInitialize(0, 0, 0);
    // A running service is stopped and then deleted.
    EXPECT_EQ(m->Journal("service"), (std::vector<std::string>{"stop KalSL", "delete KalSL"}));
    auto all = m->Journal();
    // The service is deleted before the first provider is unregistered, so no step meets it still
    // running.
    EXPECT_LT(std::find(all.begin(), all.end(), "delete KalSL") - all.begin(),
              std::find(all.begin(), all.end(), Expected({}, false)[0]) - all.begin());

    auto remote = Machine("Remote", "KAL");
    net_.WriteFile(remote, "services.ini", "[KalSL]\npath = kalsl.exe\nstate = running\n");
    UninstInitialize(0, 0, 0);
    // A remote set-up leaves even a running service untouched.
    EXPECT_TRUE(remote->Journal("service").empty());
}

TEST_F(RigupTest, InstallAndUninstallTheService) {
    auto m = Machine("LocalDMI", "KAL");
    const char* program = "C:\\Program Files\\Kalvorn\\Orvanel\\KalSL.exe";
    EXPECT_EQ(InstallService(program), 0);
    std::ifstream in(m->DataPath("services.ini"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The path with blanks is stored between quotes, so it names one program.
    EXPECT_NE(text.find("path = \"C:\\Program Files\\Kalvorn\\Orvanel\\KalSL.exe\""),
              std::string::npos);
    EXPECT_NE(text.find("dependencies = RpcSs"), std::string::npos);
    EXPECT_NE(text.find("state = running"), std::string::npos);

    EXPECT_EQ(InstallService(program), win::ERROR_SERVICE_EXISTS);
    // The second, failed install is not journaled: one create and one start.
    EXPECT_EQ(m->Journal("service"), (std::vector<std::string>{"create KalSL", "start KalSL"}));

    // A quote inside the path would end the quotes around the program: refused, nothing made.
    auto other = Machine("LocalDMI", "KAL");
    EXPECT_EQ(InstallService("C:\\P\" /i:evil \"C:\\x\\KalSL.exe"), win::ERROR_INVALID_NAME);
    EXPECT_EQ(InstallService("\"C:\\P\"\"\\KalSL.exe\""), win::ERROR_INVALID_NAME);
    // The refused paths reach no service call on the new machine.
    EXPECT_TRUE(other->Journal("service").empty());
    // A path quoted already is taken as it stands.
    EXPECT_EQ(InstallService("\"C:\\Program Files\\KalSL.exe\""), 0);
    std::ifstream quoted(other->DataPath("services.ini"));
    std::string stored((std::istreambuf_iterator<char>(quoted)), std::istreambuf_iterator<char>());
    EXPECT_NE(stored.find("path = \"C:\\Program Files\\KalSL.exe\"\n"), std::string::npos);
    // Making `other` switched the current machine, so the rest acts on `m` again.
    net_.UseMachine(m->Name());

    EXPECT_EQ(UninstallService(), 0);
    // A second removal finds no service and gives the platform's error.
    EXPECT_EQ(UninstallService(), win::ERROR_SERVICE_DOES_NOT_EXIST);

    // Not running: deleted all the same.
    net_.WriteFile(m, "services.ini", "[KalSL]\npath = kalsl.exe\nstate = stopped\n");
    // A stopped service fails the stop control and is deleted directly.
    EXPECT_EQ(UninstallService(), 0);
}

TEST_F(RigupTest, AServiceThatWillNotStop) {
    auto m = Machine("LocalDMI", "KAL");
    net_.WriteFile(m, "services.ini", "[KalSL]\npath = kalsl.exe\nstate = running\nstop = hang\n");
    // A one-millisecond interval and three polls keep the wait short; a stop still pending after
    // them gives 1.
    EXPECT_EQ(kal::rigup::StopAndDeleteService(std::chrono::milliseconds(1), 3), 1);
    std::ifstream in(m->DataPath("services.ini"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[KalSL]"), std::string::npos);  // not deleted
    EXPECT_NE(text.find("state = stop-pending"), std::string::npos);

    // Refusing the stop control: deleted as the removal goes on.
    net_.WriteFile(m, "services.ini",
                   "[KalSL]\npath = kalsl.exe\nstate = running\nstop = refuse\n");
    // A refused stop control goes straight to the deletion and gives 0.
    EXPECT_EQ(UninstallService(), 0);
}

TEST_F(RigupTest, RunnersAndConnectionName) {
    auto m = Machine("Local", "KAL");
    EXPECT_EQ(SetComputerNameinReg(), 0);
    EXPECT_EQ(ConnectionName(), ".");
    EXPECT_EQ(LaunchSync("C:\\WINDOWS\\system32\\regsvr32.exe /s x.dll"), 0);
    // A missing program gives the launch's error, and only the started command appears in the
    // journal.
    EXPECT_EQ(LaunchSync("C:\\nowhere\\setup.exe"), win::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(m->Journal("process"),
              (std::vector<std::string>{"C:\\WINDOWS\\system32\\regsvr32.exe /s x.dll"}));
}

}  // namespace
