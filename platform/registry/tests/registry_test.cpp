/*
 * Tests the emulated Windows registry calls against the hive files of simulated machines. The
 * fixture imports keys into machine PC1 and makes it the thread's current machine, so the
 * predefined roots such as HKEY_LOCAL_MACHINE resolve to it. Tests then drive RegOpenKeyEx,
 * RegQueryValueEx, RegEnumKeyEx and the other calls, and check the results against exports or the
 * hive files on disk. The RegistryFile tests build their own networks. They feed malformed hive or
 * import text and check that nothing is written, and they compare the key-by-key hive reader with
 * a whole parse.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <thread>

#include "platform/registry/hive.h"
#include "platform/registry/registry.h"
#include "platform/testing/scratch.h"

namespace {

using namespace win;
using plat::testing::ScratchNetwork;

// Imports the subkeys as beta, Alpha and gamma, so only an ordering that ignores case gives Alpha,
// beta, gamma.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        machine_ = net_.AddMachine("PC1");
        net_.UseMachine("PC1");
        net_.ImportRegistry(machine_, R"([HKEY_LOCAL_MACHINE\SOFTWARE\Acme]
"Text"="hello"
"Num"=dword:0000002a

[HKEY_LOCAL_MACHINE\SOFTWARE\Acme\beta]

[HKEY_LOCAL_MACHINE\SOFTWARE\Acme\Alpha]

[HKEY_LOCAL_MACHINE\SOFTWARE\Acme\gamma]
)");
    }
    ScratchNetwork net_;
    plat::MachinePtr machine_;
};

TEST_F(RegistryTest, SubkeysEnumerateInCaseInsensitiveOrderAndValuesInCreationOrder) {
    HKEY key;
    // "software\\ACME" opens the imported SOFTWARE\Acme, so path lookup ignores case.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\ACME", 0, KEY_READ, &key), ERROR_SUCCESS);
    std::vector<std::string> names;
    char name[32];
    DWORD i = 0;
    // room is reset before each call because RegEnumKeyEx overwrites it with the length it wrote.
    // The loop stops at the first failure, which leaves i at 3, the number of subkeys.
    for (DWORD room = sizeof name; RegEnumKeyEx(key, i, name, &room, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         room = sizeof name, ++i)
        names.emplace_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    DWORD room = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(key, i, name, &room, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    // A name that does not fit with its terminator.
    room = 5;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &room, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    room = 6;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &room, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(room, 5u);

    // vroom is in and out like room and is reset after each call. The values come back as Text,
    // Num, the import order rather than sorted.
    std::vector<std::string> values;
    DWORD vroom = sizeof name;
    for (DWORD v = 0; RegEnumValue(key, v, name, &vroom, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++v, vroom = sizeof name)
        values.emplace_back(name);
    EXPECT_EQ(values, (std::vector<std::string>{"Text", "Num"}));
    RegCloseKey(key);
}

TEST_F(RegistryTest, QuerySizeProbeAndMoreData) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // A null data pointer only asks for the size: "hello" plus its terminator is 6 bytes. "TEXT"
    // finds Text because value names ignore case.
    EXPECT_EQ(RegQueryValueEx(key, "TEXT", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 6u);
    char buf[8];
    // The buffer is filled with 'x' so the too-small call can be shown to leave it untouched.
    std::memset(buf, 'x', sizeof buf);
    size = 5;
    EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(buf[0], 'x') << "a buffer too small is left as it was";
    size = 6;
    EXPECT_EQ(RegQueryValueEx(key, "Text", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "hello");
    // A value name that does not exist gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

// A handle opened with only KEY_QUERY_VALUE lacks KEY_SET_VALUE and KEY_ENUMERATE_SUB_KEYS.
// Setting a value and listing subkeys through it therefore both give access denied.
TEST_F(RegistryTest, RightsAreCheckedOnTheHandle) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    const BYTE one[] = {'1', 0};
    EXPECT_EQ(RegSetValueEx(key, "New", 0, REG_SZ, one, 2), ERROR_ACCESS_DENIED);
    char name[16];
    DWORD room = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(key, 0, name, &room, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeniedKeysFromMachineIni) {
    // Through registry.deny, "write" on beta still lets a KEY_READ open through but refuses a
    // KEY_SET_VALUE open and a create below beta. "all" on gamma refuses even a KEY_QUERY_VALUE
    // open.
    machine_->SetSetting("registry.deny", "HKLM\\SOFTWARE\\Acme\\beta", "write");
    machine_->SetSetting("registry.deny", "HKLM\\SOFTWARE\\Acme\\gamma", "all");
    HKEY key;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme\\beta", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme\\beta", 0, KEY_SET_VALUE, &key), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme\\beta\\sub", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme\\gamma", 0, KEY_QUERY_VALUE, &key), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, CreateMakesIntermediateKeysAndDeleteNeedsAnEmptyKey) {
    HKEY key;
    DWORD disposition = 0;
    // One call creates a, b and c and reports REG_CREATED_NEW_KEY.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme\\a\\b\\c", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                             &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    // a still has b below it, so deleting it is refused. The empty leaf c is deleted, and deleting
    // it a second time finds nothing.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme\\a"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme\\a\\b\\c"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme\\a\\b\\c"), ERROR_FILE_NOT_FOUND);
}

// The handle outlives its key. Once the key is deleted through another path, a query on the handle
// gives ERROR_KEY_DELETED.
TEST_F(RegistryTest, AnOpenKeyDeletedElsewhereAnswersKeyDeleted) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme\\beta", 0, KEY_READ, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme\\beta"), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    RegCloseKey(key);
}

// The API write is saved before SetString writes the same file, and the export must show both
// values. So SetString must start from the file as the first write saved it, and the export must
// read the file as SetString left it.
TEST_F(RegistryTest, WritesSurviveAReloadAndAnotherWritersChangesAreKept) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    const BYTE v[] = {'x', 0};
    ASSERT_EQ(RegSetValueEx(key, "Mine", 0, REG_SZ, v, 2), ERROR_SUCCESS);
    RegCloseKey(key);
    // Another process writes the file behind our back.
    plat::registry::SetString(*machine_, "HKLM\\SOFTWARE\\Acme", "Theirs", "y");
    std::string text;
    ASSERT_TRUE(plat::registry::ExportText(*machine_, "HKLM\\SOFTWARE\\Acme", text));
    EXPECT_NE(text.find("\"Mine\"=\"x\""), std::string::npos);
    EXPECT_NE(text.find("\"Theirs\"=\"y\""), std::string::npos);
}

// Four threads each write 20 distinct values, each thread under its own MachineScope so machine_
// is its current machine. None of the 80 writes may be lost: with Text and Num from SetUp, the key
// must end with 82 values.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            plat::MachineScope scope(machine_);
            for (int i = 0; i < 20; ++i) {
                std::string name = "v" + std::to_string(t) + "_" + std::to_string(i);
                HKEY key;
                // A failed open skips that value, and the final count would then show it as
                // missing.
                if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme", 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) continue;
                DWORD d = static_cast<DWORD>(i);
                RegSetValueEx(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d), 4);
                RegCloseKey(key);
            }
        });
    }
    for (auto& th : threads) th.join();
    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, 2u + 80u);
    RegCloseKey(key);
}

// Names match in any case, with or without the leading backslashes, and "" is this machine. A name
// of no machine, a machine whose remote registry is off, one marked unreachable, and ".." all give
// ERROR_BAD_NETPATH. remote_access deny gives ERROR_ACCESS_DENIED.
TEST_F(RegistryTest, RemoteRegistryByName) {
    auto other = net_.AddMachine("Other");
    plat::registry::SetString(*other, "HKLM\\SOFTWARE\\Acme", "Where", "other");
    auto off = net_.AddMachine("OFF");
    off->SetSetting("registry", "remote", "off");
    auto gone = net_.AddMachine("GONE");
    gone->SetSetting("network", "unreachable", "yes");
    auto locked = net_.AddMachine("LOCKED");
    locked->SetSetting("registry", "remote_access", "deny");

    struct Case {
        const char* name;
        LONG expected;
    } cases[] = {{"OTHER", ERROR_SUCCESS}, {"\\\\other", ERROR_SUCCESS}, {"", ERROR_SUCCESS},
                 {"NOSUCH", ERROR_BAD_NETPATH}, {"OFF", ERROR_BAD_NETPATH},
                 {"GONE", ERROR_BAD_NETPATH},  {"LOCKED", ERROR_ACCESS_DENIED},
                 {"..", ERROR_BAD_NETPATH}};
    for (const auto& c : cases) {
        // remote starts null, so only a handle the call filled in is closed.
        HKEY remote = nullptr;
        EXPECT_EQ(RegConnectRegistry(c.name, HKEY_LOCAL_MACHINE, &remote), c.expected) << c.name;
        if (remote) RegCloseKey(remote);
    }
    HKEY remote, key;
    // A subkey opened through the remote handle reads OTHER's hive, so Where holds "other" and not
    // data from PC1.
    ASSERT_EQ(RegConnectRegistry("other", HKEY_LOCAL_MACHINE, &remote), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(remote, "SOFTWARE\\Acme", 0, KEY_READ, &key), ERROR_SUCCESS);
    char buf[16];
    DWORD size = sizeof buf;
    ASSERT_EQ(RegQueryValueEx(key, "Where", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "other");
    RegCloseKey(key);
    RegCloseKey(remote);
}

// A hive file holding a malformed dword makes the create under its root give ERROR_BADDB. The file
// must still hold exactly what was written, with no save over it.
TEST(RegistryFile, AMalformedHiveRefusesTheRegistryAndIsNotOverwritten) {
    ScratchNetwork net;
    auto m = net.AddMachine("BAD");
    net.UseMachine("BAD");
    const std::string bad = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n\"v\"=dword:xyz\n";
    net.WriteFile(m, "registry/HKLM.reg", bad);
    HKEY key;
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "X", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_BADDB);
    std::ifstream in(m->DataPath("registry/HKLM.reg"));
    std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, bad);
}

// Each text must throw LoadError with "t.reg:" and the line at fault in its message, and HKLM\X
// must not exist afterwards. The cases are an unknown header, an unknown root, a bad hex byte
// after a good value, a value before any key line, an unclosed string, a dword of nine hex digits,
// and hex types too large for 32 bits or far larger.
TEST(RegistryFile, ImportRejectsBadInputNamingTheLineAndChangesNothing) {
    ScratchNetwork net;
    auto m = net.AddMachine("PC");
    struct Case {
        std::string text;
        const char* where;
    } cases[] = {
        {"REGEDIT5\n", "t.reg:1"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_NOWHERE\\X]\n", "t.reg:3"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=\"1\"\n\"b\"=hex:0g\n", "t.reg:5"},
        {"Windows Registry Editor Version 5.00\n\n\"a\"=\"1\"\n", "t.reg:3"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=\"open\n", "t.reg:4"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=dword:123456789\n", "t.reg:4"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=hex(123456789):00\n", "t.reg:4"},
        {"Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=hex(fffffffffffffffffffff):00\n",
         "t.reg:4"},
    };
    // Names Windows could not hold, each after a good block that must not be written either.
    const std::string good =
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=\"1\"\n\n";
    // Builds 513 levels of \k below the root; the limits test for creating keys accepts 512 levels
    // and refuses 513.
    std::string deep = "[HKEY_CURRENT_USER";
    for (int i = 0; i < 513; ++i) deep += "\\k";
    const std::pair<std::string, const char*> limits[] = {
        {good + "[HKEY_CURRENT_USER\\A" + std::string(1, '\0') + "B]\n", "t.reg:6"},
        {good + "[HKEY_CURRENT_USER\\" + std::string(256, 'k') + "]\n", "t.reg:6"},
        {good + deep + "]\n", "t.reg:6"},
        {good + "[HKEY_CURRENT_USER\\K]\n\"" + std::string(16384, 'v') + "\"=\"1\"\n", "t.reg:7"},
        {good + "[HKEY_CURRENT_USER\\K]\n\"A" + std::string(1, '\0') + "B\"=\"1\"\n", "t.reg:7"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Both tables run through the same loop and the same checks.
    for (const auto& [text, where] : limits) all.push_back({text, where});
    for (const auto& c : all) {
        try {
            plat::registry::ImportText(*m, c.text, "t.reg");
            // Reaching this line means the import accepted bad text.
            ADD_FAILURE() << c.text;
        } catch (const plat::LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
        }
        std::string out;
        EXPECT_FALSE(plat::registry::ExportText(*m, "HKLM\\X", out)) << c.text;
    }
}

// HKCU's hive file is malformed, so an import that touches both HKLM and HKCU throws. Its HKLM key
// X must not be saved either.
TEST(RegistryFile, AnImportWritesNothingWhenOneOfItsHivesIsRefused) {
    ScratchNetwork net;
    auto m = net.AddMachine("PC");
    net.WriteFile(
        m, "registry/HKCU.reg",
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\X]\n\"v\"=dword:xyz\n");
    EXPECT_THROW(plat::registry::ImportText(
                     *m,
                     "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n\n"
                     "[HKEY_CURRENT_USER\\Y]\n",
                     "t.reg"),
                 plat::LoadError);
    std::string out;
    EXPECT_FALSE(plat::registry::ExportText(*m, "HKLM\\X", out));
}

// A hive file is read key by key: what it holds must be what the whole parse of the file gives,
// its operations applied in order.
TEST(RegistryFile, AHiveReadKeyByKeyHoldsWhatTheWholeFileSays) {
    using namespace plat::registry;
    // wholeParse applies the operations of ParseRegText in file order to an empty Key. It creates
    // each path and sets each change that is not a removal, then writes the result out as HKLM
    // text.
    auto wholeParse = [](const std::string& text) {
        Key top;
        for (auto& op : ParseRegText(text, "t.reg")) {
            Key& k = top.Ensure(op.path);
            for (auto& c : op.changes)
                if (!c.remove) k.SetValue(std::move(c.value));
        }
        std::string out;
        WriteRootText(top, Root::LocalMachine, out);
        return out;
    };
    // keyByKey loads the same text through LoadHive and writes it out with the same WriteRootText,
    // so the two results compare as plain strings.
    auto keyByKey = [](const std::string& text) {
        std::string out;
        WriteRootText(*LoadHive(text, "t.reg", Root::LocalMachine), Root::LocalMachine, out);
        return out;
    };
    const std::string head = "Windows Registry Editor Version 5.00\r\n\r\n";
    std::vector<std::string> texts = {
        // Indentation, CRLF, comments, hex continued over lines.
        head +
            "  [HKEY_LOCAL_MACHINE\\A]  \r\n; note\r\n\t\"x\"=hex:01,02,\\\r\n  03,\\\n  04\n"
            "\"y\"=\"ends in \\\\\"\r\n[HKEY_LOCAL_MACHINE\\A\\B]\r\n@=dword:00000001\r\n",
        // A key listed twice, its subkey between: a value set again keeps its place.
        head +
            "[HKEY_LOCAL_MACHINE\\A]\n\"1\"=\"one\"\n\"2\"=\"two\"\n[HKEY_LOCAL_MACHINE\\A\\B]\n"
            "\"3\"=\"three\"\n[HKEY_LOCAL_MACHINE\\a]\n\"2\"=\"again\"\n\"4\"=\"four\"\n\"1\"=-\n",
        // Key lines joined as hex data is: each one's parts outlive the next joined line.
        head +
            "[HKEY_LOCAL_MACHINE\\A,\\\n  B]\n\"v\"=\"1\"\n[HKEY_LOCAL_MACHINE\\A,\\\n  B\\C,\\\n  "
            "D]\n"
            "[HKEY_LOCAL_MACHINE\\A,B\\E]\n",
        // REGEDIT4 keeps text types as ANSI bytes; a key of a root alone holds values too.
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE]\n\"r\"=\"root\"\n[HKEY_LOCAL_MACHINE\\A]\n"
        "\"t\"=hex(2):25,53,25,00\n",
    };
    // Adds the HKLM hive files of four sample machines from the source tree as larger inputs.
    for (const char* machine : {"ADMIN-CON", "NB-SALES01", "DT-LAB02", "WS-PARTNER"}) {
        std::ifstream in(plat::testing::SourcePath(std::string("samples/network/") + machine +
                                                   "/registry/HKLM.reg"),
                         std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const auto& text : texts) {
        // A text of 20 bytes or fewer means a sample file failed to open or was empty.
        ASSERT_GT(text.size(), 20u);
        std::string whole = wholeParse(text);
        // The whole strings are compared; only the first 300 characters are shown on failure.
        EXPECT_TRUE(keyByKey(text) == whole) << whole.substr(0, 300);
    }
}

// Values are converted when first read, but a malformed line anywhere still refuses the whole
// hive at once, naming its line, and a write never rewrites it, until the file changes.
TEST(RegistryFile, AMalformedValueLineRefusesTheHiveBeforeAnyKeyIsRead) {
    ScratchNetwork net;
    auto m = net.AddMachine("BAD");
    net.UseMachine("BAD");
    const std::string bad =
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Good]\r\n\"v\"=\"1\"\r\n"
        "[HKEY_LOCAL_MACHINE\\Bad]\r\n\"h\"=hex:01,\\\r\n  02\r\n\"v\"=dword:xyz\r\n";
    net.WriteFile(m, "registry/HKLM.reg", bad);
    auto query = [](const char* path) {
        HKEY key;
        LONG rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key);
        if (rc != ERROR_SUCCESS) return rc;
        DWORD size = 0;
        rc = RegQueryValueEx(key, "v", nullptr, nullptr, nullptr, &size);
        RegCloseKey(key);
        return rc;
    };
    // The refusal is reported on standard error with the file name and the line.
    testing::internal::CaptureStderr();
    // Good is refused even though its own lines are fine, because the whole hive is refused at
    // once.
    EXPECT_EQ(query("Good"), ERROR_BADDB);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("HKLM.reg:8: malformed dword"), std::string::npos) << said;
    const BYTE one[] = {1, 0, 0, 0};
    // A write to a value on the root is refused too, and the file must still hold the bad bytes
    // exactly.
    EXPECT_EQ(RegSetValueEx(HKEY_LOCAL_MACHINE, "n", 0, REG_DWORD, one, 4), ERROR_BADDB);
    std::ifstream in(m->DataPath("registry/HKLM.reg"), std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              bad);

    // Once the file is replaced by a good one, the next access loads it and succeeds.
    net.WriteFile(
        m, "registry/HKLM.reg",
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Good]\n\"v\"=\"1\"\n");
    EXPECT_EQ(query("Good"), ERROR_SUCCESS);
}

TEST_F(RegistryTest, CreateKeepsWindowsLimits) {
    // SOFTWARE\Acme plus 510 \d gives 512 levels below HKCU, which is accepted; one more makes
    // 513, which is refused.
    std::string deep = "SOFTWARE\\Acme";  // two levels already
    for (int i = 0; i < 510; ++i) deep += "\\d";
    std::string wide;  // 32,767 characters of path at most
    // 130 names of 255 characters joined by 129 backslashes make 33,279 characters, over the
    // 32,767 limit, although each name and the depth are allowed.
    for (int i = 0; i < 130; ++i) wide += std::string(i ? "\\" : "") + std::string(255, 'w');
    struct Case {
        std::string subKey;
        LONG rc;
    } cases[] = {
        {std::string(255, 'n'), ERROR_SUCCESS},
        {std::string(256, 'n'), ERROR_INVALID_PARAMETER},
        {deep, ERROR_SUCCESS},
        {deep + "\\one-too-many", ERROR_INVALID_PARAMETER},
        {wide, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, c.subKey.c_str(), 0, nullptr, 0, KEY_WRITE,
                                 nullptr, &key, nullptr),
                  c.rc)
            << c.subKey.size();
        if (key) RegCloseKey(key);
    }
    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme", 0, KEY_WRITE, &key),
              ERROR_SUCCESS);
    const BYTE one[] = {'1', 0};
    // A value name of 16,383 characters is accepted; one of 16,384 is refused.
    EXPECT_EQ(RegSetValueEx(key, std::string(16383, 'v').c_str(), 0, REG_SZ, one, 2),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(key, std::string(16384, 'v').c_str(), 0, REG_SZ, one, 2),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
    // What was stored reads back: the hive file loads again.
    std::ifstream in(machine_->DataPath("registry/HKCU.reg"), std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto copy = net_.AddMachine("COPY");
    EXPECT_NO_THROW(plat::registry::ImportText(*copy, file, "HKCU.reg"));
}

// A chain of 200,000 levels is refused by ImportText. The same text written directly as HKCU's
// hive file makes an open under HKCU give ERROR_BADDB.
TEST_F(RegistryTest, ADeepChainIsRefusedAtOnce) {
    std::string text = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE";
    for (int i = 0; i < 200000; ++i) text += "\\k";
    text += "]\n";
    EXPECT_THROW(plat::registry::ImportText(*machine_, text, "deep.reg"), plat::LoadError);
    net_.WriteFile(machine_, "registry/HKCU.reg", text);  // a hive file written by other means
    HKEY key;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "k", 0, KEY_READ, &key), ERROR_BADDB);
}

// A value set on the bare HKLM root through the API and one imported on the bare HKCU root must
// both reach their hive files. Each file is imported on its own fresh machine, and the export of
// that root must show the value under the root key line.
TEST_F(RegistryTest, ValuesOfARootKeyAreSaved) {
    const BYTE one[] = {'1', 0};
    EXPECT_EQ(RegSetValueEx(HKEY_LOCAL_MACHINE, "OnRoot", 0, REG_SZ, one, 2), ERROR_SUCCESS);
    plat::registry::ImportText(
        *machine_,
        "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER]\n\"Imported\"=\"2\"\n",
        "root.reg");
    for (const char* root : {"HKLM", "HKCU"}) {
        std::string file;
        std::ifstream in(machine_->DataPath(std::string("registry/") + root + ".reg"),
                         std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        auto copy = net_.AddMachine(std::string("COPY") + root);
        ASSERT_NO_THROW(plat::registry::ImportText(*copy, file, "copy.reg")) << root;
        std::string out;
        ASSERT_TRUE(plat::registry::ExportText(*copy, root, out));
        EXPECT_NE(
            out.find(std::string(root) == "HKLM" ? "[HKEY_LOCAL_MACHINE]\n\"OnRoot\"=\"1\"\n"
                                                 : "[HKEY_CURRENT_USER]\n\"Imported\"=\"2\"\n"),
            std::string::npos)
            << out;
    }
}

// A line break in a value or key name gives ERROR_INVALID_PARAMETER, and the refused create leaves
// its result handle null.
TEST_F(RegistryTest, NamesWithALineBreakAreRefusedSoTheHiveStaysReadable) {
    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Acme", 0, KEY_WRITE, &key), ERROR_SUCCESS);
    const BYTE one[] = {'1', 0};
    EXPECT_EQ(RegSetValueEx(key, "a\nb", 0, REG_SZ, one, 2), ERROR_INVALID_PARAMETER);
    HKEY created = nullptr;
    EXPECT_EQ(RegCreateKeyEx(key, "sub\nkey", 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(created, nullptr);
    // Other odd characters are stored and read back.
    EXPECT_EQ(RegSetValueEx(key, "tab\there \"quoted\" [x]", 0, REG_SZ, one, 2), ERROR_SUCCESS);
    RegCloseKey(key);

    // The hive file is imported on a copy machine, which must succeed. The export there shows the
    // odd name with its quotes escaped by backslashes.
    std::ifstream in(machine_->DataPath("registry/HKLM.reg"), std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto copy = net_.AddMachine("COPY");
    ASSERT_NO_THROW(plat::registry::ImportText(*copy, file, "HKLM.reg"));
    std::string out;
    ASSERT_TRUE(plat::registry::ExportText(*copy, "HKLM\\SOFTWARE\\Acme", out));
    EXPECT_NE(out.find("\"tab\there \\\"quoted\\\" [x]\"=\"1\""), std::string::npos) << out;
}

// The import text doubles as the expected export, so the round trip must reproduce it exactly.
// That covers the escaped default value, the non-ASCII UTF-8 text, the hex line continued at its
// break, the empty binary and the empty subkey.
TEST(RegistryFile, EveryValueTypeSurvivesImportAndExport) {
    ScratchNetwork net;
    auto m = net.AddMachine("PC");
    const std::string text =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Types]\n"
        "@=\"default \\\"quoted\\\" C:\\\\path\"\n"
        "\"Sz\"=\"Caf\xC3\xA9\"\n"
        "\"Dword\"=dword:0000002a\n"
        "\"Binary\"=hex:00,01,fe,ff\n"
        "\"Expand\"=hex(2):25,00,53,00,59,00,53,00,25,00,00,00\n"
        "\"Multi\"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00\n"
        "\"Unterminated\"=hex(1):61,00,62,00\n"
        "\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
        "  16,17,18,19,1a,1b,1c,1d,1e,1f\n"
        "\"Empty\"=hex:\n\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Types\\Sub Key]\n\n";
    plat::registry::ImportText(*m, text, "types.reg");
    std::string out;
    ASSERT_TRUE(plat::registry::ExportText(*m, "HKLM\\SOFTWARE\\Types", out));
    EXPECT_EQ(out, text);

    // And through the Windows face: the ANSI bytes and types as stored.
    net.UseMachine("PC");
    HKEY key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Types", 0, KEY_READ, &key), ERROR_SUCCESS);
    // These are the raw values as stored. The UTF-8 string comes back as single-byte ANSI with a
    // terminator. The hex(2) and hex(7) data, written in the text with two bytes per character,
    // come back with one byte per character. hex(1) without a terminator stays unterminated, and
    // the empty binary reads back as zero bytes.
    struct Case {
        const char* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {"Sz", REG_SZ, {'C', 'a', 'f', 0xE9, 0}},
        {"Dword", REG_DWORD, {42, 0, 0, 0}},
        {"Binary", REG_BINARY, {0, 1, 0xFE, 0xFF}},
        {"Expand", REG_EXPAND_SZ, {'%', 'S', 'Y', 'S', '%', 0}},
        {"Multi", REG_MULTI_SZ, {'a', 0, 'b', 'c', 0, 0}},
        {"Unterminated", REG_SZ, {'a', 'b'}},
        {"Empty", REG_BINARY, {}},
    };
    for (const auto& c : cases) {
        BYTE buf[64];
        // size starts at the buffer's 64 bytes and comes back as the stored length, which bounds
        // the compared bytes.
        DWORD type = 0, size = sizeof buf;
        ASSERT_EQ(RegQueryValueEx(key, c.name, nullptr, &type, buf, &size), ERROR_SUCCESS) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(std::vector<BYTE>(buf, buf + size), c.data) << c.name;
    }
    RegCloseKey(key);
}

}  // namespace
