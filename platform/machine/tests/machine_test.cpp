/*
 * Tests for the machine layer: checking and rewriting machine.ini, reloading it after outside
 * changes, finding machines by network name, the per-thread current machine, mapping Windows paths
 * onto host folders, the event journal, and the code-page and GUID helpers. Each test builds its
 * own ScratchNetwork, adds machines to it, and reaches them through plat::Machine,
 * plat::FindMachine or plat::ThisMachine. Settings go in through SetSetting or by writing
 * machine.ini directly. They are checked by reopening the folder, so each assertion reads what is
 * on disk rather than what is held in memory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/guid.h"
#include "platform/machine/machine.h"
#include "platform/testing/scratch.h"

namespace {

using plat::testing::ScratchNetwork;

TEST(Machine, MachineIniIsCheckedAndNamesTheBadLine) {
    ScratchNetwork net;
    // The second argument picks the Windows version; a "2000" machine is expected to report
    // Win2000 and the system directory checked on the next line.
    auto good = net.AddMachine("PC", "2000");
    EXPECT_EQ(good->Os(), win::OsKind::Win2000);
    EXPECT_STREQ(good->OsIdentity().systemDirectory, "C:\\WINNT\\system32");

    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"[identity]\nos = 3.11\n", "unknown Windows version"},
        {"os = XP\n", "machine.ini:1: setting outside a section"},
        {"[identity]\n\n[broken\n", "machine.ini:3: malformed section header"},
        {"[identity]\njust words\n", "machine.ini:2: expected key = value"},
        // Faults no facility understands are refused, not read as "all" or as zero.
        {"[registry.deny]\nHKLM\\SOFTWARE = bogus\n",
         "machine.ini:2: \"bogus\" is not read, write, all or empty"},
        {"[wmi.deny]\nWin32_Processor = everything\n", "machine.ini:2:"},
        {"[wmi.fail]\nWin32_Processor = after lots\n", "machine.ini:2: \"after lots\" is not"},
        {"[wmi.fail]\nWin32_Processor = 2\n", "machine.ini:2:"},
        {"[wmi.fail]\nKalvorn_HWCheck.KVOSupport = maybe\n", "machine.ini:2:"},
        // A setting given twice: a change would go to one entry and be read from the other.
        {"[identity]\nos = XP\ndomain = A\n[network]\n[identity]\nDOMAIN = B\n",
         "machine.ini:6: [identity] DOMAIN is already set on line 3"},
    };
    for (const auto& c : cases) {
        std::filesystem::create_directories(net.Root() / "BAD");
        std::ofstream(net.Root() / "BAD" / "machine.ini") << c.text;
        try {
            plat::Machine::Open(net.Root() / "BAD");
            // Reaching this line means Open accepted the bad text; the text itself is reported as
            // the failure.
            ADD_FAILURE() << c.text;
        } catch (const plat::LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

TEST(Machine, FaultsInTheirOwnFormsAndAnEmptySectionNameLoadAfterARewrite) {
    ScratchNetwork net;
    auto m = net.AddMachine("PC");
    // The faults are written in several forms: a capitalised word, an empty value, a hex code,
    // "after 2" and "yes". There is also a section header holding only a blank.
    net.WriteFile(m, "machine.ini",
                  "[identity]\nos = XP\n[ ]\n[registry.deny]\nHKLM\\A = "
                  "Write\nHKLM\\B =\n[wmi.fail]\nWin32_Processor = after 2\nWin32_Fan =\n"
                  "Kalvorn_HWCheck.KVOSupport = 0x80041013\nKalvorn_HWCheck.MemoryChange = yes\n");
    auto again = plat::Machine::Open(m->Folder());
    // SetSetting rewrites the file; the next Open must still accept it and keep "after 2" exactly
    // as it was first written.
    again->SetSetting("identity", "domain", "LAB");
    EXPECT_NO_THROW(plat::Machine::Open(m->Folder()));
    EXPECT_EQ(plat::Machine::Open(m->Folder())->Setting("wmi.fail", "Win32_Processor"), "after 2");
}

// Sections that are lists keep their repeated keys; a change goes to the entry that is read.
TEST(Machine, ListSectionsRepeatTheirKeys) {
    ScratchNetwork net;
    auto m = net.AddMachine("PC");
    net.WriteFile(m, "machine.ini",
                  "[identity]\nos = XP\n[windows]\nminimized = A\nminimized = B\n"
                  "[display]\nadapter = attached | X | Y | Z\nmonitor = active | M | N | O\n"
                  "monitor = active | P | Q | R\n");
    auto again = plat::Machine::Open(m->Folder());
    // Three entries: the adapter line and both monitor lines, none merged.
    EXPECT_EQ(again->Section("display").size(), 3u);
    // With two "minimized" entries, the change lands on the second (B becomes C), the one Setting
    // reads, and A stays in place.
    again->SetSetting("windows", "minimized", "C");
    EXPECT_EQ(again->Setting("windows", "minimized"), "C");
    EXPECT_EQ(again->Section("windows"), (std::vector<std::pair<std::string, std::string>>{
                                             {"minimized", "A"}, {"minimized", "C"}}));
}

// What SetSetting writes reads back byte for byte; what the file cannot hold is refused and the
// file left as it was.
TEST(Machine, SettingsReadBackAsWrittenOrAreRefused) {
    ScratchNetwork net;
    auto m = net.AddMachine("PC");
    struct Case {
        const char *section, *key, *value;
        bool held;
    } cases[] = {
        {"environment", "Apps", "D:\\Apps;2", true},
        {"environment", "Apps", "\"D:\\My Apps\" ;x", false},  // a comment after a blank
        {"environment", "Apps", "D:\\Apps #2", false},
        {"environment", "Apps", " D:\\Apps", false},
        {"environment", "Apps", "D:\\Apps\t", false},
        {"environment", "Apps", "x\nos = 95", false},
        {"environment", "Apps", ";x", true},
        {"environment", "Apps", "", true},
        {"environment", "A = B", "x", false},
        {"environment", " Apps", "x", false},
        {"environment", ";Apps", "x", false},
        {"", "Apps", "x", false},
        {"environment ", "Apps", "x", false},
        {"a]b", "c", "d", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "|" + c.key + "|" + c.value);
        // Resetting to "before" first gives a refused case a known value to compare against after
        // the throw.
        m->SetSetting("environment", "Apps", "before");
        if (c.held) {
            m->SetSetting(c.section, c.key, c.value);
            // Reading through a fresh Open compares what is on disk, not what the object holds in
            // memory.
            EXPECT_EQ(plat::Machine::Open(m->Folder())->Setting(c.section, c.key), c.value);
        } else {
            // Refused here are values with leading or trailing blanks, a line break, or a ";" or
            // "#" after a blank. Also refused are keys holding "=" or starting with a blank or
            // ";", and an empty section name or one with a trailing blank. A value starting with
            // ";" and a section holding "]" are accepted.
            EXPECT_THROW(m->SetSetting(c.section, c.key, c.value), std::invalid_argument);
            EXPECT_EQ(plat::Machine::Open(m->Folder())->Setting("environment", "Apps"), "before");
        }
    }
}

TEST(Machine, AMachineIniSpoiltLaterIsReportedOnceAndTheLastSettingsStay) {
    ScratchNetwork net;
    auto m = net.AddMachine("PC", "2000");
    m->SetSetting("identity", "domain", "SALES");
    // The file is spoilt behind the machine's back, after SALES was written through SetSetting.
    net.WriteFile(m, "machine.ini", "[identity]\nos = 2000\ndomain = LAB\n[broken\n");
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        // Reads keep the last good settings, SALES and Win2000, instead of the spoilt file's LAB.
        EXPECT_EQ(m->Domain(), "SALES");
        EXPECT_EQ(m->Os(), win::OsKind::Win2000);
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    // The first and last positions being equal means the message appears at most once over the
    // three rounds. The next check is needed because two npos results would also be equal.
    EXPECT_EQ(err.find("machine.ini:4: malformed section header"), err.rfind("machine.ini:4"))
        << err;
    EXPECT_NE(err.find("machine.ini:4: malformed section header"), std::string::npos) << err;
}

// A program that runs on sees at its next request what another program wrote, even a file of
// the same size whose time stamp did not move: a file put in place by rename is a file of its own.
TEST(Machine, ARequestSeesMachineIniReplacedFromOutsideWithinOneTimeTick) {
    ScratchNetwork net;
    auto m = net.AddMachine("PC", "2000");
    m->SetSetting("identity", "domain", "LAB1");
    const auto file = m->Folder() / "machine.ini";
    const auto tick = std::filesystem::last_write_time(file);
    ASSERT_TRUE(plat::testing::InAnotherProcess([&] {
        // LAB2 is the same length as LAB1, and the time stamp is set back to the old tick. Only
        // the file's identity after the rename tells the two files apart.
        std::ofstream(m->Folder() / "machine.new") << "[identity]\nos = 2000\ndomain = LAB2\n";
        std::filesystem::last_write_time(m->Folder() / "machine.new", tick);
        std::filesystem::rename(m->Folder() / "machine.new", file);
    }));
    // This confirms that size alone could not have revealed the change.
    ASSERT_EQ(std::filesystem::file_size(file),
              std::string("[identity]\nos = 2000\ndomain = LAB1\n").size());
    // LookAgain is called before reading, so Domain is expected to reflect the replaced file.
    m->LookAgain();
    EXPECT_EQ(m->Domain(), "LAB2");
}

TEST(Machine, NetworkNamesAreCaseInsensitiveAndStayInsideTheNetwork) {
    ScratchNetwork net;
    net.AddMachine("Admin");
    auto nb = net.AddMachine("NB-01");
    net.UseMachine("Admin");
    struct Case {
        const char* name;
        const char* found;  // folder name, or null
    } cases[] = {{"nb-01", "NB-01"}, {"\\\\NB-01", "NB-01"}, {".", "Admin"},
                 {"", "Admin"},      {"localhost", "Admin"}, {"nobody", nullptr},
                 {"..", nullptr},    {"../NB-01", nullptr}};
    for (const auto& c : cases) {
        auto m = plat::FindMachine(c.name);
        if (c.found) {
            ASSERT_TRUE(m) << c.name;
            EXPECT_EQ(m->Name(), c.found);
        } else {
            EXPECT_FALSE(m) << c.name;
        }
    }
    // The lookups, even the failed ones, must add no machine to the network.
    EXPECT_EQ(plat::NetworkMachines().size(), 2u);
}

TEST(Machine, TheCurrentMachineIsPerThread) {
    ScratchNetwork net;
    auto a = net.AddMachine("A");
    auto b = net.AddMachine("B");
    net.UseMachine("A");
    std::string seenByOther;
    {
        // MachineScope changes the current machine only for this thread and this block.
        plat::MachineScope scope(b);
        EXPECT_EQ(plat::ThisMachine()->Name(), "B");
        // A thread started inside the scope still sees A, the machine chosen with UseMachine, not
        // the scoped B.
        std::thread([&] { seenByOther = plat::ThisMachine()->Name(); }).join();
    }
    EXPECT_EQ(seenByOther, "A");
    EXPECT_EQ(plat::ThisMachine()->Name(), "A");
}

TEST(Machine, WindowsPathsMapOntoTheDrivesWithoutRegardToCase) {
    ScratchNetwork net;
    auto m = net.AddMachine("PC");
    std::filesystem::create_directories(m->Folder() / "drive_c" / "Program Files" / "Kalvorn");
    std::ofstream(m->Folder() / "drive_c" / "Program Files" / "Kalvorn" / "KALDump.exe") << "x";
    struct Case {
        const char* path;
        const char* cwd;
        std::string expected;  // relative to the machine folder; "" for no mapping
    } cases[] = {
        {"C:\\PROGRAM FILES\\kalvorn\\kaldump.EXE", "C:\\",
         "drive_c/Program Files/Kalvorn/KALDump.exe"},
        {"\\KALDump.Log", "C:\\Program Files", "drive_c/KALDump.Log"},
        {"kalvorn\\New.txt", "C:\\Program Files", "drive_c/Program Files/Kalvorn/New.txt"},
        {"C:\\..\\..\\etc\\passwd", "C:\\", ""},
        {"\\\\server\\share\\x", "C:\\", ""},
        {"D:\\data", "C:\\", "drive_d/data"},
    };
    for (const auto& c : cases) {
        auto host = m->HostPath(c.path, c.cwd);
        if (c.expected.empty()) {
            EXPECT_FALSE(host) << c.path;
        } else {
            ASSERT_TRUE(host) << c.path;
            EXPECT_EQ(*host, m->Folder() / c.expected) << c.path;
        }
    }
    // Z: is expected to map onto the host's own root.
    EXPECT_EQ(*m->HostPath("Z:\\tmp\\out.txt"), std::filesystem::path("/tmp/out.txt"));

    // A path found is looked up once a process: a change from outside shows once the platform
    // has forgotten what it found (it does when it changes a drive itself).
    const auto files = m->Folder() / "drive_c" / "Program Files";
    // The old folder is renamed and a lower-case one created. The earlier lookup of this path is
    // still remembered, so the next call returns the old spelling.
    std::filesystem::rename(files / "Kalvorn", files / "Old");
    std::filesystem::create_directories(files / "kalvorn");
    std::ofstream(files / "kalvorn" / "kaldump.exe") << "y";
    const char* path = "C:\\PROGRAM FILES\\kalvorn\\kaldump.EXE";
    EXPECT_EQ(*m->HostPath(path), files / "Kalvorn" / "KALDump.exe");
    // After ForgetHostPaths, the same path is looked up again and finds the new folders.
    plat::ForgetHostPaths();
    EXPECT_EQ(*m->HostPath(path), files / "kalvorn" / "kaldump.exe");
}

TEST(Machine, JournalKeepsEventsWhole) {
    ScratchNetwork net;
    auto m = net.AddMachine("PC");
    // Quotes, blanks, line breaks and tabs must survive inside one event. Journal returns a kind's
    // events in the order they were recorded.
    m->Record("process", "\"C:\\A B\\x.exe\" arg");
    m->Record("msgbox", "line one\nline\ttwo");
    m->Record("process", "second");
    EXPECT_EQ(m->Journal("process"),
              (std::vector<std::string>{"\"C:\\A B\\x.exe\" arg", "second"}));
    EXPECT_EQ(m->Journal("msgbox"), (std::vector<std::string>{"line one\nline\ttwo"}));
}

TEST(Base, AnsiCodePageAndGuids) {
    // Characters the ANSI code page cannot hold become "?", as do malformed UTF-8 bytes.
    EXPECT_EQ(win::Utf8ToAnsi("Caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD"), "Caf\xE9 \x80 ?");
    EXPECT_EQ(win::AnsiToUtf8("\xE9\x80"), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(win::AnsiToUtf8("\x81"), "\xC2\x81");  // undefined in 1252: its C1 point
    EXPECT_EQ(win::Utf8ToAnsi("a\xFF\xC3"), "a??");  // malformed bytes
    EXPECT_EQ(win::AnsiUpper("\xE9t\xE9"), "\xC9T\xC9");
    // Lower-case input is accepted; GuidText writes upper case inside braces.
    auto g = win::ParseGuid("{7ad0d89c-2c9d-4cfc-bd1a-6ea097c8ddc6}");
    ASSERT_TRUE(g);
    EXPECT_EQ(win::GuidText(*g), "{7AD0D89C-2C9D-4CFC-BD1A-6EA097C8DDC6}");
    // Refused are a GUID without braces, one with a non-hex digit, and one with a misplaced
    // hyphen.
    for (const char* bad :
         {"7AD0D89C-2C9D-4CFC-BD1A-6EA097C8DDC6", "{7AD0D89C-2C9D-4CFC-BD1A-6EA097C8DDCG}",
          "{7AD0D89C2C9D-4CFC-BD1A-6EA097C8DDC6-}"})
        EXPECT_FALSE(win::ParseGuid(bad)) << bad;
}

// A machine's code page follows its user's language, also for a thread working for another
// machine; the Japanese code page keeps double-byte characters whole.
TEST(Base, CodePageFollowsTheMachinesLanguage) {
    ScratchNetwork net;
    auto us = net.AddMachine("US");
    auto jp = net.AddMachine("JP");
    // Only JP's machine.ini sets a language; US keeps the default, and the two code pages are
    // expected to be 1252 and 932.
    net.WriteFile(jp, "machine.ini", "[identity]\nos = XP\nlanguage = 1041\n");
    const std::string japanese = "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";  // katakana "tesuto"
    const std::string inCp932 = "\x83\x65\x83\x58\x83\x67";

    net.UseMachine("US");
    EXPECT_EQ(win::AnsiCodePage(), 1252u);
    EXPECT_EQ(win::Utf8ToAnsi(japanese), "???");
    {
        // The scope switches the code page for this thread, and leaving it switches it back.
        plat::MachineScope scope(jp);
        EXPECT_EQ(win::AnsiCodePage(), 932u);
        EXPECT_EQ(win::Utf8ToAnsi(japanese), inCp932);
    }
    EXPECT_EQ(win::AnsiCodePage(), 1252u);

    net.UseMachine("JP");
    // On the JP machine, a character outside its code page becomes "?" while the double-byte ones
    // convert whole.
    EXPECT_EQ(win::Utf8ToAnsi(japanese + "\xC3\xA9"), inCp932 + "?");
    EXPECT_EQ(win::AnsiToUtf8(inCp932 + "x"), japanese + "x");
    EXPECT_EQ(win::AnsiToUtf8("\x83"), "\xE3\x83\xBB");  // a lone lead byte
    // A trail byte that looks like a letter stays as it is.
    EXPECT_EQ(win::AnsiUpper(inCp932 + "ab"), inCp932 + "AB");
    EXPECT_EQ(win::AnsiLower("\x83\x41Z"), "\x83\x41z");
}

}  // namespace
