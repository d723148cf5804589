// KALHelm on a machine: what it writes, which console window it brings to the front, and the
// browser command line it starts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "hwlib/common/reg_value.h"
#include "platform/registry/registry.h"
#include "platform/system/windows.h"
#include "platform/testing/scratch.h"
#include "platform/ui/desktop.h"
#include "shell/launcher/launcher.h"

namespace {

using plat::testing::ScratchNetwork;

constexpr const char* kProduct = "SOFTWARE\\Kalvorn\\KALVORN Orvanel";
constexpr const char* kVersion = "SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10";
constexpr const char* kXpBrowser = "Program Files/Internet Explorer/IEXPLORE.EXE";
constexpr const char* k9xBrowser = "Program Files/Plus!/Microsoft Internet/IEXPLORE.EXE";
constexpr const char* kProgram = "\"C:\\Program Files\\Kalvorn\\Orvanel\\KALHelm.exe\"";
constexpr const char* kXpStart =
    "\"C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE\" \"file:C:\\Program "
    "Files\\Kalvorn\\Orvanel";
constexpr const char* kConsole = "KALVORN Orvanel - Microsoft Internet Explorer";

// Desktop tables that give GetSupportNO 10 (legacy devices, KALZEL) or 20 (legacy-free).
std::string Acpi(unsigned char bootArch, const char* oem) {
    // Each byte takes two hex digits, and every byte but the last is followed by a comma. So 244
    // bytes need 244*2 + 243 = 731 = 244*3 - 1 characters.
    std::string fadt(244 * 3 - 1, '0');
    // Writes byte b as two lower-case hex digits into slot at. For example, b = 0x03 puts "03" at
    // characters 3*at and 3*at+1.
    auto put = [&](std::size_t at, unsigned char b) {
        const char* hex = "0123456789abcdef";
        fadt[at * 3] = hex[b >> 4];
        fadt[at * 3 + 1] = hex[b & 15];
    };
    for (std::size_t i = 0; i < 244; ++i) {
        // The comma before slot i sits at 3*i - 1, and slot 0 has none.
        if (i) fadt[i * 3 - 1] = ',';
        put(i, 0);
    }
    // Only offset 109 differs from zero; the cases pass 0x03 or 0x02 there.
    put(109, bootArch);
    // The DSDT data is ten fixed bytes followed by the first six characters of oem, each written
    // as a comma and two hex digits.
    std::string dsdt = "44,53,44,54,10,00,00,00,01,00";
    for (int i = 0; i < 6; ++i) {
        char b[4];
        // The cast keeps a byte above 0x7f from widening to a negative int, which %02x would print
        // as more than two digits. oem must hold at least six characters.
        std::snprintf(b, sizeof b, ",%02x", static_cast<unsigned char>(oem[i]));
        dsdt += b;
    }
    // Registry import text holding one binary value per table, in the same format the Machine
    // fixture imports.
    return "[HKEY_LOCAL_MACHINE\\HARDWARE\\ACPI\\FADT\\OEM\\TBL\\1]\n\"00000000\"=hex:" + fadt +
           "\n\n[HKEY_LOCAL_MACHINE\\HARDWARE\\ACPI\\DSDT\\OEM\\TBL\\1]\n\"00000000\"=hex:" + dsdt +
           "\n\n";
}

// Each call to Machine adds a new machine and makes it the current one, so the cases in a loop
// read their own registry and journals.
class Launcher : public ::testing::Test {
  protected:
    // An installed console machine: local set-up, last shown machine "OLD", edition 3.
    plat::MachinePtr Machine(const char* os = "XP", const char* setupType = "LocalDMI",
                             bool browser = true) {
        // count_ numbers the machines PC1, PC2 and so on, so each case in one test gets a distinct
        // name.
        auto m = net_.AddMachine("PC" + std::to_string(++count_), os);
        // ConnectMachineType starts at 3, the value a run without /T must leave in place.
        std::string reg = std::string("[HKEY_LOCAL_MACHINE\\") + kProduct +
                          "]\n\"ConnectMachineType\"=dword:00000003\n";
        // A null setupType writes no SetupType value at all, and the page-folder cases treat that
        // as a case of its own.
        if (setupType) reg += std::string("\"SetupType\"=\"") + setupType + "\"\n";
        // The doubled backslashes are registry-file escaping, so PathName holds C:\Program
        // Files\Kalvorn\Orvanel, the folder the browser command lines point into.
        reg += std::string("\n[HKEY_LOCAL_MACHINE\\") + kVersion +
               "]\n\"ConnectionName\"=\"OLD\"\n\"PathName\"=\"C:\\\\Program "
               "Files\\\\Kalvorn\\\\Orvanel\"\n";
        net_.ImportRegistry(m, reg);
        // Without browser, both IEXPLORE.EXE copies are absent, so the launcher's start fails and
        // is journalled as process-failed.
        if (browser) {
            net_.WriteFile(m, std::string("drive_c/") + kXpBrowser, "browser");
            net_.WriteFile(m, std::string("drive_c/") + k9xBrowser, "browser");
        }
        net_.UseMachine(m->Name());
        return m;
    }
    // The quoted program path goes first, as on a real command line, so the options follow it.
    int Run(const std::string& options) {
        return kal::launcher::RunLauncher((std::string(kProgram) + " " + options).c_str());
    }
    // Returns nullopt when GetRegText reports any nonzero status, for example for a missing value;
    // texts are read into a 512-byte buffer.
    std::optional<std::string> Text(const char* key, const char* name) {
        char text[512];
        if (kal::common::GetRegText(win::HKEY_LOCAL_MACHINE, key, name, text, sizeof text) != 0)
            return std::nullopt;
        return std::string(text);
    }
    std::optional<win::DWORD> ConnectMachineType() {
        win::DWORD value = 0, type = 0, size = sizeof value;
        if (kal::common::GetRegValue(win::HKEY_LOCAL_MACHINE, kProduct, "ConnectMachineType", &type,
                                     reinterpret_cast<win::BYTE*>(&value), &size) != 0)
            return std::nullopt;
        return value;
    }
    // Every test runs against a scripted desktop, and TearDown drops it so the next test starts
    // without one.
    void SetUp() override { desktop_ = plat::ui::UseScriptedDesktop(); }
    void TearDown() override { plat::ui::SetDesktop(nullptr); }

