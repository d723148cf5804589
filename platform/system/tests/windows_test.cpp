// Top-level windows, environment and language of a machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system/environment.h"
#include "platform/system/windows.h"
#include "platform/testing/scratch.h"

namespace {

using namespace win;

// Global because Collect is a plain function pointer with no room for captured state, so each
// enumeration must clear it first.
std::vector<HWND> gSeen;
// Returns FALSE once the number collected equals stopAt. stopAt 0 never stops, since the count
// starts at 1, and stopAt 2 stops after the second window.
BOOL Collect(HWND window, LPARAM stopAt) {
    gSeen.push_back(window);
    return static_cast<LPARAM>(gSeen.size()) != stopAt;
}

// Declares three windows, the first one minimized, and checks their handles, titles, states and
// the journal lines that ShowWindow and SetForegroundWindow write.
TEST(TopLevelWindows, EnumeratedInOrderWithTitleStateAndRecordedChanges) {
    plat::testing::ScratchNetwork net;
    auto m = net.AddMachine("PC");
    net.WriteFile(m, "machine.ini",
                  "[identity]\nos = XP\n[windows]\nminimized = Console - Browser\nnormal = Notes\n"
                  "maximized = Caf\xC3\xA9\n");
    net.UseMachine("PC");

    gSeen.clear();
    EXPECT_EQ(EnumWindows(Collect, 0), TRUE);
    ASSERT_EQ(gSeen.size(), 3u);
    // Enumeration order is declaration order, so the two handles kept are those of "Console -
    // Browser" and "Notes".
    gSeen.clear();
    EXPECT_EQ(EnumWindows(Collect, 2), FALSE);  // stopped by the callback
    ASSERT_EQ(gSeen.size(), 2u);
    HWND console = gSeen[0], notes = gSeen[1];

    char title[8];
    // A buffer of 8 holds 7 characters and the terminator, so the title is cut to "Console" and 7
    // is returned.
    EXPECT_EQ(GetWindowTextA(console, title, sizeof title), 7);
    EXPECT_STREQ(title, "Console");
    // notes + 1000 is 1016 past the first handle, which leaves 8 after division by the step of
    // 0x10, so no window matches. The buffer is still emptied.
    EXPECT_EQ(GetWindowTextA(notes + 1000, title, sizeof title), 0);
    EXPECT_STREQ(title, "");

    EXPECT_TRUE(IsIconic(console));
    EXPECT_FALSE(IsIconic(notes));
    // Returns TRUE because a minimized window counts as visible. The restore is kept for this
    // process, so IsIconic now reports FALSE.
    EXPECT_TRUE(ShowWindow(console, SW_RESTORE));
    EXPECT_FALSE(IsIconic(console));
    EXPECT_TRUE(SetForegroundWindow(console));
    // A bad handle records nothing, so the journal holds exactly the two lines below.
    EXPECT_FALSE(SetForegroundWindow(notes + 1000));
    // The journal uses the full title, not the cut one.
    EXPECT_EQ(m->Journal("window"), (std::vector<std::string>{"restore | Console - Browser",
                                                              "foreground | Console - Browser"}));

    // A window's state is not a state the machine knows: refused.
    net.WriteFile(m, "machine.ini", "[identity]\nos = XP\n[windows]\nfloating = X\n");
    // WriteFile makes the new machine.ini visible. The unknown key "floating" fails the whole
    // list, so the callback is never called.
    EXPECT_EQ(EnumWindows(Collect, 0), FALSE);
}

// Expects ProgramFiles to be set by default on XP, NT4 and 2000 but not on 98. A machine setting
// sets it even on Me, and an empty lowercase setting leaves it unset on XP.
TEST(Environment, ProgramFilesOnTheNtFamilyAndMachineSettings) {
    plat::testing::ScratchNetwork net;
    struct Case {
        const char* os;
        const char* environment;  // [environment] lines
        const char* value;        // null: unset
    } cases[] = {
        {"XP", "", "C:\\Program Files"},
        {"NT4", "", "C:\\Program Files"},
        {"98", "", nullptr},
        {"2000", "ProgramFiles = D:\\Programme\n", "D:\\Programme"},
        {"XP", "programfiles =\n", nullptr},
        {"Me", "ProgramFiles = C:\\Programs\n", "C:\\Programs"},
    };
    // Numbers the machines PC1, PC2 and so on, so each case gets a fresh folder.
    int n = 0;
    for (const auto& c : cases) {
        auto m = net.AddMachine("PC" + std::to_string(++n), c.os);
        net.WriteFile(
            m, "machine.ini",
            std::string("[identity]\nos = ") + c.os + "\n[environment]\n" + c.environment);
        net.UseMachine(m->Name());
        char small[4];
        char big[64];
        // A buffer of 4 is too small for every expected value, so the call returns the size needed
        // with the terminator: 17 for "C:\Program Files".
        DWORD needed = GetEnvironmentVariableA("ProgramFiles", small, sizeof small);
        if (!c.value) {
            EXPECT_EQ(needed, 0u) << c.os << c.environment;
            EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
            continue;
        }
        std::string value = c.value;
        EXPECT_EQ(needed, value.size() + 1) << c.os;
        // Called with exactly the needed size, the call returns the length without the terminator,
        // 16 in the example above.
        EXPECT_EQ(GetEnvironmentVariableA("ProgramFiles", big, needed), value.size()) << c.os;
        EXPECT_EQ(std::string(big), value);
    }
}

// Text is chosen by the machine's [identity] language. When that language lacks the id, the 1033
// entry is used, and an id found in neither gives an empty text and 0.
TEST(StringTable, TextInTheUsersLanguageElseEnglish) {
    // The table holds UTF-8; the 1031 case expects a different byte sequence for the same text, so
    // the lookup converts it.
    static constexpr plat::StringResource kTable[] = {{1033, 1, "Caption"},
                                                      {1033, 2, "Close it"},
                                                      {1031, 2,
                                                       "Schlie\xC3\x9F"
                                                       "en"}};
    plat::testing::ScratchNetwork net;
    struct Case {
        const char* language;  // null: the default
        UINT id;
        std::string text;
    } cases[] = {
        {nullptr, 2, "Close it"},
        {"1031", 2,
         "Schlie\xDF"
         "en"},
        {"1031", 1, "Caption"},
        {"1033", 3, ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        auto m = net.AddMachine("PC" + std::to_string(++n));
        // With no language setting, the default picks the 1033 entry, as the first case expects.
        if (c.language) m->SetSetting("identity", "language", c.language);
        net.UseMachine(m->Name());
        char buffer[64];
        EXPECT_EQ(plat::LoadStringFromTable(kTable, c.id, buffer, sizeof buffer),
                  static_cast<int>(c.text.size()));
        EXPECT_EQ(std::string(buffer), c.text);
    }
    char cut[4];
    // A buffer of 4 keeps three characters and the terminator, so "Caption" becomes "Cap" and 3 is
    // returned.
    EXPECT_EQ(plat::LoadStringFromTable(kTable, 1, cut, sizeof cut), 3);
    EXPECT_STREQ(cut, "Cap");
}

}  // namespace
