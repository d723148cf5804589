// Serial numbers and firmware revisions from the IDENTIFY DEVICE pages of real drives, and the
// blanks and NULs a drive may put around them.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "hwlib/extras/identify.h"
#include "platform/devices/disk.h"
#include "platform/testing/scratch.h"

namespace {

using namespace kal::extras;

// Checks how the serial number and firmware revision are read from a raw IDENTIFY DEVICE page.
// Recorded takes the page from real drives' recordings, and Page builds synthetic ones with texts
// stored as the drive stores them. The expectations show that the serial loses only its leading
// blanks, the revision loses blanks on both sides, and a NUL cuts either text short.
std::array<std::uint8_t, kIdentifySize> Recorded(const char* drive) {
    auto chunks = plat::devices::ReadRecording(plat::testing::TestDataPath(drive));
    std::array<std::uint8_t, kIdentifySize> page{};
    const auto& idfy = chunks.at("IDFY");
    std::memcpy(page.data(), idfy.data(), page.size());
    return page;
}

TEST(Identify, TextsOfRealDrives) {
    struct Case {
        const char* drive;
        const char* serial;
        const char* firmware;
    } cases[] = {
        {"smart/INTEL_SSDSA2CW120G3--4PC10302.skdump", "CVPR109301UZ120LGN  ", "4PC10302"},
        {"smart/Maxtor_96147H8--BAC51KJ0.skdump", "N80BR8EC            ", "BAC51KJ0"},
        {"smart/ST9160821AS--3.CLH.skdump", "5MAC2QTA", "3.CLH"},
        {"smart/WDC_WD5000AAKS--00TMA0-12.01C01.skdump", "WD-WCAPW0493929", "12.01C01"},
    };
    for (const auto& c : cases) {
        auto page = Recorded(c.drive);
        // Trailing blanks stay in the serial, as the recorded page has them.
        EXPECT_EQ(IdentifySerialNumber(page), c.serial) << c.drive;
        EXPECT_EQ(IdentifyFirmwareRevision(page), c.firmware) << c.drive;
    }
}

// Texts as a drive stores them: characters in pairs, the second of each pair first.
std::array<std::uint8_t, kIdentifySize> Page(std::string_view serial, std::string_view firmware) {
    std::array<std::uint8_t, kIdentifySize> page{};
    // Offsets 20 and 46 are words 10 and 23 of the page. With i ^ 1 for the index, "AB" lands as
    // 'B' at 20 and 'A' at 21.
    for (std::size_t i = 0; i < serial.size(); ++i) page[20 + (i ^ 1)] = serial[i];
    for (std::size_t i = 0; i < firmware.size(); ++i) page[46 + (i ^ 1)] = firmware[i];
    return page;
}

TEST(Identify, BlanksAndNuls) {
    // The first case shows leading blanks removed but trailing ones kept for the serial, and both
    // removed for the revision. All-blank fields and the all-zero page both give empty texts.
    struct Case {
        std::string serial, firmware, wantSerial, wantFirmware;
    } cases[] = {
        {"      ABCDEFGHIJKL  ", " 1.0    ", "ABCDEFGHIJKL  ", "1.0"},
        {std::string(20, ' '), std::string(8, ' '), "", ""},
        {std::string("AB\0CD", 5), std::string("V1\0X", 4), "AB", "V1"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        auto page = Page(c.serial, c.firmware);
        EXPECT_EQ(IdentifySerialNumber(page), c.wantSerial) << c.serial;
        EXPECT_EQ(IdentifyFirmwareRevision(page), c.wantFirmware) << c.firmware;
    }
}

}  // namespace
