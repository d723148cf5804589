/*
 * Finds the firmware's "$VRX" address table in physical memory and reads the blocks its entries
 * point to, with every read made one 16-bit word at a time by a firmware call. GetACPIAddr first
 * tries the table address kept in the registry. When that table is missing or its signature or
 * checksum does not hold, it scans memory in 16-byte steps and stores the address of the first
 * valid table it meets. WalkEntries then looks up one item type and may store the addresses of
 * item types 0 to 5 as registry values, which ReadBlock later reads back by value name. The
 * edition settings choose the registry key, the scan range, and whether a reply's status byte is
 * checked.
 */
#include "hwlib/fwcall/vrx.h"

#include <algorithm>
#include <cstring>

#include "hwlib/common/product_key.h"
#include "hwlib/common/reg_value.h"
#include "hwlib/fwcall/edition.h"
#include "hwlib/fwcall/records.h"
#include "platform/system/memory_status.h"

namespace kal::fwcall {
namespace {

using namespace win;

constexpr DWORD kWordReadCode = 0xFE00;
constexpr DWORD kWordReadRegister = 0x70;
// These are the signature's two halves as little-endian words, so the table starts with the bytes
// '$', 'V', 'R', 'X'.
constexpr std::uint16_t kSignatureLow = '$' | 'V' << 8;
constexpr std::uint16_t kSignatureHigh = 'R' | 'X' << 8;
constexpr const char* kVrxAdr = "VRXAdr";
constexpr const char* kBiosAddress01 = "BiosAddress01";

// The value names of item types 0 to 5.
constexpr const char* kItemValues[] = {kOwnerStringAdr, kBattery0Adr, kBattery1Adr,
                                       kTemperatureAdr, kEventLogAdr, kECResetCommandAdr};
// An entry of this type sets the caller's event-log flag, whatever item type is being sought.
constexpr DWORD kEventLogItem = 4;

// A word read; with `statusCounts` a reply whose AH is not 0 fails it even where the transport
// counted the call as done.
bool ReadWordChecked(DWORD address, std::uint16_t& word, const Handles* handles,
                     bool statusCounts) {
    FwcallRegisters in{kWordReadCode, kWordReadRegister, 0, address, 0, 0}, out{};
    if (Call(in, out, handles) != kFwcallDone) return false;
    // Bits 8 to 15 of EAX are AH. For example, EAX 0x0100 gives 1 and fails, while 0x0034 gives 0
    // and passes.
    if (statusCounts && (out.EAX >> 8 & 0xFF) != 0) return false;
    // Only the low half of ECX holds the word; the upper half is dropped.
    word = static_cast<std::uint16_t>(out.ECX & 0xFFFF);
    return true;
}

// One word of the address-table search over the caller's handles.
bool SearchWord(DWORD address, std::uint16_t& word, const Handles& handles) {
    // The status byte counts only on editions bounded by memory, so the same reply can pass the
    // search on one edition and fail it on another.
    return ReadWordChecked(address, word, &handles, kEdition.boundedByMemory);
}

enum class Header { Failed, Invalid, Valid };

// Reads the table's length and adds its words; a length that is not a multiple of 8 fails.
Header CheckVRXHeader(DWORD address, std::uint16_t& length, const Handles& handles) {
    // The signature sits at +0 and +2 and the length at +4; the length is in bytes, counted from
    // the signature and including the 8-byte header.
    if (!SearchWord(address + 4, length, handles)) return Header::Failed;
    // Entries are 8 bytes long, so a length such as 20 is refused, and the caller is left with a
    // length of 0.
    if (length % 8 != 0) {
        length = 0;
        return Header::Failed;
    }
    std::uint16_t sum = 0;
    // This is the checksum. For example, length 24 sums the 12 words at +0 to +22, and the table
    // is valid only when they add to 0 modulo 65536.
    for (DWORD i = 0; i < length / 2u; ++i) {
        std::uint16_t word;
        if (!SearchWord(address + 2 * i, word, handles)) return Header::Failed;
        sum = static_cast<std::uint16_t>(sum + word);
    }
    // Invalid means every word was read but the sum is wrong, and the scan moves past such a
    // table. Failed means a call failed, and the scan stops there.
    return sum == 0 ? Header::Valid : Header::Invalid;
}

bool ProbeVRXSignature(DWORD address, const Handles& handles) {
    std::uint16_t low, high;
    // The second word is read only when the first one matches.
    return SearchWord(address, low, handles) && low == kSignatureLow &&
           SearchWord(address + 2, high, handles) && high == kSignatureHigh;
}

// Walks the entries of the table at `address`; with `store`, writes the address of every item of
// types 0 to 5. -1 when a firmware call or a write failed, else 1 when an entry of the item type
// was found (the last one wins) and 0 when none was.
int WalkEntries(DWORD address, std::uint16_t length, DWORD itemType, bool store,
                const Handles& handles, DWORD* itemAddress, DWORD* eventLogFlag) {
    *eventLogFlag = 0;
    bool matched = false;
    // The header takes the first 8 bytes. With length 24, offsets 0 and 8 give entries at +8 and
    // +16, and a length of 8 or less gives none. The int cast keeps length 0 from wrapping to a
    // huge bound.
    for (int offset = 0; offset < static_cast<int>(length) - 8; offset += 8) {
        DWORD entry = address + 8 + static_cast<DWORD>(offset);
        std::uint16_t type;
        if (!SearchWord(entry, type, handles)) return -1;
        if (type == kEventLogItem) *eventLogFlag = 1;
        // Only the low 16 bits of itemType are compared with the entry's type word.
        if (type == (itemType & 0xFFFF)) {
            std::uint16_t unused, low, high;
            // The word at +2 is read but not used; the item address is the 32-bit value at +4, low
            // word first.
            if (!SearchWord(entry + 2, unused, handles) || !SearchWord(entry + 4, low, handles) ||
                !SearchWord(entry + 6, high, handles))
                return -1;
            *itemAddress = static_cast<DWORD>(low) | static_cast<DWORD>(high) << 16;
            // A later match overwrites itemAddress, so the last matching entry wins.
            matched = true;
        }
        // Every entry of types 0 to 5 is stored, not only the one sought, and the type is the
        // index into kItemValues.
        if (store && type < std::size(kItemValues)) {
            std::uint8_t bytes[4];
            // An entry whose four bytes cannot be read is skipped rather than ending the walk.
            if (ReadMemory32(entry + 4, bytes, 4)) {
                DWORD item;
                std::memcpy(&item, bytes, 4);
                if (!WriteAddress(kVrxSubkey, kItemValues[type], item)) return -1;
            }
        }
    }
    return matched ? 1 : 0;
}

}  // namespace

bool ReadAddress(const char* subkey, const char* valueName, DWORD& value) {
    // The size goes in as the buffer's room and comes back as the stored value's size, which the
    // check below needs to be exactly 4.
    DWORD type = 0, size = sizeof value;
    BYTE data[sizeof value];
    std::int32_t failed =
        kEdition.versionSubkey
            ? common::ReadVersionValue(HKEY_LOCAL_MACHINE, subkey, valueName, &type, data, &size)
            : common::GetRegValue(HKEY_LOCAL_MACHINE, kEdition.fixedKey, valueName, &type, data,
                                  &size);
    // Any type will do, as long as the value is the four bytes of an address.
    if (failed != 0 || size != sizeof value) return false;
    std::memcpy(&value, data, sizeof value);
    return true;
}

bool WriteAddress(const char* subkey, const char* valueName, DWORD value) {
    BYTE data[sizeof value];
    std::memcpy(data, &value, sizeof value);
    // The value is always written as REG_DWORD, while ReadAddress accepts any type that holds 4
    // bytes.
    std::int32_t failed = kEdition.versionSubkey
                              ? common::WriteVersionValue(HKEY_LOCAL_MACHINE, subkey, valueName,
                                                          REG_DWORD, data, sizeof data)
                              : common::SetRegValue(HKEY_LOCAL_MACHINE, kEdition.fixedKey,
                                                    valueName, REG_DWORD, data, sizeof data);
    return failed == 0;
}

bool ReadWord(DWORD address, std::uint16_t& word, const Handles* handles) {
    // Plain reads ignore AH; only the transport's result decides.
    return ReadWordChecked(address, word, handles, false);
}

bool ReadMemory32(DWORD address, std::uint8_t* buffer, DWORD length, const Handles* handles) {
    std::uint16_t word;
    // Each word gives two bytes, low byte first. For example, length 5 fills bytes 0 to 3 from the
    // words at +0 and +2.
    for (DWORD i = 0; i < length / 2; ++i) {
        if (!ReadWord(address + 2 * i, word, handles)) return false;
        buffer[2 * i] = static_cast<std::uint8_t>(word & 0xFF);
        buffer[2 * i + 1] = static_cast<std::uint8_t>(word >> 8);
    }
    if (length % 2 != 0) {
        // For length 5, the word at +4 supplies byte 4 from its low byte, and its high byte is
        // dropped. Length 0 reads nothing and returns true.
        if (!ReadWord(address + length - 1, word, handles)) return false;
        buffer[length - 1] = static_cast<std::uint8_t>(word & 0xFF);
    }
    return true;
}

std::int32_t GetACPIAddr(DWORD itemType, DWORD* itemAddress, const Handles& handles,
                         DWORD* eventLogFlag) {
    DWORD stored;
    std::uint16_t length = 0;
    // The stored address is used only when its signature and checksum hold; otherwise, including
    // when no value is stored, the code falls through to the scan.
    if (ReadAddress(kVrxSubkey, kVrxAdr, stored) && ProbeVRXSignature(stored, handles) &&
        CheckVRXHeader(stored, length, handles) == Header::Valid) {
        // On the stored table, storing item addresses depends on the edition, and the table
        // address itself is not rewritten.
        int found = WalkEntries(stored, length, itemType, kEdition.rewriteOnStoredTable, handles,
                                itemAddress, eventLogFlag);
        // A walk that returns -1 also gives 0 here.
        return found == 1 ? 1 : 0;
    }
    // The scan ends at the first call that fails: past the end of memory the firmware refuses.
    std::uint64_t last = kEdition.scanTo;
    // The last address is capped at total physical memory minus one; for example, 512 MiB caps it
    // at 0x1FFFFFFF. A total of zero returns before the subtraction could wrap.
    if (kEdition.boundedByMemory) {
        MEMORYSTATUS memory{};
        GlobalMemoryStatus(&memory);
        if (memory.dwTotalPhys == 0) return 0;
        last = std::min<std::uint64_t>(last, memory.dwTotalPhys - 1);
    }
    // The counter is 64-bit, so a last address near 0xFFFFFFFF ends the loop instead of wrapping.
    // Only addresses 16 apart from scanFrom are tried.
    for (std::uint64_t candidate = kEdition.scanFrom; candidate <= last; candidate += 16) {
        DWORD address = static_cast<DWORD>(candidate);
        std::uint16_t word;
        if (!SearchWord(address, word, handles)) return 0;
        if (word != kSignatureLow) continue;
        if (!SearchWord(address + 2, word, handles)) return 0;
        if (word != kSignatureHigh) continue;
        Header header = CheckVRXHeader(address, length, handles);
        // A failed header read ends the scan like any other failed call, while a wrong checksum
        // only moves on to the next candidate.
        if (header == Header::Failed) return 0;
        if (header == Header::Invalid) continue;
        // The table address is stored before the walk, so it is kept even when the walk then
        // fails. Item addresses are always stored here.
        if (!WriteAddress(kVrxSubkey, kVrxAdr, address)) return 0;
        return WalkEntries(address, length, itemType, true, handles, itemAddress, eventLogFlag) == 1
                   ? 1
                   : 0;
    }
    return 0;
}

std::optional<ItemSpan> LookUpItemCode(DWORD code) {
    auto span = [](std::size_t offset, std::size_t length) {
        return ItemSpan{static_cast<DWORD>(offset), static_cast<DWORD>(length)};
    };
    switch (code) {
        case 0:
            return span(0, sizeof(OwnerStringInf));
        case 1:
        case 2:
        case 512:
            // Codes 1, 2 and 512 all read the whole battery record.
            return span(0, sizeof(BatteryInf));
        case 3:
            return span(0, sizeof(TemperatureInf));
        case 256:
            return span(offsetof(BatteryInf, ModelNumber), 13);
        case 257:
            return span(offsetof(BatteryInf, SerialNumber), 11);
        case 258:
            return span(offsetof(BatteryInf, BatteryType), 9);
        case 273:
            return span(offsetof(BatteryInf, OEMInformation), 1);
        case 4096:
            // Code 4096 reads the single byte at the block's start.
            return span(0, 1);
        default:
            break;
    }
    // The fourteen 32-bit fields from PowerUnit on.
    if (code >= 259 && code <= 272)
        return span(offsetof(BatteryInf, PowerUnit) + 4 * (code - 259), 4);
    return std::nullopt;
}

std::int32_t GetAccACPITemp(DWORD code, std::uint8_t* buffer) {
    DWORD base;
    // The base comes from the BiosAddress01 value, not from any address the walk stores.
    if (!ReadAddress(kVrxSubkey, kBiosAddress01, base)) return 0;
    auto item = LookUpItemCode(code);
    // An unknown code or a null buffer returns 0 without any read.
    if (!item || !buffer) return 0;
    return ReadMemory32(base + item->offset, buffer, item->length) ? 1 : 0;
}

std::int32_t ReadBlock(const char* valueName, std::int32_t adjust, void* buffer, DWORD length) {
    DWORD address;
    // A null buffer with zero length is allowed: nothing is read, and the result is 0 whenever the
    // value exists.
    if (!ReadAddress(kVrxSubkey, valueName, address) || (!buffer && length)) return 1;
    // The signed adjust wraps modulo 2^32 in the cast, so adjust -4 on address 0x1000 reads from
    // 0x0FFC.
    return ReadMemory32(address + static_cast<DWORD>(adjust), static_cast<std::uint8_t*>(buffer),
                        length)
               ? 0
               : 1;
}

}  // namespace kal::fwcall
