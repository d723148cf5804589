/*
 * Tests the emulated firmware behind two devices and port 0xB2 on a scratch machine. Its
 * firmware.ini holds registers and values, and its memory files hold a checksummed table and
 * battery blocks. BEXOD takes a register set per call and returns it with a status in AH. GRUMETAX
 * wraps the same calls in 28-byte records and serves the blocks the table lists by type. Each test
 * starts from SetUp's files, so a test that rewrites firmware.ini or sets a failure affects only
 * itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/devices/firmware.h"
#include "platform/devices/io.h"
#include "platform/testing/scratch.h"

namespace {

using namespace win;
using plat::devices::FirmwareRegisters;

constexpr DWORD kBexodCall = 0x222880;
constexpr DWORD kGrumetaxCall = 0x88002218;
constexpr DWORD kGrumetaxData = 0x8800220C;

// A firmware with two registers, a panel code, and a "$VRX" table at 0xF5A20 whose battery 0
// block is at 0xF6001 (the byte before it tells which packs are present).
class Firmware : public ::testing::Test {
  protected:
    void SetUp() override {
        // The machine is XP, which is why the port test finds port 0xB2 refused until it switches
        // to a copy set to Me.
        m_ = net_.AddMachine("NB", "XP");
        m_->SetSetting("devices", "BEXOD", "present");
        m_->SetSetting("devices", "GRUMETAX", "present");
        net_.WriteFile(m_, "devices/firmware.ini",
                       "[registers]\n0x111 = 80\n0x11E = 0x14, 7\n[values]\n0x11 = 0x0200\n");
        // Header, then entries of type 1 (0xF6001) and 3 (0xF6100); the pad word makes the
        // 16-bit sum 0.
        std::vector<std::uint16_t> words = {0x5624, 0x5852, 24, 0, 1,      0,
                                            0x6001, 0xF,    3,  0, 0x6100, 0xF};
        std::uint16_t sum = 0;
        for (auto w : words) sum = static_cast<std::uint16_t>(sum + w);
        // words[3] is still 0 when the sum is taken, so storing the negated sum makes the whole
        // table add to 0 modulo 65536: the other words add to 0x6FB1, so the pad becomes 0x904F.
        words[3] = static_cast<std::uint16_t>(-sum);
        // The table file is the words' raw 24 bytes in host order; the expected 0x5624 from a word
        // read at 0xF5A20 relies on the first word's low byte being stored first.
        std::string table(reinterpret_cast<const char*>(words.data()), words.size() * 2);
        net_.WriteFile(m_, "memory/F5A20.bin", table);
        // 0x06 sits at 0xF6000 as the presence byte and the battery 0 block starts at 0xF6001, so
        // a word read there gives 0x4241 and GRUMETAX function 1 at offset 1 gives 0x42, 0x43.
        net_.WriteFile(m_, "memory/F6000.hex", "06 41 42 43");
        net_.WriteFile(m_, "memory/F6100.hex", "d8 0b");
        net_.UseMachine("NB");
    }
    FirmwareRegisters Call(FirmwareRegisters r) {
        HANDLE h = CreateFile("\\\\.\\BEXOD", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        FirmwareRegisters out{};
        DWORD bytes = 0;
        EXPECT_EQ(DeviceIoControl(h, kBexodCall, &r, sizeof r, &out, sizeof out, &bytes, nullptr),
                  TRUE);
        // Every answered call returns a 24-byte register set, whatever the status in AH.
        EXPECT_EQ(bytes, 24u);
        CloseHandle(h);
        return out;
    }
    plat::testing::ScratchNetwork net_;
    plat::MachinePtr m_;
};

TEST_F(Firmware, AnswersTheMakersCallsWithTheStatusInAH) {
    struct Case {
        FirmwareRegisters in;
        // ECX and EDX expected on return; for the 0xFE00 word reads EDX echoes the address given
        // and ECX holds the word read there.
        DWORD ah, ecx, edx;
    } cases[] = {
        {{0xF100}, 0, 0, 0},
        {{0xF300, 0x111}, 0, 80, 0},
        {{0xF300, 0x11E}, 0, 0x14, 7},
        {{0xF300, 0x999}, 0x86, 0, 0},                     // no such register
        {{0xFE00, 0x70, 0, 0xF5A20}, 0, 0x5624, 0xF5A20},  // "$V", low byte first
        {{0xFE00, 0x70, 0, 0xF6001}, 0, 0x4241, 0xF6001},
        {{0xFE00, 0x70, 0, 0xFFFFF}, 0x86, 0, 0xFFFFF},  // runs past the memory
        {{0xFE00, 0x11}, 0, 0x0200, 0},
        {{0xFF00}, 0x86, 0, 0},
        {{0x1234}, 0x86, 0, 0},
    };
    for (const auto& c : cases) {
        FirmwareRegisters out = Call(c.in);
        // Only bits 8 to 15 of EAX change: 0xF300 masked with 0xFFFF00FF is 0, so status 0x86
        // comes back as 0x8600 and status 0 as 0.
        EXPECT_EQ(out.eax, (c.in.eax & 0xFFFF00FFu) | c.ah << 8) << std::hex << c.in.eax;
        EXPECT_EQ(out.ecx, c.ecx) << std::hex << c.in.eax << " " << c.in.ebx;
        EXPECT_EQ(out.edx, c.edx) << std::hex << c.in.eax;
    }
    // A register set lasts.
    EXPECT_EQ(Call({0xF400, 0x111, 55}).eax, 0u);
    // The 0xF400 call put 55 into register 0x111 with status 0, and this read returns 55 rather
    // than the file's 80.
    EXPECT_EQ(Call({0xF300, 0x111}).ecx, 55u);
}

// A register set that cannot be written back is refused, not reported done and forgotten.
TEST_F(Firmware, ARegisterSetThatCannotBeKeptIsRefused) {
    // A folder where the replacement file would go keeps the file from being rewritten.
    plat::fs::path blocker = m_->DataPath("devices/firmware.ini");
    // The rewrite of firmware.ini goes through a file named after it plus .tmp and this process's
    // id; a non-empty directory under that name keeps the rewrite from succeeding.
    blocker += ".tmp" + std::to_string(::getpid());
    plat::fs::create_directories(blocker / "x");
    // Status 0x85 refuses the write, and the following read still gives the file's 80, so the
    // value was not kept in memory either.
    EXPECT_EQ(Call({0xF400, 0x111, 55}).eax, 0x8500u);
    EXPECT_EQ(Call({0xF300, 0x111}).ecx, 80u);
    plat::fs::remove_all(blocker);
    // With the directory gone the same write succeeds and lasts.
    EXPECT_EQ(Call({0xF400, 0x111, 55}).eax, 0u);
    EXPECT_EQ(Call({0xF300, 0x111}).ecx, 55u);
}

TEST_F(Firmware, DeclaredRefusals) {
    // [firmware] open and close set the statuses of 0xF100 and 0xF200, and [refuse] keys name a
    // function alone or function:register; register 0x11E is not listed and is still answered with
    // status 0.
    net_.WriteFile(m_, "devices/firmware.ini",
                   "[firmware]\nopen = 0x81\nclose = 0x82\n[refuse]\n0xF300:0x111 = 0x83\n"
                   "0xFE00 = 0x84\n[registers]\n0x111 = 1\n0x11E = 2\n");
    EXPECT_EQ(Call({0xF100}).eax, 0x8100u);
    EXPECT_EQ(Call({0xF200}).eax, 0x8200u);
    EXPECT_EQ(Call({0xF300, 0x111}).eax, 0x8300u);
    EXPECT_EQ(Call({0xF300, 0x11E}).eax, 0u);
    EXPECT_EQ(Call({0xFE00, 0x70}).eax, 0x8400u);
}

// A register or value given twice, under one spelling or two, refuses the file: a write would
// go to one entry and the read come from the other.
TEST_F(Firmware, AKeyGivenTwiceRefusesTheFile) {
    // Each text names one key twice: 0x111 and 273 are the same number, as are 0xF300 and 62208,
    // while 0x11 and 0X11 differ only in case, as do open and Open.
    for (const char* text :
         {"[registers]\n0x111 = 1\n0x111 = 2\n", "[registers]\n0x111 = 1\n273 = 2\n",
          "[values]\n0x11 = 1\n0X11 = 2\n", "[refuse]\n0xF300 = 0x83\n62208 = 0x84\n",
          "[firmware]\nopen = 0\nOpen = 1\n"}) {
        net_.WriteFile(m_, "devices/firmware.ini", text);
        ::testing::internal::CaptureStderr();
        // Status 0x86 answers both the write and the read while the file is refused, and a message
        // naming firmware.ini goes to stderr.
        EXPECT_EQ(Call({0xF400, 0x111, 55}).eax, 0x8600u) << text;
        EXPECT_EQ(Call({0xF300, 0x111}).eax, 0x8600u) << text;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("firmware.ini"), std::string::npos)
            << text;
    }
}

TEST_F(Firmware, GrumetaxAddsItsStatusAndServesTheFirmwareBlocks) {
    HANDLE h = CreateFile("\\\\.\\GRUMETAX", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The call record is the register set as seven DWORDs; reply[2] is where ECX comes back with
    // register 0x111's 80, and reply[6] is the status GRUMETAX adds.
    std::array<DWORD, 7> call{0xF300, 0x111, 0, 0, 0, 0, 0}, reply{};
    DWORD bytes = 0;
    ASSERT_EQ(DeviceIoControl(h, kGrumetaxCall, call.data(), 28, reply.data(), 28, &bytes, nullptr),
              TRUE);
    EXPECT_EQ(reply[2], 80u);
    EXPECT_EQ(reply[6], 0u);

    // function picks a table entry by type: 1 and 3 are the two entries SetUp wrote, 256 reaches
    // the presence byte before battery 0's block, and 2 and 7 match no entry, giving status 1.
    struct Case {
        DWORD function, offset, count, status;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {1, 1, 2, 0, {0x42, 0x43}},
        {256, 0, 1, 0, {0x06}},  // the presence byte before battery 0's block
        {3, 0, 2, 0, {0xD8, 0x0B}},
        {2, 0, 2, 1, {}},  // the table has no second pack
        {7, 0, 2, 1, {}},
    };
    for (const auto& c : cases) {
        // A block request is six DWORDs: function, offset, a zero, count and two zeros; the reply
        // is a 24-byte header, whose status DWORD at byte 20 is read below, followed by the data
        // bytes.
        std::array<DWORD, 6> request{c.function, c.offset, 0, c.count, 0, 0};
        // The 0xEE filler shows any byte the device leaves unwritten.
        std::vector<std::uint8_t> out(24 + c.count, 0xEE);
        ASSERT_EQ(DeviceIoControl(h, kGrumetaxData, request.data(), 24, out.data(),
                                  static_cast<DWORD>(out.size()), &bytes, nullptr),
                  TRUE);
        DWORD status;
        std::memcpy(&status, out.data() + 20, 4);
        EXPECT_EQ(status, c.status) << c.function;
        if (c.status == 0) {
            EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 24, out.end()), c.data) << c.function;
        }
    }
    // Setting devices.fail to all makes even the register call fail on the handle opened before
    // the setting.
    m_->SetSetting("devices.fail", "GRUMETAX", "all");
    EXPECT_EQ(DeviceIoControl(h, kGrumetaxCall, call.data(), 28, reply.data(), 28, &bytes, nullptr),
              FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    CloseHandle(h);
}

TEST_F(Firmware, PortIsOpenToWindows9xOnlyAndABusyFirmwareLeavesCallsUnanswered) {
    plat::devices::PortRegisters r{{0xFE00, 0x70, 0, 0xF5A20}};
    // On the XP machine the port read is refused outright.
    EXPECT_FALSE(plat::devices::ReadPortByte(0xB2, r));  // XP

    auto me = net_.CopyMachine(m_->Folder(), "ME");
    me->SetSetting("identity", "os", "Me");
    // This file replaces the copied firmware.ini, so ME has no registers. busy = 2 leaves the
    // first two port reads unanswered, with EAX still 0xFE00. The third read is answered from the
    // copied memory, with EAX cleared and the table's first word in ECX.
    net_.WriteFile(me, "devices/firmware.ini", "[firmware]\nbusy = 2\n");
    net_.UseMachine("ME");
    for (int read = 0; read < 2; ++read) {
        ASSERT_TRUE(plat::devices::ReadPortByte(0xB2, r));
        EXPECT_EQ(r.registers.eax, 0xFE00u);
    }
    ASSERT_TRUE(plat::devices::ReadPortByte(0xB2, r));
    EXPECT_EQ(r.registers.eax, 0u);
    EXPECT_EQ(r.registers.ecx, 0x5624u);
    EXPECT_FALSE(r.carry);
    // Register 0x111 fails on ME, and through the port that failure shows as the carry flag.
    r = {{0xF300, 0x111}};
    ASSERT_TRUE(plat::devices::ReadPortByte(0xB2, r));
    EXPECT_TRUE(r.carry);  // this firmware has no such register
}

}  // namespace
