/*
 * Checks the control's late-bound members on the fixture's network. A table gives, for each keyed
 * member, its arguments and what it returns with its own key and with a wrong one. One test runs
 * the table with wrong, lowercased and shortened keys and proves neither registry changed; another
 * runs it in order with the right keys and checks the writes. Further tests probe each member
 * family at its edges: out-of-range indexes, missing or unreachable machines, overlong names and
 * values, the fixed value table, the exporter's command line, the control's surface and
 * registration, and the control host run as a child process.
 */
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/registry/registry.h"
#include "shell/far/tests/far_fixture.h"

namespace kal::far::testing {
namespace {

using namespace win;

// The console's version subkey on ADMIN, the one SetUp fills with ConnectionName, PathName, Pages
// and Empty.
constexpr const char* kVersionKey = "HKLM\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\3.10";

// What a member gave: "text" or the number, and the status it left (77 when untouched).
struct Outcome {
    std::string result;
    // Read from the by-reference argument after the call, so it stays 77 for members that take no
    // status or leave it alone.
    LONG status;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << '"' << o.result << "\" status " << o.status;
}

// One keyed member: its identifier and its arguments with the key in its place.
struct Member {
    DISPID id;
    // Puts key where the member expects it: last for every entry but member 20, where it comes
    // second. Members that report a status get st by reference.
    std::vector<Variant> (*args)(const std::string& key, Variant& status);
    Outcome done;      // with its own key, in this order on the fixture
    // A refused call gives "" or "0"; members 7, 10 and 15 also set their status to 0, while the
    // others leave it at 77.
    Outcome wrongKey;  // with another member's key
};

// Order matters for done: 3 sets ConnectionName to DT before 6 reads it, 4 writes NB's banner
// Managed before 11 reads it, and 8 creates Pages\Three, which 9 deletes, so 10 finds Two at index
// 1 of One, Two.
const Member kMembers[] = {
    {1,
     [](const std::string& k, Variant&) {
         return std::vector<Variant>{Variant(LONG{1}), Variant(k)};
     },
     {"ADMIN", 77},
     {"", 77}},
    {2,
     [](const std::string& k, Variant&) { return std::vector<Variant>{Variant(k)}; },
     {"3", 77},
     {"0", 77}},
    {3,
     [](const std::string& k, Variant&) {
         return std::vector<Variant>{Variant("DT"), Variant(k)};
     },
     {"1", 77},
     {"0", 77}},
    {4,
     [](const std::string& k, Variant&) {
         return std::vector<Variant>{Variant("NB"), Variant(""), Variant("BannerString"),
                                     Variant("Managed"), Variant(k)};
     },
     {"1", 77},
     {"0", 77}},
    {5,
     [](const std::string& k, Variant&) {
         return std::vector<Variant>{Variant("Pages"), Variant("A"), Variant(k)};
     },
     {"1", 77},
     {"0", 77}},
    {6,
     [](const std::string& k, Variant& st) {
         return std::vector<Variant>{Variant::Ref(st), Variant(k)};
     },
     {"DT", 1},
     {"", 77}},
    {7,
     [](const std::string& k, Variant& st) {
         return std::vector<Variant>{Variant(""), Variant("Pages"), Variant("B"), Variant::Ref(st),
                                     Variant(k)};
     },
     {"2", 1},
     {"", 0}},
    {8,
     [](const std::string& k, Variant&) {
         return std::vector<Variant>{Variant("Pages"), Variant("Three"), Variant(k)};
     },
     {"1", 77},
     {"0", 77}},
    {9,
     [](const std::string& k, Variant&) {
         return std::vector<Variant>{Variant("Pages"), Variant("Three"), Variant(k)};
     },
     {"1", 77},
     {"0", 77}},
    {10,
     [](const std::string& k, Variant& st) {
         return std::vector<Variant>{Variant("Pages"), Variant(SHORT{1}), Variant::Ref(st),
                                     Variant(k)};
     },
     {"Two", 1},
     {"", 0}},
    {11,
     [](const std::string& k, Variant&) {
         return std::vector<Variant>{Variant("NB"), Variant(k)};
     },
     {"Managed", 77},
     {"", 77}},
    {13,
     [](const std::string& k, Variant&) {
         return std::vector<Variant>{Variant("NB"), Variant(LONG{3}),
                                     Variant("Authorised use only"), Variant(k)};
     },
     {"1", 77},
     {"0", 77}},
    {15,
     [](const std::string& k, Variant& st) {
         return std::vector<Variant>{Variant("NB"), Variant::Ref(st), Variant(k)};
     },
     {"2.0", 1},
     {"", 0}},
    {16,
     [](const std::string& k, Variant&) { return std::vector<Variant>{Variant(k)}; },
     {"1", 77},
     {"0", 77}},
    {17,
     [](const std::string& k, Variant&) { return std::vector<Variant>{Variant(k)}; },
     {"C:\\Program Files\\Kalvorn\\Orvanel", 77},
     {"", 77}},
    {20,
     [](const std::string& k, Variant&) {
         return std::vector<Variant>{Variant("NB"), Variant(k), Variant(LONG{1})};
     },
     {"1", 77},
     {"0", 77}},
    {22,
     [](const std::string& k, Variant&) { return std::vector<Variant>{Variant(k)}; },
     {"C:\\Documents and Settings\\Administrator\\My Documents", 77},
     {"", 77}},
};

std::string Text(const Variant& v) {
    // Strings pass unchanged and everything else goes through AsI4, so numeric results compare as
    // decimal text such as "1" or "0".
    return v.Type() == VT_BSTR ? v.AsString() : std::to_string(v.AsI4());
}

std::string Registry(const plat::MachinePtr& m) {
    // The whole HKLM export of a machine, used as a snapshot to show that a run of calls changed
    // nothing.
    std::string text;
    plat::registry::ExportText(*m, "HKLM", text);
    return text;
}

TEST_F(FarTest, EveryKeyedMemberWithAnotherMembersKeyTouchesNothing) {
    const std::string admin = Registry(admin_), nb = Registry(nb_);
    for (std::size_t i = 0; i < std::size(kMembers); ++i) {
        const Member& m = kMembers[i];
        Variant status(LONG{77});
        // Member i gets the key of member i+1, and the modulo wraps the last entry, member 22,
        // round to the key of member 1.
        Outcome got{
            Text(Call(m.id, m.args(Key(kMembers[(i + 1) % std::size(kMembers)].id), status))),
            status.AsI4()};
        EXPECT_EQ(got, m.wrongKey) << m.id;
        // The key is compared with case, over 47 characters.
        std::string lower = Key(m.id);
        // Only the first character changes case, so the key keeps its full length.
        lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
        // Status is reset before each call, so a member that leaves it alone shows 77 again.
        status = Variant(LONG{77});
        EXPECT_EQ((Outcome{Text(Call(m.id, m.args(lower, status))), status.AsI4()}), m.wrongKey)
            << m.id;
        // A key one character short, the first 46 characters, must be refused too.
        status = Variant(LONG{77});
        EXPECT_EQ(
            (Outcome{Text(Call(m.id, m.args(Key(m.id).substr(0, 46), status))), status.AsI4()}),
            m.wrongKey)
            << m.id;
    }
    // Neither ADMIN nor NB changed, although each member was called three times.
    EXPECT_EQ(Registry(admin_), admin);
    EXPECT_EQ(Registry(nb_), nb);
    // No list was built: the first keyed call builds it from the network as it is now.
    AddMachine("LATE", "KALCORP");
    // ADMIN, GONE and NB plus LATE give 4, whereas a list built during the refused calls would
    // still hold 3.
    EXPECT_EQ(Call(2, {Variant(Key(2))}).AsI4(), 4);
}

// Runs the table in its own order, since later entries read what earlier ones wrote, then checks
// three of the writes in the registry.
TEST_F(FarTest, EveryKeyedMemberWithItsOwnKey) {
    for (const Member& m : kMembers) {
        Variant status(LONG{77});
        Outcome got{Text(Call(m.id, m.args(Key(m.id), status))), status.AsI4()};
        EXPECT_EQ(got, m.done) << m.id;
    }
    std::string text;
    plat::registry::ExportText(
        *nb_, "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", text);
    // Member 13 with index 3 wrote LegalNoticeText on NB.
    EXPECT_NE(text.find("\"LegalNoticeText\"=\"Authorised use only\""), std::string::npos) << text;
    plat::registry::ExportText(*nb_, "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                               text);
    // Member 20 with index 1 removed the RunOnce value from NB.
    EXPECT_EQ(text.find("NCHGBIOSFORKALVORN"), std::string::npos) << text;
    plat::registry::ExportText(*admin_, kVersionKey, text);
    // Member 3 stored DT under the value name ConnectionName on the console.
    EXPECT_NE(text.find("\"ConnectionName\"=\"DT\""), std::string::npos)
        << "connectionName is ConnectionName";
}

TEST_F(FarTest, MembersWithoutAKeyAnswerAsTheyDo) {
    Variant status(LONG{77});
    // Given other members' keys, members 12, 14 and 18 answer 0, "" with status 0, and 0.
    EXPECT_EQ(Call(12, {Variant(LONG{1}), Variant(Key(1))}).AsI4(), 0);
    EXPECT_EQ(Call(14, {Variant("NB"), Variant(LONG{1}), Variant::Ref(status), Variant(Key(1))})
                  .AsString(),
              "");
    EXPECT_EQ(status.AsI4(), 0);
    EXPECT_EQ(Call(18, {Variant("D:\\"), Variant(Key(17))}).AsI4(), 0);
    // IsBannerString reads the banner of the machine ConnectionName names; "." is this one.
    EXPECT_EQ(Call(19).AsI4(), 1);
    plat::registry::SetString(*nb_, "HKLM\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\2.0", "BannerString",
                              "");
    // With NB's banner emptied, the check answers 0.
    EXPECT_EQ(Call(19).AsI4(), 0);
    plat::registry::SetString(*admin_, kVersionKey, "ConnectionName", ".");
    // With ".", it reads ADMIN's own banner, Console, so it answers 1 again.
    EXPECT_EQ(Call(19).AsI4(), 1);
    plat::registry::SetString(*admin_, kVersionKey, "ConnectionName", "GONE");
    // An unreachable machine answers 0, like an empty banner.
    EXPECT_EQ(Call(19).AsI4(), 0);
}

TEST_F(FarTest, TheKeysAreSettingsOfThisMachine) {
    // The assertion guards the literal's length, since only a 47-character setting is taken as a
    // key.
    const std::string mine = "Kv7#rQ2m-Far-Changed-00000000000000000000000000";
    ASSERT_EQ(mine.size(), 47u);
    // A value named after the member under AccessKeys on this machine replaces the key that member
    // accepts, and Key reads the same setting.
    plat::registry::SetString(*admin_, "HKLM\\SOFTWARE\\Kalvorn\\AccessKeys",
                              "KALFar.GetInstallPath", mine);
    EXPECT_EQ(Call(17, {Variant(Key(17))}).AsString(), "C:\\Program Files\\Kalvorn\\Orvanel");
    EXPECT_EQ(Key(17), mine);
    plat::registry::SetString(*admin_, "HKLM\\SOFTWARE\\Kalvorn\\AccessKeys",
                              "KALFar.GetInstallPath", "short");
    EXPECT_NE(Key(17), "short") << "a setting that is no key leaves the default";
    // The default key is 47 characters long as well.
    EXPECT_EQ(Key(17).size(), 47u);
}

TEST_F(FarTest, DeleteAllRefusesTheVersionSubkeyItself) {
    // Exports the version subkey or one of its subkeys, so a find on the text shows which values
    // and subkeys remain.
    auto values = [&](const std::string& sub) {
        std::string text;
        plat::registry::ExportText(*admin_, std::string(kVersionKey) + sub, text);
        return text;
    };
    auto deleteValues = [&](const char* sub) {
        // Member 5 with an empty second argument clears every value of the named subkey below the
        // version subkey.
        return Call(5, {Variant(sub), Variant(""), Variant(Key(5))}).AsI4();
    };
    auto deleteKeys = [&](const char* root, const char* sub) {
        return Call(9, {Variant(root), Variant(sub), Variant(Key(9))}).AsI4();
    };
    EXPECT_EQ(deleteValues("Pages"), 1) << "three values";
    EXPECT_EQ(values("\\Pages").find("\"A\""), std::string::npos);
    EXPECT_EQ(values("\\Pages").find("\"C\""), std::string::npos);
    // Clearing an already empty Pages still returns 1, unlike a missing subkey, which gives 0.
    EXPECT_EQ(deleteValues("Pages"), 1) << "none left";
    EXPECT_EQ(deleteValues("Missing"), 0);
    // An empty or lone-backslash subkey would name the version subkey itself, and is refused.
    EXPECT_EQ(deleteValues(""), 0);
    EXPECT_EQ(deleteValues("\\"), 0);
    EXPECT_EQ(deleteKeys("", ""), 0);
    // The literal holds two backslashes, a path that still resolves to Pages itself, so it is
    // refused.
    EXPECT_EQ(deleteKeys("Pages", "\\\\"), 0) << "names Pages itself";
    // ConnectionName, PathName and Pages\One all survive the refused calls.
    EXPECT_NE(values("").find("\"ConnectionName\"=\"NB\""), std::string::npos);
    EXPECT_NE(values("").find("\"PathName\""), std::string::npos);
    EXPECT_NE(values("").find("Pages\\One]"), std::string::npos);
    // Removes One and Two but keeps Pages.
    EXPECT_EQ(deleteKeys("Pages", ""), 1) << "every subkey of Pages";
    EXPECT_EQ(values("").find("Pages\\One]"), std::string::npos);
    EXPECT_NE(values("").find("Pages]"), std::string::npos);
    // An empty root deletes a subkey lying directly under the version subkey; a second delete
    // finds nothing and returns 0.
    EXPECT_EQ(deleteKeys("", "Empty"), 1);
    EXPECT_EQ(deleteKeys("", "Empty"), 0) << "gone";
}

TEST_F(FarTest, SubkeysBelowTheVersionSubkey) {
    // Member 10 gives the name at a zero-based index. Its status is 1 when found, -1 at or past
    // the end or below zero, and 0 when the root is missing.
    auto enumerate = [&](const char* root, SHORT index) {
        Variant status(LONG{77});
        std::string name =
            Call(10, {Variant(root), Variant(index), Variant::Ref(status), Variant(Key(10))})
                .AsString();
        return Outcome{name, status.AsI4()};
    };
    // Pages holds One and Two, so index 2 equals the count; the version subkey itself holds Empty
    // and Pages, with Empty first.
    EXPECT_EQ(enumerate("Pages", 0), (Outcome{"One", 1}));
    EXPECT_EQ(enumerate("Pages", 2), (Outcome{"", -1})) << "index = count";
    EXPECT_EQ(enumerate("Pages", -1), (Outcome{"", -1}));
    EXPECT_EQ(enumerate("Missing", 0), (Outcome{"", 0}));
    EXPECT_EQ(enumerate("", 0), (Outcome{"Empty", 1}));
    auto setKey = [&](const char* root, const char* sub) {
        return Call(8, {Variant(root), Variant(sub), Variant(Key(8))}).AsI4();
    };
    // Member 8 returns 1 for a subkey that already exists, and 0 when the root does not.
    EXPECT_EQ(setKey("Pages", "One"), 1) << "exists already";
    EXPECT_EQ(setKey("Missing", "One"), 0) << "the root must exist";
    EXPECT_EQ(setKey("Pages", "Three"), 1);
    // Once Three is added, the names sort One, Three, Two, so index 1 is Three.
    EXPECT_EQ(enumerate("Pages", 1), (Outcome{"Three", 1})) << "in the order of the names";
}

TEST_F(FarTest, RemoteMachinesAndUnreachableOnes) {
    // Member 7 reads a text value from a subkey of the version subkey on the named machine.
    auto read = [&](const char* machine, const std::string& sub, const char* value) {
        Variant status(LONG{77});
        std::string text = Call(7, {Variant(machine), Variant(sub), Variant(value),
                                    Variant::Ref(status), Variant(Key(7))})
                               .AsString();
        return Outcome{text, status.AsI4()};
    };
    auto version = [&](const char* machine) {
        Variant status(LONG{77});
        std::string text =
            Call(15, {Variant(machine), Variant::Ref(status), Variant(Key(15))}).AsString();
        return Outcome{text, status.AsI4()};
    };
    EXPECT_EQ(read("NB", "", "BannerString"), (Outcome{"Property of Kalvorn", 1}));
    // Machine names match without regard to case.
    EXPECT_EQ(read("nb", "", "Missing"), (Outcome{"", 0}));
    // Unreachable and unknown machines give "" with status 0.
    EXPECT_EQ(read("GONE", "", "BannerString"), (Outcome{"", 0}));
    EXPECT_EQ(read("NOSUCH", "", "BannerString"), (Outcome{"", 0}));
    // A 300-character subkey path is refused rather than cut.
    EXPECT_EQ(read("", std::string(300, 'p'), "A"), (Outcome{"", 0})) << "a path that does not fit";
    // An empty machine name reads ADMIN's own version, 3.10.
    EXPECT_EQ(version(""), (Outcome{"3.10", 1}));
    // Here the status stays 77, unlike the refused version name below, which sets it to 0.
    EXPECT_EQ(version("GONE"), (Outcome{"", 77}));
    EXPECT_EQ(version("PARTNER"), (Outcome{"", 77})) << "no product key";
    EXPECT_EQ(Call(11, {Variant("GONE"), Variant(Key(11))}).AsString(), "");
    // Member 4 writes a value on a remote version subkey. It returns 0 for an unreachable machine,
    // a 600-character subkey, a missing subkey or 256 characters of data.
    EXPECT_EQ(Call(4, {Variant("GONE"), Variant(""), Variant("BannerString"), Variant("x"),
                       Variant(Key(4))})
                  .AsI4(),
              0);
    EXPECT_EQ(Call(4, {Variant("NB"), Variant(std::string(600, 's')), Variant("V"), Variant("x"),
                       Variant(Key(4))})
                  .AsI4(),
              0);
    EXPECT_EQ(
        Call(4, {Variant("NB"), Variant("Missing"), Variant("V"), Variant("x"), Variant(Key(4))})
            .AsI4(),
        0)
        << "the key must exist";
    EXPECT_EQ(Call(4, {Variant("NB"), Variant(""), Variant("V"), Variant(std::string(256, 'x')),
                       Variant(Key(4))})
                  .AsI4(),
              0);
    // A version name longer than 15 characters is refused, never written past its buffer.
    net_.ImportRegistry(
        nb_, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\KALVORN Orvanel\\9.99.9999.999999]\n");
    EXPECT_EQ(version("NB"), (Outcome{"", 0}));
}

// Member 3 accepts a name of at most 255 characters; a 256-character name is refused and the
// stored name is kept.
TEST_F(FarTest, ConnectionNameKeepsTheLengthKALHelmWrites) {
    auto set = [&](const std::string& name) {
        return Call(3, {Variant(name), Variant(Key(3))}).AsI4();
    };
    auto get = [&] {
        Variant status(LONG{77});
        std::string text = Call(6, {Variant::Ref(status), Variant(Key(6))}).AsString();
        return Outcome{text, status.AsI4()};
    };
    const std::string longest(255, 'M');
    EXPECT_EQ(set(longest), 1);
    EXPECT_EQ(get(), (Outcome{longest, 1}));
    EXPECT_EQ(set(longest + "M"), 0);
    EXPECT_EQ(get(), (Outcome{longest, 1}));
    plat::registry::SetString(*admin_, kVersionKey, "ConnectionName", longest + "M");
    EXPECT_EQ(get(), (Outcome{"", 0})) << "written by another program: refused, not cut";
}

TEST_F(FarTest, FixedValuesOnAManagedMachine) {
    auto set = [&](const char* machine, LONG idx, const std::string& data) {
        return Call(13, {Variant(machine), Variant(idx), Variant(data), Variant(Key(13))}).AsI4();
    };
    const std::string before = Registry(nb_);
    // Only the indexes in the table below name values; these others return 0 and leave NB's
    // registry as it was.
    for (LONG idx : {0, 5, 6, 7, 8, 9, 11, -1}) EXPECT_EQ(set("NB", idx, "x"), 0) << idx;
    EXPECT_EQ(Registry(nb_), before);
    // Each index mapped to the key under HKLM and the value name that member 13 writes.
    struct Case {
        LONG idx;
        const char* key;
        const char* value;
    } cases[] = {
        {1, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "NCHGBIOSFORKALVORN"},
        {2, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "LegalNoticeCaption"},
        {3, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "LegalNoticeText"},
        {4, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", "LogonPrompt"},
        {10, "SOFTWARE\\Kalvorn\\KALVORN Orvanel", "ManagementMachineName"},
    };
    for (const auto& c : cases) {
        const std::string data = "value " + std::to_string(c.idx);
        EXPECT_EQ(set("NB", c.idx, data), 1) << c.idx;
        std::string text;
        plat::registry::ExportText(*nb_, std::string("HKLM\\") + c.key, text);
        EXPECT_NE(text.find("\"" + std::string(c.value) + "\"=\"" + data + "\""), std::string::npos)
            << text;
    }
    // Data of 256 characters is refused.
    EXPECT_EQ(set("NB", 2, std::string(256, 'x')), 0);
    EXPECT_EQ(set("GONE", 2, "x"), 0);
    EXPECT_EQ(set("PARTNER", 2, "x"), 0) << "a missing key is not created";
    std::string text;
    // PARTNER's registry is read by making it the current machine; nothing was created under
    // SOFTWARE\Microsoft there.
    EXPECT_FALSE(
        plat::registry::ExportText(*net_.UseMachine("PARTNER"), "HKLM\\SOFTWARE\\Microsoft", text));
    // Back to ADMIN, since the control acts from the current machine.
    net_.UseMachine("ADMIN");
    auto remove = [&](LONG idx) {
        return Call(20, {Variant("NB"), Variant(Key(20)), Variant(idx)}).AsI4();
    };
    // Index 2 is not removed, and LegalNoticeCaption stays on NB.
    EXPECT_EQ(remove(2), 0);
    EXPECT_NE(Registry(nb_).find("LegalNoticeCaption"), std::string::npos);
    // Index 1, written by the loop above, can be removed only once.
    EXPECT_EQ(remove(1), 1);
    EXPECT_EQ(remove(1), 0) << "gone already";
}

TEST_F(FarTest, ExportLogStartsTheRemoteExporterQuoted) {
    // Member 21 starts the exporter from the PathName folder; without the file, it returns 0.
    EXPECT_EQ(Call(21).AsI4(), 0) << "no KALFarDump.exe";
    auto file = *admin_->HostPath("C:\\Program Files\\Kalvorn\\Orvanel\\KALFarDump.exe");
    // Any file at that path is enough for the call to start it.
    std::ofstream(file) << "placeholder";
    EXPECT_EQ(Call(21).AsI4(), 1);
    // The process journal shows one start, with the program path quoted whole.
    EXPECT_EQ(admin_->Journal("process"),
              std::vector<std::string>{"\"C:\\Program Files\\Kalvorn\\Orvanel\\KALFarDump.exe\""});
    plat::registry::SetString(*admin_, kVersionKey, "PathName",
                              "C:\\Program Files\\Kalvorn\\Orvanel\" /x \"C:");
    // A PathName containing a quote is refused before any start, so the journal still holds one
    // entry.
    EXPECT_EQ(Call(21).AsI4(), 0) << "a quote in PathName";
    EXPECT_EQ(admin_->Journal("process").size(), 1u);
    // The name ExportLog maps to 21, the identifier the calls above use.
    EXPECT_EQ(vb::DispIdOf(far_.Get(), "ExportLog"), 21);
}

TEST_F(FarTest, TheControlShowsAWhiteSurface) {
    ComPtr<plat::ui::IControl> control;
    // The control must answer the UI interface, be visible at run time and show a white background
    // once started.
    ASSERT_EQ(far_->QueryInterface(plat::ui::IControl::kIid, control.VoidAddress()), S_OK);
    EXPECT_FALSE(control->InvisibleAtRunTime());
    ASSERT_EQ(control->Start(), S_OK);
    EXPECT_EQ(control->ControlSurface().BackColor(), plat::ui::Rgb(255, 255, 255));
    control->Stop();
}

}  // namespace
}  // namespace kal::far::testing

namespace kal::far::testing {
namespace {

// The registry's default text of a key of this machine: "" when it has none, "<none>" when the
// key is missing.
std::string DefaultText(const std::string& keyPath) {
    HKEY key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "<none>";
    char text[512] = {};
    // One byte less than the buffer, so the zeroed last byte ends the text even when the stored
    // value has no terminator.
    DWORD size = sizeof text - 1;
    LONG rc = RegQueryValueEx(key, "", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    // A key without a default value gives "".
    return rc == ERROR_SUCCESS ? text : "";
}

TEST_F(FarTest, RegisteredAsAVisibleControlSafeForScripting) {
    // Checks the class's name, MiscStatus, ProgID and type library, the property-page class, and
    // that one implemented-category key exists.
    const std::string clsid = "Software\\Classes\\CLSID\\{69E850A9-2335-4780-B263-FC61526F6DD7}";
    EXPECT_EQ(DefaultText(clsid), "KALFar Control");
    EXPECT_EQ(DefaultText(clsid + "\\MiscStatus\\1"), std::to_string(0x20191));
    EXPECT_EQ(DefaultText(clsid + "\\ProgID"), "KALFAR.KALFarCtrl.1");
    EXPECT_EQ(DefaultText(clsid + "\\TypeLib"), "{019933A6-8CAB-4CF4-8385-C9AA62EF47BC}");
    EXPECT_EQ(DefaultText("Software\\Classes\\CLSID\\{54C5C929-DF86-4256-8391-84B8A1073008}"),
              "KALFar Property Page");
    EXPECT_NE(
        DefaultText(clsid + "\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}"),
        "<none>");
}

// The control host program, as a person runs it on the console.
TEST_F(FarTest, ControlHostShowsTheControlAndCallsItsMembers) {
    // KAL_MACHINE points the host at ADMIN's folder. The program, the ProgID and each call
    // argument are single-quoted for the shell, and 2>&1 gathers error text into the output
    // checked below.
    std::string command = "KAL_MACHINE='" + admin_->Folder().string() + "' '" +
                          plat::testing::BinPath("controlhost").string() +
                          "' KALFAR.KALFarCtrl.1 'call GetMachineCnt " + Key(2) +
                          "' 'call GetMachineName 3 " + Key(1) + "' 'call GetInstallPath " +
                          Key(1) + "' 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    // Reads in 4096-byte pieces until fread returns 0 at the end of the output.
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // The host must exit with status 0; the output is printed on failure.
    EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0) << out;
    EXPECT_NE(out.find("  Control KALFarCtrl1 0,0 1200x1200: KALFAR.KALFarCtrl.1\n"),
              std::string::npos)
        << out;
    // Count 3, and name 3 of ADMIN, GONE, NB is NB.
    EXPECT_NE(out.find("\n= 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n= NB\n"), std::string::npos) << out;
    // GetInstallPath given member 1's key answers empty.
    EXPECT_NE(out.find("GetInstallPath " + Key(1) + "\n= \n"), std::string::npos)
        << "another member's key: " << out;
}

}  // namespace
}  // namespace kal::far::testing
