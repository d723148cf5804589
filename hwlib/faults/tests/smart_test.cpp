// The SMART check over recorded drives (testdata/smart/, LGPL-2.1+, from Rupan/libatasmart)
// served by the platform's physical drives and the 9x SMART driver.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "hwlib/faults/kal_faults.h"
#include "hwlib/faults/smart_pages.h"
#include "platform/devices/disk.h"
#include "platform/testing/scratch.h"

namespace {

using plat::testing::ScratchNetwork;
using plat::testing::TestDataPath;

// Each recording lies under testdata/smart/ and is read both by the page test directly and through
// a scratch machine's drive.
constexpr const char* kRecordings[] = {
    "INTEL_SSDSA2CW120G3--4PC10302.skdump",   "Maxtor_96147H8--BAC51KJ0.skdump",
    "SAMSUNG_HD501LJ--CR100-12.skdump",       "ST9160821AS--3.CLH.skdump",
    "WDC_WD5000AAKS--00TMA0-12.01C01.skdump",
};

// Reads the whole file as bytes; a file that does not open gives an empty string.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A drive of a machine: its recording and drive.ini lines.
struct DriveSpec {
    // The N of PhysicalDriveN, which also names the drive's device folder.
    int unit;
    // When set, the recording is copied into the device folder as drive.skdump.
    std::string recording;  // empty: none
    // Lines added under an [ide] section of the drive's drive.ini; empty writes no drive.ini.
    std::string ini;
};

// Builds a fresh scratch machine per call and makes it the current one, so IsSmartError runs
// against it.
class SmartCheck : public ::testing::Test {
  protected:
    plat::MachinePtr Machine(std::string_view os, const std::vector<DriveSpec>& drives,
                             const std::string& extraIni = "") {
        // The counter gives each call its own machine name, PC1, PC2 and so on, within one test.
        auto m = net_.AddMachine("PC" + std::to_string(++count_), os);
        // The 9x SMART driver is always declared present; a case turns it off through extraIni.
        std::string ini =
            "[identity]\nos = " + std::string(os) + "\n[devices]\nSMARTVSD = present\n";
        for (const auto& d : drives) {
            std::string folder = "devices/PhysicalDrive" + std::to_string(d.unit) + "/";
            // Every listed drive is declared present, even one without a recording.
            ini += "PhysicalDrive" + std::to_string(d.unit) + " = present\n";
            if (!d.recording.empty())
                net_.WriteFile(m, folder + "drive.skdump",
                               ReadText(TestDataPath("smart/" + d.recording)));
            if (!d.ini.empty()) net_.WriteFile(m, folder + "drive.ini", "[ide]\n" + d.ini);
        }
        // extraIni goes after the generated lines, so it can add sections such as [devices.fail]
        // or declare a device again.
        net_.WriteFile(m, "machine.ini", ini + extraIni);
        // Called after all files are written, so the check sees the finished machine.
        net_.UseMachine(m->Name());
        return m;
    }
    ScratchNetwork net_;
    int count_ = 0;
};

// Every recording is of a healthy drive: no attribute has come down to its threshold.
TEST_F(SmartCheck, EveryRecordedDriveIsWithinItsThresholds) {
    for (const char* recording : kRecordings) {
        SCOPED_TRACE(recording);
        // The page function is checked on the raw pages before the full path, so a failure here
        // points at the attribute test rather than the device path.
        auto pages = plat::devices::ReadRecording(TestDataPath(std::string("smart/") + recording));
        ASSERT_EQ(pages["SMDT"].size(), 512u);
        ASSERT_EQ(pages["SMTH"].size(), 512u);
        EXPECT_EQ(kal::faults::FirstAttributeAtThreshold(
                      std::span<const std::uint8_t, 512>(pages["SMDT"].data(), 512),
                      std::span<const std::uint8_t, 512>(pages["SMTH"].data(), 512)),
                  0);
        // The same drive is served through PhysicalDrive0 on XP and through the 9x SMART driver on
        // 98.
        for (const char* os : {"XP", "98"}) {
            SCOPED_TRACE(os);
            Machine(os, {{0, recording, ""}});
            EXPECT_EQ(IsSmartError(0), 0);
        }
    }
}

TEST(SmartAttributes, ValueAtOrBelowARealThresholdCounts) {
    // The Samsung's page: attribute 1 at 100 over 51, 3 at 100 over 15, 4 at 100 over 0,
    // 7 at 253 over 51.
    auto pages =
        plat::devices::ReadRecording(TestDataPath("smart/SAMSUNG_HD501LJ--CR100-12.skdump"));
    // The same entry layout the page function uses: value at +3 of the value page, threshold at +1
    // of the threshold page.
    auto entry = [](int index) { return 2 + 12 * static_cast<std::size_t>(index); };
    struct Case {
        const char* name;
        // Each change rewrites one entry's value and, unless -1, its threshold; the recorded
        // identifiers stay as they are.
        std::vector<std::array<int, 3>> changes;  // index, value, threshold (-1: unchanged)
        int first;
    } cases[] = {
        {"value equal to the threshold", {{0, 51, -1}}, 1},
        {"value one above", {{0, 52, -1}}, 0},
        {"value 254 never counts", {{0, 254, 254}}, 0},
        {"threshold 0 never counts", {{2, 0, -1}}, 0},
        {"threshold 254 never counts", {{0, 100, 254}}, 0},
        {"the first of two", {{4, 40, -1}, {1, 10, -1}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies per case, so one case's changes do not carry into the next.
        auto values = pages["SMDT"], thresholds = pages["SMTH"];
        for (const auto& [index, value, threshold] : c.changes) {
            values[entry(index) + 3] = static_cast<std::uint8_t>(value);
            // A threshold of -1 leaves the recorded threshold in place.
            if (threshold >= 0) thresholds[entry(index) + 1] = static_cast<std::uint8_t>(threshold);
        }
        EXPECT_EQ(kal::faults::FirstAttributeAtThreshold(
                      std::span<const std::uint8_t, 512>(values.data(), 512),
                      std::span<const std::uint8_t, 512>(thresholds.data(), 512)),
                  c.first);
    }
}

// Each case builds its own machine and expects the code of the step that fails first.
TEST_F(SmartCheck, EachFailingStepHasItsCode) {
    const std::string samsung = "SAMSUNG_HD501LJ--CR100-12.skdump";
    const std::string seagate = "ST9160821AS--3.CLH.skdump";
    struct Case {
        // On 98 the drive argument is not used for opening, so the 98 cases with drive 0 or drive
        // 7 reach the same device.
        const char* name;
        const char* os;
        std::vector<DriveSpec> drives;
        std::string extraIni;
        // Only on XP does this pick PhysicalDrive<drive>; asking for drive 1 where only drive 0
        // exists gives the open failure.
        std::int32_t drive;
        // A refused identify still gives 0, because the check never asks for it; a drive without a
        // recording already fails at enable.
        std::int32_t result;
    } cases[] = {
        {"drive not there", "XP", {{0, samsung, ""}}, "", 1, 1002},
        {"version query fails",
         "XP",
         {{0, samsung, ""}},
         "[devices.fail]\nPhysicalDrive0 = 0x74080\n",
         0,
         1000},
        {"enable refused", "XP", {{0, samsung, "refuse = enable\n"}}, "", 0, 1001},
        {"values refused", "XP", {{0, samsung, "refuse = data\n"}}, "", 0, 1003},
        {"thresholds refused", "XP", {{0, samsung, "refuse = thresholds\n"}}, "", 0, 1004},
        {"identify refused alone", "XP", {{0, samsung, "refuse = identify\n"}}, "", 0, 0},
        {"no recording", "XP", {{0, "", ""}}, "", 0, 1001},
        {"ATAPI device only", "XP", {{0, "", "atapi = yes\n"}}, "", 0, 1005},
        {"not on the IDE bus", "XP", {{0, samsung, "position = none\n"}}, "", 0, 1005},
        {"9x: second drive refuses enable",
         "98",
         {{0, samsung, ""}, {1, seagate, "refuse = enable\n"}},
         "",
         0,
         1001},
        {"9x: second drive's thresholds refused",
         "98",
         {{0, samsung, ""}, {1, seagate, "refuse = thresholds\n"}},
         "",
         7,
         1004},
        {"9x: CD-ROM at position 2 is passed over",
         "98",
         {{0, samsung, ""}, {2, "", "atapi = yes\n"}},
         "",
         0,
         0},
        {"9x: SMART driver missing",
         "98",
         {{0, samsung, ""}},
         "[devices]\nSMARTVSD = absent\n",
         0,
         1002},
    };
    // Cases where no enabled IDE position remains, either ATAPI only or off the bus, give 1005
    // rather than 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine(c.os, c.drives, c.extraIni);
        EXPECT_EQ(IsSmartError(c.drive), c.result);
    }
}

// Each sample machine's drive is checked through IsSmartError and then through the page function
// on its recording, so both must agree with the case.
TEST_F(SmartCheck, SampleMachines) {
    const auto samples = plat::testing::SourcePath("samples/network");
    // Both sample machines are copied in before any case runs; each case only switches to its
    // machine.
    for (const char* m : {"NB-SALES01", "DT-LAB02"}) net_.CopyMachine(samples / m, m);
    struct Case {
        const char* machine;
        std::int32_t drive, result, first;
    } cases[] = {
        {"NB-SALES01", 0, 0, 0},
        {"DT-LAB02", 0, 0, 0},
        {"DT-LAB02", 1, 1, 5},  // reallocated sectors down to 140, the threshold
    };
    // The copied machines are shared across cases, so each case selects its machine before
    // calling.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " drive " + std::to_string(c.drive));
        net_.UseMachine(c.machine);
        EXPECT_EQ(IsSmartError(c.drive), c.result);
        // The recording is read from the samples folder, not from the scratch copy.
        auto pages = plat::devices::ReadRecording(
            samples / c.machine / ("devices/PhysicalDrive" + std::to_string(c.drive)) /
            "drive.skdump");
        EXPECT_EQ(kal::faults::FirstAttributeAtThreshold(
                      std::span<const std::uint8_t, 512>(pages["SMDT"].data(), 512),
                      std::span<const std::uint8_t, 512>(pages["SMTH"].data(), 512)),
                  c.first);
    }
}

}  // namespace