    ScratchNetwork net_;
    std::shared_ptr<plat::ui::ScriptedDesktop> desktop_;
    int count_ = 0;
};

// Options are matched case-sensitively, so /m and /t change nothing. The name runs from after /M:
// up to the next blank and is cut to 255 characters; without /M it becomes ".". /T takes the
// leading digits (2x gives 2) and is ignored when none follow. It stores -1 as 0xFFFFFFFF and caps
// a number that is too large at 0x7FFFFFFF.
TEST_F(Launcher, OptionsGiveTheMachineAndEditionWritten) {
    struct Case {
        std::string options;
        std::string connectionName;
        win::DWORD connectMachineType;
    } cases[] = {
        {"", ".", 3},  // no type leaves the earlier one
        {"/M:PC01 /T:2", "PC01", 2},
        {"/T:1 /M:PC01", "PC01", 1},
        {"/m:PC01 /t:2", ".", 3},
        {"/M: PC01", "", 3},
        {"/M:" + std::string(300, 'N'), std::string(255, 'N'), 3},
        {"/T:2x", ".", 2},
        {"/T:x", ".", 3},
        {"/T:-1", ".", 0xFFFFFFFFu},
        {"/T:99999999999", ".", 0x7FFFFFFFu},
    };
    // A fresh machine per case, so each case starts from ConnectionName OLD and type 3.
    for (const auto& c : cases) {
        Machine();
        EXPECT_EQ(Run(c.options), 0) << c.options;
        EXPECT_EQ(Text(kVersion, "ConnectionName"), c.connectionName) << c.options;
        EXPECT_EQ(ConnectMachineType(), c.connectMachineType) << c.options;
    }
}

// XP and 2000 use Internet Explorer's own folder, while 98, Me, 95 and NT4 use the Plus! folder. A
// /T of 1, 2 or 3 picks Local_html(OldLap), (OldZel) or (QD) whatever the set-up type, and any
// other number picks the install folder itself. Without /T the set-up type decides. None gives the
// install folder, while LocalDMI and even lower-case remote give Local_html. Remote follows the
// tables: OldZel for 0x03 at offset 109 with KALZEL, otherwise OldLap.
TEST_F(Launcher, WindowsVersionAndTypeChooseBrowserAndPageFolder) {
    const std::string xpStart = kXpStart;
    const std::string nineXStart =
        "\"C:\\Program Files\\Plus!\\Microsoft Internet\\IEXPLORE.EXE\" \"file:C:\\Program "
        "Files\\Kalvorn\\Orvanel";
    struct Case {
        const char* os;
        std::string options;
        const char* setupType;  // null: none
        std::string acpi;       // the machine's tables, for a remote set-up
        std::string commandLine;
    } cases[] = {
        {"XP", "", "LocalDMI", "", xpStart + "\\Local_html\\index.html\""},
        {"2000", "/T:1", "LocalDMI", "", xpStart + "\\Local_html(OldLap)\\index.html\""},
        {"XP", "/T:2", "Remote", "", xpStart + "\\Local_html(OldZel)\\index.html\""},
        {"XP", "/T:3", nullptr, "", xpStart + "\\Local_html(QD)\\index.html\""},
        {"XP", "/T:4", "LocalDMI", "", xpStart + "\\index.html\""},
        {"XP", "/T:-2", "Remote", "", xpStart + "\\index.html\""},
        {"XP", "", nullptr, "", xpStart + "\\index.html\""},
        {"XP", "", "remote", "", xpStart + "\\Local_html\\index.html\""},
        {"XP", "", "Remote", Acpi(0x03, "KALZEL"), xpStart + "\\Local_html(OldZel)\\index.html\""},
        {"XP", "", "Remote", Acpi(0x03, "KALVOR"), xpStart + "\\Local_html(OldLap)\\index.html\""},
        {"XP", "", "Remote", Acpi(0x02, "KALZEL"), xpStart + "\\Local_html(OldLap)\\index.html\""},
        {"XP", "", "Remote", "", xpStart + "\\Local_html(OldLap)\\index.html\""},
        {"98", "", "LocalDMI", "", nineXStart + "\\Local_html\\index.html\""},
        {"Me", "/T:3", "LocalDMI", "", nineXStart + "\\Local_html(QD)\\index.html\""},
        {"95", "/T:1", "LocalDMI", "", nineXStart + "\\Local_html(OldLap)\\index.html\""},
        {"NT4", "/T:2", "LocalDMI", "", nineXStart + "\\Local_html(OldZel)\\index.html\""},
    };
    for (const auto& c : cases) {
        auto m = Machine(c.os, c.setupType);
        // Only the cases that give tables import them; Remote without tables ends in
        // Local_html(OldLap).
        if (!c.acpi.empty()) net_.ImportRegistry(m, c.acpi);
        std::string label =
            std::string(c.os) + " " + c.options + " " + (c.setupType ? c.setupType : "-");
        EXPECT_EQ(Run(c.options), 0) << label;
        // Exactly one process start is journalled: the browser, with the page path in quotes.
        EXPECT_EQ(m->Journal("process"), std::vector<std::string>{c.commandLine}) << label;
    }
}

// A window titled exactly as the console is restored if minimized, then brought to the front, and
// no browser starts. When the machine name cannot be written, the console still comes to the
// front. A message box then asks the user to close it and run again, in the desktop's language.
TEST_F(Launcher, AnOpenConsoleIsBroughtToTheFront) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> windows;  // state, title
        const char* denyWrite;  // key refused for writing, or null
        const char* language;   // null: the default
        std::vector<std::string> windowEvents;
        std::vector<std::string> messages;
    } cases[] = {
        {"minimized console restored",
         {{"normal", "Inbox - Mail"}, {"minimized", kConsole}},
         nullptr,
         nullptr,
         {std::string("restore | ") + kConsole, std::string("foreground | ") + kConsole},
         {}},
        {"console that shows another machine",
         {{"maximized", kConsole}},
         kVersion,
         nullptr,
         {std::string("foreground | ") + kConsole},
         {"KALVORN Orvanel | Please close the current console, and run again. | 0 | OK"}},
        // The Japanese desktop's code page carries the Japanese text whole.
        {"the same on a Japanese desktop",
         {{"normal", kConsole}},
         kVersion,
         "1041",
         {std::string("foreground | ") + kConsole},
         {"KALVORN Orvanel | 現在表示中のローカルコンソールを閉じて、再度起動してください。 | 0 | "
          "OK"}},
    };
    for (const auto& c : cases) {
        auto m = Machine();
        // machine.ini sets the OS, an optional language, and the open windows as state = title
        // lines. It can also list keys whose writing is refused.
        std::string ini = "[identity]\nos = XP\n";
        if (c.language) ini += std::string("language = ") + c.language + "\n";
        ini += "[windows]\n";
        for (const auto& [state, title] : c.windows)
            ini += std::string(state) + " = " + title + "\n";
        if (c.denyWrite) ini += std::string("[registry.deny]\nHKLM\\") + c.denyWrite + " = write\n";
        net_.WriteFile(m, "machine.ini", ini);

        // /M:. makes the launcher write ConnectionName, which the deny rule turns into a failed
        // write.
        EXPECT_EQ(Run("/M:."), 0) << c.name;
        EXPECT_EQ(m->Journal("window"), c.windowEvents) << c.name;
        EXPECT_EQ(m->Journal("msgbox"), c.messages) << c.name;
        EXPECT_TRUE(m->Journal("process").empty()) << c.name;
    }
}

