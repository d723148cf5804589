/*
 * Checks the firmware call transport on scratch machines. It covers OsKindOf's mapping of
 * GetVersion's packed number, QMFwcallGetSet over each platform kind with drivers present, absent
 * or failing and with firmware that refuses or stays busy, and QMFwcallGetSetVRX with handles the
 * caller opened. Each case builds its own network and machine, so one case's platform kind and
 * devices never carry into the next. Results are compared as numbers: 0 done, 1 unknown code, 100
 * refused open, 200 refused close, 300 refused or unanswered call, 400 no usable driver.
 */
#include <gtest/gtest.h>

#include <string>

#include "hwlib/fwcall/kal_fwcall.h"
#include "hwlib/fwcall/tests/firmware_image.h"
#include "hwlib/fwcall/transport.h"

namespace {

using namespace win;
using namespace kal::fwcall;
using namespace kal::fwcall::testing;

TEST(FwcallOsKind, FromThePackedVersion) {
    struct Case {
        DWORD packed;
        FwcallOsKind kind;
    } cases[] = {
        {0xC0000004, FwcallOsKind::Win95},   {0xC0000A04, FwcallOsKind::Win98Me},
        {0xC0005A04, FwcallOsKind::Win98Me}, {0x05650004, FwcallOsKind::NT4},
        {0x05660004, FwcallOsKind::Unknown}, {0x05EA0005, FwcallOsKind::Unknown},
        {0x05EB0005, FwcallOsKind::Win2000}, {0x0A280105, FwcallOsKind::Win2000},
    };
    // High words above 40000 are the 9x line, split at minor byte 0x0A (10): 0x00 is 95, while
    // 0x0A and 0x5A are 98/Me. Builds 0x0565 (1381) and below are NT 4 and 0x05EB (1515) and above
    // are 2000. The edges of the gap, 0x0566 and 0x05EA, are Unknown.
    for (const auto& c : cases) EXPECT_EQ(OsKindOf(c.packed), c.kind) << std::hex << c.packed;
}

// One firmware call per case, on a machine of the case's version with the case's devices and
// firmware; the firmware's word at 0xF0000 is 0x1234.
TEST(FwcallTransport, EveryPathOverOsKindsAndReplies) {
    // Fills every output so that an unwritten register or status can be told apart from a written
    // 0.
    constexpr DWORD kUntouched = 0xEEEEEEEE;
    struct Case {
        const char* what;
        const char* os;
        const char* firmware;  // devices/firmware.ini
        const char* device;    // device setting: "absent", "fail" ...
        bool acpiFile;         // <sysdir>\acpi.sys
        FwcallRegisters in;
        FwcallResult result;
        DWORD ecx;     // out.ECX afterwards
        DWORD status;  // *driverStatus afterwards
    } cases[] = {
        {"word read", "XP", "", "", false, {0xFE00, 0x70, 0, 0xF0000}, 0, 0x1234, kUntouched},
        {"register",
         "2000",
         "[registers]\n0x111=80\n",
         "",
         false,
         {0xF300, 0x111},
         0,
         80,
         kUntouched},
        {"unknown code", "XP", "", "", false, {0xFE01, 0x70}, 1, kUntouched, kUntouched},
        {"high bits", "XP", "", "", false, {0x1F300, 0x111}, 1, kUntouched, kUntouched},
        {"open refused", "XP", "[firmware]\nopen=0x81\n", "", false, {0xF300}, 100, 0, kUntouched},
        {"call refused", "XP", "[refuse]\n0xF300=0x86\n", "", false, {0xF300}, 300, 0, kUntouched},
        {"close refused",
         "XP",
         "[firmware]\nclose=0x82\n[registers]\n0x111=80\n",
         "",
         false,
         {0xF300, 0x111},
         200,
         80,
         kUntouched},
        {"no reply",
         "XP",
         "",
         "fail",
         false,
         {0xFE00, 0x70, 0, 0xF0000},
         300,
         kUntouched,
         kUntouched},
        {"no driver",
         "2000",
         "",
         "absent",
         false,
         {0xFE00, 0x70, 0, 0xF0000},
         400,
         kUntouched,
         kUntouched},
        {"NT 4", "NT4", "", "", false, {0xFE00, 0x70, 0, 0xF0000}, 0, 0x1234, kUntouched},
        {"NT 4 status",
         "NT4",
         "[firmware]\ndriver_status=5\n",
         "",
         false,
         {0xFE00, 0x70, 0, 0xF0000},
         300,
         0x1234,
         5},
        {"NT 4 absent", "NT4", "", "absent", false, {0xFE00, 0x70}, 100, kUntouched, kUntouched},
        {"NT 4 no reply", "NT4", "", "fail", false, {0xFE00, 0x70}, 300, kUntouched, kUntouched},
        {"98 port", "98", "", "absent", false, {0xFE00, 0x70, 0, 0xF0000}, 0, 0x1234, kUntouched},
        {"98 ACPI",
         "98",
         "",
         "absent",
         true,
         {0xFE00, 0x70, 0, 0xF0000},
         400,
         kUntouched,
         kUntouched},
        {"Me driver", "Me", "", "", true, {0xFE00, 0x70, 0, 0xF0000}, 0, 0x1234, kUntouched},
        {"95 port", "95", "[registers]\n0x111=80\n", "", false, {0xF300, 0x111}, 0, 80, kUntouched},
        {"95 refused", "95", "", "", false, {0xF300, 0x111}, 300, 0, kUntouched},
        {"95 busy",
         "95",
         "[firmware]\nbusy=3\n",
         "",
         false,
         {0xFE00, 0x70, 0, 0xF0000},
         0,
         0x1234,
         kUntouched},
        {"95 hung",
         "95",
         "[firmware]\nbusy=always\n",
         "",
         false,
         {0xFE00, 0x70, 0, 0xF0000},
         300,
         0,
         kUntouched},
    };
    // Cases worth tracing: "close refused" still returns ECX 80 from the call itself, and "NT 4
    // status" returns the reply with 300 and status 5. "95 busy" finishes after three busy reads,
    // while busy=always runs out of reads with 300 and ECX 0. On 98 with BEXOD absent the port
    // answers unless acpi.sys is present.
    for (const auto& c : cases) {
        plat::testing::ScratchNetwork net;
        auto m = FirmwareMachine(net, "NB", c.os, c.firmware);
        WriteMemory(net, m, 0xF0000, "\x34\x12");
        // NT 4 calls go to GRUMETAX and every other platform to BEXOD; the setting makes that
        // device missing or makes it fail every request.
        const char* device = std::string(c.os) == "NT4" ? "GRUMETAX" : "BEXOD";
        if (std::string(c.device) == "absent") m->SetSetting("devices", device, "absent");
        if (std::string(c.device) == "fail") m->SetSetting("devices.fail", device, "all");
        // A file at <sysdir>\acpi.sys. In "98 ACPI" it turns the port fallback into 400, while "Me
        // driver" shows that a present driver is used regardless.
        if (c.acpiFile) WriteSystemFile(net, m, "acpi.sys");
        FwcallRegisters out{kUntouched, kUntouched, kUntouched, kUntouched, kUntouched, kUntouched};
        DWORD status = kUntouched;
        EXPECT_EQ(QMFwcallGetSet(&c.in, &out, &status), c.result) << c.what;
        // When a value is expected only its low 16 bits are compared, so whatever the reply leaves
        // in ECX's high half is ignored; kUntouched is compared whole, so any write shows.
        EXPECT_EQ(out.ECX & (c.ecx == kUntouched ? ~0u : 0xFFFFu), c.ecx) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }
}

TEST(FwcallTransport, CallerHandlesAndTheAcpiProbe) {
    plat::testing::ScratchNetwork net;
    auto m = FirmwareMachine(net, "NB", "98");
    WriteMemory(net, m, 0xF0000, "\x34\x12");
    FwcallRegisters in{0xFE00, 0x70, 0, 0xF0000}, out{};
    DWORD status = 0;

    // Both handles are opened once by the test and passed to each call below, as a caller that
    // keeps them across calls does.
    HANDLE probe = QMOpenACPISystemDriver();
    EXPECT_EQ(probe, INVALID_HANDLE_VALUE);  // no <sysdir>\drivers\acpi.sys
    HANDLE driver = QMOpenKalDriver();
    ASSERT_NE(driver, INVALID_HANDLE_VALUE);
    EXPECT_EQ(QMFwcallGetSetVRX(&in, &out, &status, driver, probe), 0u);
    EXPECT_EQ(out.ECX, 0x1234u);
    // Without the driver a 98 machine uses the port, unless the probe found the ACPI driver.
    EXPECT_EQ(QMFwcallGetSetVRX(&in, &out, &status, INVALID_HANDLE_VALUE, probe), 0u);
    WriteSystemFile(net, m, "drivers/acpi.sys");
    probe = QMOpenACPISystemDriver();
    ASSERT_NE(probe, INVALID_HANDLE_VALUE);
    // With a valid probe the port is not tried and the call reports 400.
    EXPECT_EQ(QMFwcallGetSetVRX(&in, &out, &status, INVALID_HANDLE_VALUE, probe), 400u);
    // The second build probes <sysdir>\acpi.sys instead.
    auto plainOpen = Plain<QMOpenACPISystemDriver>("OpenACPISystemDriver");
    EXPECT_EQ(plainOpen(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(QMCloseACPISystemDriver(probe), TRUE);
    EXPECT_EQ(QMCloseKalDriver(driver), TRUE);
    // A second close of the same handle reports FALSE.
    EXPECT_EQ(QMCloseKalDriver(driver), FALSE);

    FwcallRegisters block;
    // Fills the six registers in order, EDI last, and returns the block it was given, so calls can
    // be chained as the next lines do.
    EXPECT_EQ(QMSetRegister(&block, 1, 2, 3, 4, 5, 6), &block);
    EXPECT_EQ(block.EDI, 6u);
    EXPECT_EQ(QMInitRegister(&block)->EAX, 0u);
    // QMInitRegister clears EDI as well as EAX.
    EXPECT_EQ(block.EDI, 0u);
}

}  // namespace
