// The SMBIOS-to-MIF conversion: each converted type's edge cases on hand-made structures, and
// the decoded fields of every real table as dmidecode prints them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "hwlib/romtables/kal_romtables.h"
#include "hwlib/romtables/mif_convert.h"
#include "hwlib/romtables/mif_records.h"
#include "hwlib/romtables/tests/real_tables.h"

namespace {

using namespace kal::romtables::mif;
using kal::romtables::testing::Join;
using kal::romtables::testing::Table;

// Builds one structure of `type` from its formatted area and string set through the shared test
// helper; the tests below write field offsets counted from the structure's start.
Table Structure(std::uint8_t type, Table formatted,
                std::initializer_list<const char*> strings = {}) {
    return kal::romtables::testing::MakeStructure(type, std::move(formatted), strings);
}

// Converts and returns the records, the buffer filled with 0xAA beforehand. The form that takes
// no length must make the same records whatever its unused argument holds.
template <class R>
std::vector<R> Convert(std::uint32_t type, const Table& structures, std::uint32_t count,
                       std::int32_t portKind = 0, std::uint32_t* made = nullptr) {
    // Every byte starts at 0xAA, so a field the converter never writes still reads 0xAA
    // afterwards. The memset is skipped at a count of 0, where data() may be null.
    auto filled = [&] {
        std::vector<R> records(count);
        if (count) std::memset(static_cast<void*>(records.data()), 0xAA, sizeof(R) * count);
        return records;
    };
    std::vector<R> records = filled();
    // A marker value; the length-free form's count below is compared with the one the sized form
    // leaves here.
    std::uint32_t n = 0xFFFF;
    EXPECT_EQ(ConvertSMBIOStoMIFSized(type, structures.data(),
                                      static_cast<std::uint32_t>(structures.size()), count,
                                      records.data(), portKind, &n),
              0);
    // The length-free form must ignore its length argument: 0, 1 and the largest value each have
    // to give the same count and byte-for-byte the same records as the sized form.
    for (std::uint32_t unused : {0u, 1u, 0xFFFFFFFFu}) {
        std::vector<R> unbounded = filled();
        std::uint32_t m = 0xFFFF;
        EXPECT_EQ(ConvertSMBIOStoMIF(type, structures.data(), unused, count, unbounded.data(),
                                     portKind, &m),
                  0);
        EXPECT_EQ(m, n) << unused;
        if (count) {
            EXPECT_EQ(std::memcmp(unbounded.data(), records.data(), sizeof(R) * count), 0)
                << unused;
        }
    }
    if (made) *made = n;
    return records;
}

// Strings are picked by their 1-based number in the formatted area: manufacturer 2 gives
// "KALVORN", product 1 gives "DERVIN D520", serial 3 gives "D52B2C0991", and version 0 gives an
// empty text. Bytes 8 to 23 are the UUID.
TEST(ConvertSMBIOStoMIF, SystemStringsByNumberAndTheUuidUnchanged) {
    Table formatted(25, 0);
    formatted[4] = 2;  // manufacturer: the second string
    formatted[5] = 1;
    formatted[6] = 0;  // version: none
    formatted[7] = 3;
    for (int i = 0; i < 16; ++i) formatted[8 + i] = static_cast<std::uint8_t>(0xF0 + i);
    Table system = Structure(1, formatted, {"DERVIN D520", "KALVORN", "D52B2C0991"});
    auto r = Convert<SystemRecord>(1, system, 1)[0];
    EXPECT_EQ(r.index, 0u);
    EXPECT_STREQ(r.manufacturer, "KALVORN");
    EXPECT_STREQ(r.productName, "DERVIN D520");
    EXPECT_STREQ(r.version, "");
    EXPECT_STREQ(r.serialNumber, "D52B2C0991");
    EXPECT_EQ(r.empty260[0], 0);
    EXPECT_EQ(static_cast<std::uint8_t>(r.empty260[1]), 0xAA);  // an empty field: its first byte
    // A field the type has no source for keeps the buffer's 0xAA.
    EXPECT_EQ(static_cast<std::uint8_t>(r.notWritten388[0]), 0xAA);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(r.uuid[i], 0xF0 + i);

    // An SMBIOS 2.0 structure ends before the UUID: its string bytes are not taken for one.
    Table old = Structure(1, Table(8, 0), {"x"});
    old[4] = 1;
    auto o = Convert<SystemRecord>(1, old, 1)[0];
    EXPECT_STREQ(o.manufacturer, "x");
    for (std::uint8_t b : o.uuid) EXPECT_EQ(b, 0);

    // A string longer than its field is cut to the field less its terminator; a number past
    // the strings leaves the field as it was.
    std::string longText(100, 'M');
    Table wide = Structure(1, Table(8, 0), {longText.c_str()});
    wide[4] = 1;
    wide[5] = 9;
    auto w = Convert<SystemRecord>(1, wide, 1)[0];
    // The 100 'M's come out as 63, so the manufacturer field holds 64 bytes with its terminator;
    // string number 9 has no match among the single string, so productName is not written.
    EXPECT_EQ(std::string(w.manufacturer), std::string(63, 'M'));
    EXPECT_EQ(static_cast<std::uint8_t>(w.productName[0]), 0xAA);
}

// The configuration word keeps the level in bits 0 to 2 and the write policy in bits 8 and 9:
// 0x0181 gives level 1 (Secondary) and mode 1 (Write Back), 0x0282 gives 2 and 2, and 0x0387 gives
// 7 and 3, both "Unknown".
TEST(ConvertSMBIOStoMIF, CacheConfigurationTexts) {
    struct Case {
        std::uint16_t configuration;
        const char* level;
        const char* writePolicy;
    } cases[] = {
        {0x0181, "Secondary", "Write Back"},
        {0x0080, "Primary", "Write Through"},
        {0x0282, "Tertiary", "Varies with Address"},
        {0x0387, "Unknown", "Unknown"},
    };
    for (const Case& c : cases) {
        Table formatted(19, 0);
        // The low byte of the handle at offset 2, which comes back as the record's handle.
        formatted[2] = 0x21;
        formatted[5] = static_cast<std::uint8_t>(c.configuration);
        formatted[6] = static_cast<std::uint8_t>(c.configuration >> 8);
        // The installed-size word 0x8008 has bit 15 set, which selects 64 KB granularity: 8 × 64 =
        // 512 KB.
        formatted[9] = 0x08;  // 512 KB in 64 KB units
        formatted[10] = 0x80;
        // Error correction 5, system cache type 5 and associativity 6 map to the three texts
        // checked below.
        formatted[0x10] = 5;
        formatted[0x11] = 5;
        formatted[0x12] = 6;
        auto r = Convert<CacheRecord>(7, Structure(7, formatted), 1)[0];
        EXPECT_EQ(r.handle, 0x21u);
        EXPECT_STREQ(r.level, c.level) << c.configuration;
        EXPECT_STREQ(r.writePolicy, c.writePolicy) << c.configuration;
        EXPECT_EQ(r.installedSizeKb, 512u);
        EXPECT_STREQ(r.errorCorrection, "Single Bit ECC");
        EXPECT_STREQ(r.cacheType, "Unified");
        EXPECT_STREQ(r.associativity, "Fully Associative");
    }
}

// A type-8 structure with only the external connector type at offset 7 and the port type at offset
// 8 set.
Table Port(std::uint8_t connector, std::uint8_t portType) {
    Table formatted(9, 0);
    formatted[7] = connector;
    formatted[8] = portType;
    return Structure(8, formatted);
}

TEST(ConvertSMBIOStoMIF, PortsOfOneKind) {
    // Port types 0x05 (parallel ECP/EPP), 0x09 (serial 16550A) and 0x0A (SCSI). Each kind
    // therefore matches exactly one port, and its record goes in slot 0.
    Table ports = Join({Port(5, 0x05), Port(8, 0x09), Port(0x0B, 0x0A)});
    std::uint32_t made = 0;
    auto serial = Convert<SerialPortRecord>(8, ports, 3, kSerialPorts, &made);
    EXPECT_EQ(made, 1u);
    EXPECT_EQ(serial[0].index, 0u);
    EXPECT_STREQ(serial[0].connectorType, "DB-9 pin male");
    EXPECT_STREQ(serial[0].capabilities, "");
    // The second serial record is never written because only one port qualified.
    EXPECT_EQ(static_cast<std::uint8_t>(serial[1].connectorType[0]), 0xAA);

    auto parallel = Convert<ParallelPortRecord>(8, ports, 3, kParallelPorts, &made);
    EXPECT_EQ(made, 1u);
    EXPECT_STREQ(parallel[0].connectorType, "DB-25 Female");

    // With kind 0 the count is all three structures, yet no connector text is written.
    auto none = Convert<ParallelPortRecord>(8, ports, 3, 0, &made);
    EXPECT_EQ(made, 3u);
    EXPECT_EQ(static_cast<std::uint8_t>(none[0].connectorType[0]), 0xAA);
}

TEST(ConvertSMBIOStoMIF, SlotTypesAndVoltages) {
    // Offset 6 is the slot width (5, "32 bit card") and offset 7 the current usage (4, "In Use");
    // characteristics bit 1 marks 5 V and bit 2 marks 3.3 V, so 0x06 gives both and 0x00 gives
    // none.
    auto slot = [](std::uint8_t slotType, std::uint8_t characteristics) {
        Table formatted(13, 0);
        formatted[4] = 1;
        formatted[5] = slotType;
        formatted[6] = 5;
        formatted[7] = 4;
        formatted[0x0B] = characteristics;
        return Structure(9, formatted, {"PCI1"});
    };
    auto r = Convert<SlotRecord>(
        9, Join({slot(0x06, 0x06), slot(0x12, 0x02), slot(0x10, 0x04), slot(0xA4, 0x00)}), 4);
    EXPECT_STREQ(r[0].slotType, "PCI");
    // Slot type 0x12 has no text, even when it follows a slot that had one.
    EXPECT_STREQ(r[1].slotType, "");  // also after a PCI slot
    EXPECT_STREQ(r[2].slotType, "AGP");
    EXPECT_STREQ(r[3].slotType, "PC-98/Card");
    EXPECT_STREQ(r[0].vccMixedVoltage, "3.3V and 5V support");
    EXPECT_STREQ(r[1].vccMixedVoltage, "5V support");
    EXPECT_STREQ(r[2].vccMixedVoltage, "3.3V support");
    EXPECT_STREQ(r[3].vccMixedVoltage, "");
    EXPECT_STREQ(r[0].slotWidth, "32 bit card");
    EXPECT_STREQ(r[0].currentUsage, "In Use");
    EXPECT_STREQ(r[0].designation, "PCI1");
    EXPECT_STREQ(r[3].virtualSlot, "True");
    EXPECT_EQ(r[3].index, 3u);
}

// Bit 15 of the size word selects KB rather than MB units, and the result is held in 32 bits:
// 0x8400 is 1024 KB, and 0x1000, at 4096 MB or 2^32 bytes, is held at 0xFFFFFFFF.
TEST(ConvertSMBIOStoMIF, MemoryDeviceSizes) {
    struct Case {
        std::uint16_t word;
        std::uint32_t bytes;
    } cases[] = {
        {0x8400, 1048576u},     // 1024 KB
        {0x0200, 536870912u},   // 512 MB
        {0x0FFF, 4293918720u},  // 4095 MB: the largest that fits
        {0x1000, 0xFFFFFFFFu},  // 4096 MB saturates rather than wrapping to 0
        {0x7FFF, 0xFFFFFFFFu},  // the extended size field's marker
        {0x0000, 0u},           // no module installed
    };
    for (const Case& c : cases) {
        Table formatted(0x1C, 0);
        formatted[0x0C] = static_cast<std::uint8_t>(c.word);
        formatted[0x0D] = static_cast<std::uint8_t>(c.word >> 8);
        // The type-detail word 0x0080 has only bit 7 set, and the record reports that as 7.
        formatted[0x13] = 0x80;  // synchronous
        formatted[0x10] = 1;
        formatted[0x11] = 2;
        auto r =
            Convert<MemoryDeviceRecord>(17, Structure(17, formatted, {"DIMM 0", "BANK 0"}), 1)[0];
        EXPECT_EQ(r.sizeBytes, c.bytes) << std::hex << c.word;
        EXPECT_EQ(r.typeDetail, 7u);
        EXPECT_STREQ(r.deviceLocator, "DIMM 0");
        EXPECT_STREQ(r.bankLocator, "BANK 0");
    }
}

// These types make no records: each call returns 1 and leaves both the count and the buffer as
// they were. The structure's own type byte does not matter, since the type argument decides.
TEST(ConvertSMBIOStoMIF, TypesWithoutRecords) {
    Table structure = Structure(5, Table(15, 0));
    for (std::uint32_t type : {5u, 6u, 15u, 18u, 127u}) {
        std::uint8_t buffer[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        std::uint32_t made = 77;
        EXPECT_EQ(
            ConvertSMBIOStoMIF(type, structure.data(), static_cast<std::uint32_t>(structure.size()),
                               1, buffer, 0, &made),
            1);
        EXPECT_EQ(made, 77u);
        for (std::uint8_t b : buffer) EXPECT_EQ(b, 0xAA);
    }
}

TEST(GetMIFEnumText, ByGroupAttributeAndValue) {
    using kal::romtables::GetMIFEnumText;
    EXPECT_EQ(GetMIFEnumText("DMTF|Serial Ports|003", "Connector Type", 11), "RJ-45");
    // A value outside an attribute's list gives "Unknown" for the serial connector type, but an
    // empty text for the two misses that follow.
    EXPECT_EQ(GetMIFEnumText("DMTF|Serial Ports|003", "Connector Type", 99), "Unknown");
    EXPECT_EQ(GetMIFEnumText("DMTF|Parallel Ports|003", "Connector Type", 29), "Centronics-14");
    EXPECT_EQ(GetMIFEnumText("DMTF|Pointing Device|001", "Pointing Device Interface", 8),
              "Bus mouse");
    EXPECT_EQ(GetMIFEnumText("DMTF|Pointing Device|001", "Pointing Device Interface", 9), "");
    EXPECT_EQ(GetMIFEnumText("DMTF|System Slot|004", "slot type", 4), "");
    EXPECT_EQ(GetMIFEnumText("DMTF|Portable Battery|001", "Portable Battery Device Chemistry", 6),
              "Lithium-ion");
}

// dmidecode's form of a UUID: for SMBIOS 2.6 and later the first three fields are
// little-endian.
std::string UuidText(const std::uint8_t* u, bool swapped) {
    // With `swapped`, bytes 0–3, 4–5 and 6–7 are each reversed: bytes 00 to 0f print as
    // 03020100-0504-0706-0809-0a0b0c0d0e0f.
    int order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    if (swapped) {
        int le[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        std::copy(le, le + 16, order);
    }
    std::string text;
    // Two hex digits plus the terminator that snprintf writes.
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::snprintf(hex, sizeof hex, "%02x", u[order[i]]);
        text += hex;
    }
    return text;
}

template <class R>
std::vector<R> ConvertType(const Table& table, std::uint32_t type, std::int32_t portKind = 0,
                           std::uint32_t* made = nullptr) {
    // The walk may copy every byte of the table, so `out` starts at the table's size and is then
    // cut to the bytes actually copied, before the `count` structures are converted.
    Table out(table.size());
    std::uint32_t copied = 0;
    std::uint32_t count = 0;
    GetTypeInf(table.data(), static_cast<std::int32_t>(table.size()), type, out.data(), 0, &copied,
               &count);
    out.resize(copied);
    return Convert<R>(type, out, count, portKind, made);
}

TEST(ConvertSMBIOStoMIF, DecodesEveryRealTableAsDmidecode) {
    using namespace kal::romtables::testing;
    // SCOPED_TRACE adds the table's name to any failure. An ASSERT failure returns from the whole
    // test, so it also ends the checks of every later table.
    for (const RealTable& t : RealTables()) {
        SCOPED_TRACE(t.name);
        Table table = LoadTable(t);

        auto bios = ConvertType<BiosRecord>(table, 0);
        ASSERT_EQ(bios.size(), 1u);
        EXPECT_STREQ(bios[0].vendor, t.biosVendor);

        auto system = ConvertType<SystemRecord>(table, 1);
        ASSERT_EQ(system.size(), 1u);
        EXPECT_STREQ(system[0].manufacturer, t.manufacturer);
        EXPECT_STREQ(system[0].productName, t.product);
        EXPECT_STREQ(system[0].version, t.version);
        EXPECT_STREQ(system[0].serialNumber, t.serial);
        EXPECT_EQ(UuidText(system[0].uuid, t.uuidSwapped), t.uuid);

        auto memory = ConvertType<MemoryDeviceRecord>(table, 17);
        ASSERT_EQ(memory.size(), t.memoryMb.size());
        for (std::size_t i = 0; i < memory.size(); ++i) {
            // The shift is done in 64 bits so that 4096 MB and more, for example 8192 MB, or 2^33
            // bytes, can be compared against the 0xFFFFFFFF the conversion holds such sizes at.
            std::uint64_t bytes = std::uint64_t{t.memoryMb[i]} << 20;
            EXPECT_EQ(memory[i].sizeBytes, bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : bytes) << i;
            EXPECT_EQ(memory[i].index, i);
        }

        auto slots = ConvertType<SlotRecord>(table, 9);
        ASSERT_EQ(slots.size(), t.slots.size());
        for (std::size_t i = 0; i < slots.size(); ++i) {
            EXPECT_STREQ(slots[i].designation, t.slots[i].designation);
            EXPECT_STREQ(slots[i].slotType, t.slots[i].typeText);
            EXPECT_STREQ(slots[i].currentUsage, t.slots[i].usage);
        }

        // `made` is reused for the parallel check, and every real table must yield no parallel
        // port records.
        std::uint32_t made = 0;
        auto serial = ConvertType<SerialPortRecord>(table, 8, kSerialPorts, &made);
        ASSERT_EQ(made, t.serialConnectors.size());
        for (std::size_t i = 0; i < made; ++i)
            EXPECT_STREQ(serial[i].connectorType, t.serialConnectors[i]);
        ConvertType<ParallelPortRecord>(table, 8, kParallelPorts, &made);
        EXPECT_EQ(made, 0u);
    }
}

}  // namespace
