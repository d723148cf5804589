// The service control manager over a machine's services.ini.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/system/services.h"
#include "platform/testing/scratch.h"

namespace {

using namespace win;
using plat::testing::ScratchNetwork;

// Machine PC is in use, and a manager handle with all rights is opened in SetUp and closed in
// TearDown; the ASSERT in SetUp stops a test whose manager failed to open.
class Services : public ::testing::Test {
  protected:
    void SetUp() override {
        m_ = net_.AddMachine("PC");
        net_.UseMachine("PC");
        manager_ = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        ASSERT_NE(manager_, nullptr);
    }
    void TearDown() override { CloseServiceHandle(manager_); }

    // Creates an auto-start service whose display name equals its name, with a quoted path
    // containing a blank and no account. The dependencies are a double-null-ended list: the
    // literal's own terminator ends it after LanmanServer.
    SC_HANDLE Create(const char* name) {
        return CreateService(manager_, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                             SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                             "\"C:\\Program Files\\Svc\\svc.exe\"", nullptr, nullptr,
                             "RpcSs\0LanmanServer\0", nullptr, nullptr);
    }
    // Reads the machine's services.ini whole, so tests can check what was written to disk.
    std::string File() const {
        std::ifstream in(m_->DataPath("services.ini"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    DWORD State(SC_HANDLE service) {
        SERVICE_STATUS status{};
        EXPECT_TRUE(QueryServiceStatus(service, &status));
        return status.dwCurrentState;
    }

    ScratchNetwork net_;
    plat::MachinePtr m_;
    SC_HANDLE manager_ = nullptr;
};

// Follows one service through its life and checks the file and the journal at each step.
TEST_F(Services, CreateStartStopDeleteInTheMachineFolder) {
    SC_HANDLE service = Create("Svc");
    ASSERT_NE(service, nullptr);
    std::string text = File();
    EXPECT_NE(text.find("[Svc]"), std::string::npos);
    EXPECT_NE(text.find("path = \"C:\\Program Files\\Svc\\svc.exe\""), std::string::npos);
    // The dependency list is stored joined by '/'.
    EXPECT_NE(text.find("dependencies = RpcSs/LanmanServer"), std::string::npos);
    // A null account is written as LocalSystem, and SERVICE_AUTO_START as "start = auto".
    EXPECT_NE(text.find("account = LocalSystem"), std::string::npos);
    EXPECT_NE(text.find("start = auto"), std::string::npos);
    EXPECT_EQ(State(service), SERVICE_STOPPED);

    // Names are compared without regard to case, so "svc" collides with "Svc".
    EXPECT_EQ(Create("svc"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_EXISTS));

    ASSERT_TRUE(StartService(service, 0, nullptr));
    EXPECT_EQ(State(service), SERVICE_RUNNING);
    EXPECT_FALSE(StartService(service, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));

    SERVICE_STATUS status{};
    // The stop reports SERVICE_STOPPED in the status it fills; a second stop fails with
    // ERROR_SERVICE_NOT_ACTIVE.
    ASSERT_TRUE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOPPED);
    EXPECT_FALSE(ControlService(service, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));

    // Deleting removes the section at once. The still-open handle then fails queries with
    // ERROR_SERVICE_MARKED_FOR_DELETE but can still be closed, and after that the name can no
    // longer be opened.
    ASSERT_TRUE(DeleteService(service));
    EXPECT_EQ(File().find("[Svc]"), std::string::npos);
    EXPECT_FALSE(QueryServiceStatus(service, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE));
    EXPECT_TRUE(CloseServiceHandle(service));
    EXPECT_EQ(OpenService(manager_, "Svc", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));

    // Only the calls that succeeded are journalled, in order; the duplicate create, second start
    // and second stop add nothing.
    EXPECT_EQ(m_->Journal("service"),
              (std::vector<std::string>{"create Svc", "start Svc", "stop Svc", "delete Svc"}));
}

// What a machine folder scripts: a start refused with a code, a stop that stays pending, a
// stop refused.
TEST_F(Services, ScriptedBehaviour) {
    // Slow's stop hangs, Stubborn's stop is refused, and Broken's start fails with the code in
    // start_fails. Only Slow sets type and start, so neither key is needed to open a service.
    net_.WriteFile(m_, "services.ini",
                   "[Slow]\ntype = own\nstart = auto\npath = slow.exe\nstate = running\n"
                   "stop = hang\n\n"
                   "[Stubborn]\npath = s.exe\nstate = running\nstop = refuse\n\n"
                   "[Broken]\npath = b.exe\nstate = stopped\nstart_fails = 1053\n");
    // The section [Slow] is found under "slow", so section lookup ignores case.
    SC_HANDLE slow = OpenService(manager_, "slow", SERVICE_ALL_ACCESS);
    ASSERT_NE(slow, nullptr);
    SERVICE_STATUS status{};
    // A hanging stop is accepted, but the service stays SERVICE_STOP_PENDING in the returned
    // status and in later queries.
    ASSERT_TRUE(ControlService(slow, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(status.dwCurrentState, SERVICE_STOP_PENDING);
    EXPECT_EQ(State(slow), SERVICE_STOP_PENDING);

    SC_HANDLE stubborn = OpenService(manager_, "Stubborn", SERVICE_ALL_ACCESS);
    EXPECT_FALSE(ControlService(stubborn, SERVICE_CONTROL_STOP, &status));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_CANNOT_ACCEPT_CTRL));

    SC_HANDLE broken = OpenService(manager_, "Broken", SERVICE_ALL_ACCESS);
    EXPECT_FALSE(StartService(broken, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_REQUEST_TIMEOUT));
    // A refused start leaves the service stopped.
    EXPECT_EQ(State(broken), SERVICE_STOPPED);

    // Rights are those the handle was opened with.
    SC_HANDLE query = OpenService(manager_, "Broken", SERVICE_QUERY_STATUS);
    // A handle opened only with SERVICE_QUERY_STATUS lacks the right to delete.
    EXPECT_FALSE(DeleteService(query));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    for (SC_HANDLE h : {slow, stubborn, broken, query}) CloseServiceHandle(h);
}

TEST_F(Services, RefusesBadInput) {
    // A key before any section header makes the whole file unreadable, so opening any service
    // fails with ERROR_DATABASE_DOES_NOT_EXIST.
    net_.WriteFile(m_, "services.ini", "state = running\n");
    EXPECT_EQ(OpenService(manager_, "Svc", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DATABASE_DOES_NOT_EXIST));
    // A value that was never returned as a handle is refused.
    EXPECT_FALSE(CloseServiceHandle(reinterpret_cast<SC_HANDLE>(0x1234)));
    // A line break in a path would write settings of its own into the file.
    net_.WriteFile(m_, "services.ini", "");
    // The path with a line break is refused with ERROR_INVALID_PARAMETER, and no section is
    // written.
    EXPECT_EQ(CreateService(manager_, "Svc", "Svc", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                            SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, "svc.exe\nstate = running",
                            nullptr, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(File().find("[Svc]"), std::string::npos);
    // For a machine set unreachable, OpenSCManager by its \\name fails with
    // RPC_S_SERVER_UNAVAILABLE.
    auto other = net_.AddMachine("FAR");
    other->SetSetting("network", "unreachable", "yes");
    EXPECT_EQ(OpenSCManager("\\\\FAR", nullptr, SC_MANAGER_CONNECT), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
}

// A key given twice in a service's section refuses the file: a change would go to one entry and
// be read from the other.
TEST_F(Services, AKeyGivenTwiceRefusesTheFile) {
    // Keys match without regard to case, so "State" repeats "state".
    net_.WriteFile(m_, "services.ini", "[Svc]\npath = s.exe\nstate = stopped\nState = running\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(OpenService(manager_, "Svc", SERVICE_ALL_ACCESS), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DATABASE_DOES_NOT_EXIST));
    // The diagnostic names the file, the line of the repeat, the section and the line of the first
    // setting.
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("services.ini:4: [Svc] State is already set on line 3"), std::string::npos)
        << err;
}

// A service is created only under a name its section header gives back, so that it can be
// opened again and the file keeps loading.
TEST_F(Services, NamesTheFileCannotHoldAreRefused) {
    // Refused: empty, blank-only, leading or trailing blank or tab, either slash, a bracket at an
    // edge, and a line break. The inner blank of "My Svc" is accepted, and the service reopens as
    // "my svc".
    for (const char* name : {"", " ", " Svc", "Svc\t", "a/b", "a\\b", "[a", "a]", "a\nb"}) {
        EXPECT_EQ(Create(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << name;
    }
    SC_HANDLE service = Create("My Svc");
    ASSERT_NE(service, nullptr);
    SC_HANDLE again = OpenService(manager_, "my svc", SERVICE_ALL_ACCESS);
    EXPECT_NE(again, nullptr);
    for (SC_HANDLE h : {service, again}) CloseServiceHandle(h);
}

// A section's name runs to the last ']' of its header, for deleting as for reading.
TEST_F(Services, DeleteRemovesItsOwnSectionOnly) {
    // "[a]b]" names the section "a]b", and "[ c ]" opens as "c", so blanks around a header name
    // are trimmed. Deleting "a" leaves "a]b" readable.
    net_.WriteFile(m_, "services.ini",
                   "[a]\npath = a.exe\n[a]b]\npath = ab.exe\n[ c ]\npath = c.exe\n");
    SC_HANDLE a = OpenService(manager_, "a", SERVICE_ALL_ACCESS);
    SC_HANDLE ab = OpenService(manager_, "a]b", SERVICE_ALL_ACCESS);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(ab, nullptr);
    ASSERT_TRUE(DeleteService(a));
    EXPECT_EQ(State(ab), SERVICE_STOPPED);
    ASSERT_TRUE(DeleteService(ab));
    for (const char* name : {"a", "a]b"}) {
        EXPECT_EQ(OpenService(manager_, name, SERVICE_ALL_ACCESS), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    }
    SC_HANDLE c = OpenService(manager_, "c", SERVICE_ALL_ACCESS);
    EXPECT_NE(c, nullptr);
    for (SC_HANDLE h : {a, ab, c}) CloseServiceHandle(h);
}

// The path, display name and account read back byte for byte; what the file cannot hold as
// given is refused rather than stored changed.
TEST_F(Services, ValuesReadBackAsWrittenOrAreRefused) {
    // ';' and '#' survive unless a blank comes before them, which would read as a comment; a
    // leading or trailing blank or tab is refused because reading would trim it.
    struct Case {
        const char* value;
        bool held;
    } cases[] = {
        {"C:\\Program Files\\App;2\\x.exe", true},
        {"\"C:\\Program Files\\x.exe\" -k netsvcs", true},
        {"#x.exe", true},
        {"C:\\Program Files\\App ;2\\x.exe", false},  // a comment after a blank
        {"C:\\App\\x.exe #2", false},
        {" x.exe", false},
        {"x.exe ", false},
        {"x.exe\t", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each value is tried in turn as path, display name and account, with "x" for the other
        // two, under a new name (Svc1, Svc2 …) so that tries do not collide.
        for (const char* key : {"path", "display", "account"}) {
            std::string name = "Svc" + std::to_string(++n);
            std::string value = c.value;
            auto given = [&](const char* k) { return std::string(key) == k ? c.value : "x"; };
            SC_HANDLE service =
                CreateService(manager_, name.c_str(), given("display"), SERVICE_ALL_ACCESS,
                              SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                              given("path"), nullptr, nullptr, nullptr, given("account"), nullptr);
            SCOPED_TRACE(std::string(key) + " " + value);
            // Reads the file back with IniFile directly rather than through the service manager,
            // so the check sees exactly what is on disk.
            auto read = plat::IniFile::Load(m_->DataPath("services.ini"));
            if (c.held) {
                EXPECT_NE(service, nullptr);
                EXPECT_EQ(read.Get(name, key), value);
            } else {
                EXPECT_EQ(service, nullptr);
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
                EXPECT_TRUE(read.Section(name).empty());
            }
            CloseServiceHandle(service);
        }
    }
    // A dependency holding the list's separator would read back as two.
    EXPECT_EQ(CreateService(manager_, "Dep", "Dep", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                            SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, "x.exe", nullptr, nullptr,
                            "a/b\0", nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