// None of the three titles is exactly the local console's, so none is touched. Finding none, the
// launcher enumerates the windows 101 times before it starts the browser.
TEST_F(Launcher, OnlyTheLocalConsoleCountsAndTheSearchIsRepeated) {
    auto m = Machine();
    net_.WriteFile(
        m, "machine.ini",
        std::string("[identity]\nos = XP\n[windows]\n"
                    "normal = KALVORN Orvanel(Remote Management) - Microsoft Internet Explorer\n"
                    "normal = KALVORN Orvanel - Mozilla\n"
                    "minimized = Microsoft Internet Explorer\n"));
    // Counting from here measures only this run's enumerations.
    int before = plat::windows::EnumerationCount();
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(plat::windows::EnumerationCount() - before, 101);
    EXPECT_TRUE(m->Journal("window").empty());
    EXPECT_EQ(m->Journal("process"),
              std::vector<std::string>{std::string(kXpStart) + "\\Local_html\\index.html\""});
}

// Exit code 1 comes with a failed browser start. A missing PathName or an empty ProgramFiles
// setting starts nothing and still exits 0. A ProgramFiles setting elsewhere moves the browser
// path to where no browser exists.
TEST_F(Launcher, ExitCodes) {
    struct Case {
        const char* name;
        bool browser;
        const char* environment;  // machine.ini [environment] lines
        const char* removeValue;  // a value of the version subkey removed
        int exitCode;
        std::vector<std::string> started;
        std::vector<std::string> failed;
    } cases[] = {
        {"browser started",
         true,
         nullptr,
         nullptr,
         0,
         {std::string(kXpStart) + "\\Local_html\\index.html\""},
         {}},
        {"browser cannot start",
         false,
         nullptr,
         nullptr,
         1,
         {},
         {std::string(kXpStart) + "\\Local_html\\index.html\""}},
        {"installation folder missing", true, nullptr, "PathName", 0, {}, {}},
        {"program folder not set", true, "ProgramFiles =", nullptr, 0, {}, {}},
        {"program folder elsewhere",
         false,
         "ProgramFiles = D:\\Apps",
         nullptr,
         1,
         {},
         {"\"D:\\Apps\\Internet Explorer\\IEXPLORE.EXE\" \"file:C:\\Program "
          "Files\\Kalvorn\\Orvanel\\Local_html\\index.html\""}},
    };
    for (const auto& c : cases) {
        auto m = Machine("XP", "LocalDMI", c.browser);
        if (c.environment)
            net_.WriteFile(
                m, "machine.ini",
                std::string("[identity]\nos = XP\n[environment]\n") + c.environment + "\n");
        // A value of - in registry import text deletes that value from the version subkey.
        if (c.removeValue)
            net_.ImportRegistry(m, std::string("[HKEY_LOCAL_MACHINE\\") + kVersion + "]\n\"" +
                                       c.removeValue + "\"=-\n");
        EXPECT_EQ(Run(""), c.exitCode) << c.name;
        EXPECT_EQ(m->Journal("process"), c.started) << c.name;
        EXPECT_EQ(m->Journal("process-failed"), c.failed) << c.name;
    }
}

// Runs the built KALHelm as a child process, pointed at the machine's folder and the scripted
// desktop through its environment, so main's exit code is checked end to end.
TEST_F(Launcher, TheProgramExitsWithItsCode) {
    for (bool browser : {true, false}) {
        auto m = Machine("XP", "LocalDMI", browser);
        std::string cmd = "KAL_MACHINE='" + m->Folder().string() + "' KAL_DESKTOP=scripted '" +
                          plat::testing::BinPath("KALHelm").string() + "' /M:PC01 /T:2";
        int status = std::system(cmd.c_str());
        // WIFEXITED comes first because WEXITSTATUS only has meaning for a normal exit.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), browser ? 0 : 1);
        // The child's registry write shows up in the same machine the test reads from.
        EXPECT_EQ(Text(kVersion, "ConnectionName"), "PC01");
        EXPECT_EQ(
            m->Journal(browser ? "process" : "process-failed"),
            std::vector<std::string>{std::string(kXpStart) + "\\Local_html(OldZel)\\index.html\""});
    }
}

}  // namespace
