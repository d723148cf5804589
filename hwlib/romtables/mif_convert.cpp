/*
 * Turns consecutive SMBIOS structures of one type into fixed-layout MIF records. ConvertStructures
 * finds the type in kConversions, which pairs each served type with its record size and a Write<R>
 * instance, then walks the structures with GetSMBIOSStructureSize and hands each one, wrapped in a
 * bounds-checked Structure view, to the writer. The writer copies the target record out of the
 * caller's buffer, lets the matching Fill overload set fields from raw bytes, string-set entries
 * (GetSMBIOSString) or enumeration texts (GetMIFEnumText), and copies it back. Type 8 instead
 * picks its writer from the port kind and packs only structures whose port type matches.
 */
#include "hwlib/romtables/mif_convert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>

#include "hwlib/romtables/mif_records.h"

namespace kal::romtables {

namespace {

using namespace mif;

// ---- enumeration texts ------------------------------------------------------------------

struct EnumText {
    std::uint32_t value;
    std::string_view text;
};

// Key for GetMIFEnumText: the group and attribute pair must match the strings the Fill functions
// pass exactly; `otherwise` is the text for a value the list lacks.
struct EnumTable {
    std::string_view group;
    std::string_view attribute;
    std::span<const EnumText> texts;
    std::string_view otherwise;
};

// Group names are compared as whole strings, so the same attribute name, Connector Type, under two
// groups selects two different lists.
constexpr std::string_view kCacheGroup = "DMTF|System Cache|003";
constexpr std::string_view kParallelGroup = "DMTF|Parallel Ports|003";
constexpr std::string_view kSerialGroup = "DMTF|Serial Ports|003";
constexpr std::string_view kSlotGroup = "DMTF|System Slot|004";
constexpr std::string_view kPointingGroup = "DMTF|Pointing Device|001";
constexpr std::string_view kBatteryGroup = "DMTF|Portable Battery|001";

constexpr EnumText kCacheLevel[] = {
    {1, "Other"}, {2, "Unknown"}, {3, "Primary"}, {4, "Secondary"}, {5, "Tertiary"}};
constexpr EnumText kCacheWritePolicy[] = {{1, "Other"},
                                          {2, "Unknown"},
                                          {3, "Write Back"},
                                          {4, "Write Through"},
                                          {5, "Varies with Address"}};
constexpr EnumText kCacheErrorCorrection[] = {{1, "Other"},          {2, "Unknown"},
                                              {3, "None"},           {4, "Parity"},
                                              {5, "Single Bit ECC"}, {6, "MultiBit ECC"}};
constexpr EnumText kCacheType[] = {
    {1, "Other"}, {2, "Unknown"}, {3, "Instruction"}, {4, "Data"}, {5, "Unified"}};
constexpr EnumText kAssociativity[] = {{1, "Other"},
                                       {2, "Unknown"},
                                       {3, "Direct Mapped"},
                                       {4, "2-way Set-Associative"},
                                       {5, "4-way Set-Associative"},
                                       {6, "Fully Associative"}};
// Connector values not listed here, such as 0 or 6, give the table's fallback text Unknown rather
// than an empty field.
constexpr EnumText kParallelConnector[] = {{1, "Centronics"},   {2, "Mini-Centronics"},
                                           {3, "Proprietary"},  {4, "DB-25 Male"},
                                           {5, "DB-25 Female"}, {29, "Centronics-14"}};
constexpr EnumText kSerialConnector[] = {{3, "Proprietary"},
                                         {4, "DB-25 pin male"},
                                         {5, "DB-25 pin female"},
                                         {8, "DB-9 pin male"},
                                         {9, "DB-9 pin female"},
                                         {10, "RJ-11"},
                                         {11, "RJ-45"},
                                         {20, "Circular DIN-8 male"},
                                         {21, "Circular DIN-8 female"},
                                         {29, "Mini-Centronics Type-14"},
                                         {30, "Mini-Centronics Type-26"}};
constexpr EnumText kSerialCapabilities[] = {{1, "Other"},
                                            {2, "Unknown"},
                                            {3, "XT/AT compatible"},
                                            {4, "16450 compatible"},
                                            {5, "16550 compatible"},
                                            {6, "16550A compatible"},
                                            {160, "8251 compatible"},
                                            {161, "8251FIFO compatible"}};
constexpr EnumText kSlotType[] = {{1, "ISA"},
                                  {2, "MCA"},
                                  {3, "EISA"},
                                  {4, "PCI"},
                                  {5, "PC Card(PCMCIA)"},
                                  {6, "VL"},
                                  {7, "NuBus"},
                                  {8, "AGP"},
                                  {9, "PC-98/C20"},
                                  {10, "PC-98/C24"},
                                  {11, "PC-98/E"},
                                  {12, "PC-98/Local Bus"},
                                  {13, "PC-98/Card"}};
constexpr EnumText kSlotWidth[] = {{1, "Other"},       {2, "Unknown"},     {3, "8 bit card"},
                                   {4, "16 bit card"}, {5, "32 bit card"}, {6, "64 bit card"},
                                   {7, "128 bit card"}};
constexpr EnumText kCurrentUsage[] = {
    {1, "Other"}, {2, "Unknown"}, {3, "Available"}, {4, "In Use"}};
// Fill(SlotRecord) always passes 2, so every slot record reads True.
constexpr EnumText kVirtualSlot[] = {{1, "False"}, {2, "True"}, {3, "Unknown"}};
// Indexed by the two-bit value Fill(SlotRecord) builds from the slot characteristics byte; 0, the
// value when neither bit is set, has no text and leaves the field empty.
constexpr EnumText kVccMixedVoltage[] = {
    {1, "3.3V support"}, {2, "5V support"}, {3, "3.3V and 5V support"}};
constexpr EnumText kPointingType[] = {{1, "Other"},      {2, "Unknown"},     {3, "Mouse"},
                                      {4, "Track Ball"}, {5, "Track Point"}, {6, "Glide Point"},
                                      {7, "Touch Pad"}};
// Values 7 and 8 share one text, so a record cannot tell them apart.
constexpr EnumText kPointingInterface[] = {{1, "Other"},
                                           {2, "Unknown"},
                                           {3, "Serial"},
                                           {4, "PS/2"},
                                           {5, "Infrared"},
                                           {6, "HP-HIL"},
                                           {7, "Bus mouse"},
                                           {8, "Bus mouse"},
                                           {160, "Bus mouse DB-9"},
                                           {161, "Bus mouse micro-DIN"},
                                           {162, "USB"}};
constexpr EnumText kBatteryChemistry[] = {{1, "Other"},
                                          {2, "Unknown"},
                                          {3, "Lead Acid"},
                                          {4, "Nickel Cadmium"},
                                          {5, "Nickel Metal Hydride"},
                                          {6, "Lithium-ion"},
                                          {7, "Zinc air"},
                                          {8, "Lithium Polymer"}};

// Searched in order and the first entry with the right group and attribute wins; only the two
// connector lists fall back to Unknown, the rest to an empty text.
constexpr EnumTable kEnumTables[] = {
    {kCacheGroup, "System Cache Level", kCacheLevel, ""},
    {kCacheGroup, "System Cache Write Policy", kCacheWritePolicy, ""},
    {kCacheGroup, "System Cache Error Correction", kCacheErrorCorrection, ""},
    {kCacheGroup, "System Cache Type", kCacheType, ""},
    {kCacheGroup, "Associativity", kAssociativity, ""},
    {kParallelGroup, "Connector Type", kParallelConnector, "Unknown"},
    {kSerialGroup, "Connector Type", kSerialConnector, "Unknown"},
    {kSerialGroup, "Serial Port Capabilities", kSerialCapabilities, ""},
    {kSlotGroup, "Slot Type", kSlotType, ""},
    {kSlotGroup, "Slot Width", kSlotWidth, ""},
    {kSlotGroup, "Current Usage", kCurrentUsage, ""},
    {kSlotGroup, "Virtual Slot", kVirtualSlot, ""},
    {kSlotGroup, "Vcc Mixed Voltage Support", kVccMixedVoltage, ""},
    {kPointingGroup, "Pointing Device Type", kPointingType, ""},
    {kPointingGroup, "Pointing Device Interface", kPointingInterface, ""},
    {kBatteryGroup, "Portable Battery Device Chemistry", kBatteryChemistry, ""},
};

// ---- value mappings -----------------------------------------------------------------------

// Source values from..to become first, first + 1, ...
struct RangeMap {
    std::uint32_t from;
    std::uint32_t to;
    std::uint32_t first;
};

// SMBIOS slot types to the MIF's slot-type values; others have no MIF value.
constexpr RangeMap kSlotTypeMap[] = {{3, 8, 1},   {13, 13, 7}, {15, 15, 8},
                                     {16, 16, 8}, {17, 17, 8}, {160, 164, 9}};
// Memory-array locations the MIF shares with SMBIOS are kept; 10 moves, others are unknown (2).
constexpr RangeMap kArrayLocationMap[] = {{1, 1, 1}, {3, 9, 3}, {10, 10, 16}, {160, 163, 160}};
// Returned for 0, 2 and every value outside the listed ranges, e.g. 11 or 200.
constexpr std::uint32_t kArrayLocationOther = 2;

// The first range that contains `value` decides. With kSlotTypeMap, 5 lies in 3..8 and becomes 1 +
// (5 - 3) = 3 (EISA), 162 lies in 160..164 and becomes 9 + 2 = 11, and 2 matches no range and
// returns `otherwise`.
constexpr std::uint32_t Map(std::span<const RangeMap> map, std::uint32_t value,
                            std::uint32_t otherwise) {
    for (const RangeMap& r : map)
        if (value >= r.from && value <= r.to) return r.first + (value - r.from);
    return otherwise;
}

// MIF values by the low bits of SMBIOS's codes.
constexpr std::array<std::uint32_t, 8> kProcessorStatus = {2, 3, 4, 5, 6, 1, 1, 1};
// Indexed by bits 0 to 2 of the cache configuration word: 0 gives 3 (Primary), 1 gives 4
// (Secondary), 2 gives 5 (Tertiary) and 3 to 7 give 2 (Unknown).
constexpr std::array<std::uint32_t, 8> kCacheLevelOf = {3, 4, 5, 2, 2, 2, 2, 2};
// Indexed by bits 8 and 9 of that word: 0 gives 4 (Write Through), 1 gives 3 (Write Back), 2 gives
// 5 (Varies with Address), 3 gives 2 (Unknown).
constexpr std::array<std::uint32_t, 4> kWritePolicyOf = {4, 3, 5, 2};

// ---- one structure --------------------------------------------------------------------------

// Reads of the formatted area: a field beyond the structure's own length (an older SMBIOS
// version's shorter structure) reads as 0 rather than as its string bytes.
class Structure {
  public:
    // The length byte at offset 1 is capped at the span's size, so a length claiming more than the
    // structure holds cannot lead a read past it; the span must hold at least two bytes for that
    // byte to exist.
    explicit Structure(Bytes bytes)
        : bytes_(bytes), formatted_(std::min<std::size_t>(bytes[1], bytes.size())) {}

    std::uint32_t Byte(std::size_t at) const { return at < formatted_ ? bytes_[at] : 0; }
    // Little-endian; a word straddling the formatted end keeps its low byte and reads 0 for the
    // high one.
    std::uint32_t Word(std::size_t at) const { return Byte(at) | Byte(at + 1) << 8; }
    std::uint32_t Dword(std::size_t at) const { return Word(at) | Word(at + 2) << 16; }

    // The string whose number stands at `at`.
    void String(std::size_t at, char* field, std::size_t width) const {
        // A string number outside the formatted area reads as 0, which GetSMBIOSString answers by
        // emptying the field.
        GetSMBIOSString(bytes_, static_cast<std::uint8_t>(Byte(at)), field, width);
    }

  private:
    Bytes bytes_;
    // How many leading bytes Byte, Word and Dword may return; anything at or past it reads as 0.
    std::size_t formatted_;
};

// Copies at most N - 1 characters and always ends with NUL: a 20-character text in a 16-byte field
// keeps its first 15.
template <std::size_t N>
void PutText(char (&field)[N], std::string_view text) {
    std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// Only the first byte is cleared; the rest of the field keeps the bytes Write copied in from the
// caller's buffer.
template <std::size_t N>
void Empty(char (&field)[N]) {
    field[0] = '\0';
}

template <std::size_t N>
void Zero(std::uint32_t (&field)[N]) {
    std::fill(field, field + N, 0u);
}

// An unlisted value gives the table's fallback and an unknown group and attribute pair gives an
// empty view, so the field ends up empty or Unknown.
template <std::size_t N>
void Enum(char (&field)[N], std::string_view group, std::string_view attribute,
          std::uint32_t value) {
    PutText(field, GetMIFEnumText(group, attribute, value));
}

// Passes the whole field width, so the text is cut to N - 1 characters.
template <std::size_t N>
void String(char (&field)[N], const Structure& s, std::size_t at) {
    s.String(at, field, N);
}

// ---- records ------------------------------------------------------------------------------

void Fill(BiosRecord& r, const Structure& s, std::uint32_t index) {
    r.index = index;
    String(r.vendor, s, 4);
    String(r.version, s, 5);
    // Byte 9 counts 64 KB blocks less one: 0x0F gives (15 + 1) * 64 = 1024 KB, and a structure too
    // short to hold it gives 64.
    r.romSizeKb = (s.Byte(9) + 1) * 64;
    Zero(r.zero136);
    Empty(r.empty152);
    String(r.releaseDate, s, 8);
    r.one = 1;
}

void Fill(SystemRecord& r, const Structure& s, std::uint32_t index) {
    r.index = index;
    String(r.manufacturer, s, 4);
    String(r.productName, s, 5);
    String(r.version, s, 6);
    String(r.serialNumber, s, 7);
    Empty(r.empty260);
    Empty(r.empty324);
    for (std::size_t i = 0; i < sizeof r.uuid; ++i)
        r.uuid[i] = static_cast<std::uint8_t>(s.Byte(8 + i));
}

void Fill(BaseBoardRecord& r, const Structure& s, std::uint32_t index) {
    r.index = index;
    String(r.manufacturer, s, 4);
    String(r.product, s, 5);
    String(r.version, s, 6);
    String(r.serialNumber, s, 7);
}

void Fill(EnclosureRecord& r, const Structure& s, std::uint32_t index) {
    r.index = index;
    // Bits 0 to 6 of byte 5 are the chassis type and bit 7, read again below, is the lock flag:
    // 0x83 gives type 3 and lock 1.
    r.chassisType = s.Byte(5) & 0x7F;
    String(r.assetTag, s, 8);
    r.chassisLock = (s.Byte(5) & 0x80) ? 1 : 0;
    r.bootUpState = s.Byte(9);
    r.powerSupplyState = s.Byte(0x0A);
    r.thermalState = s.Byte(0x0B);
    Zero(r.zero88);
    r.indexPlusOne = index + 1;
    Empty(r.empty100);
    Empty(r.empty164);
    r.securityStatus = s.Byte(0x0C);
}

void Fill(ProcessorRecord& r, const Structure& s, std::uint32_t index) {
    r.index = index;
    r.processorType = s.Byte(5);
    r.family = s.Byte(6);
    String(r.version, s, 0x10);
    r.maxSpeed = s.Word(0x14);
    r.currentSpeed = s.Word(0x16);
    r.upgrade = s.Byte(0x19);
    Zero(r.zero88);
    r.l1CacheHandle = s.Word(0x1A);
    r.l2CacheHandle = s.Word(0x1C);
    r.l3CacheHandle = s.Word(0x1E);
    // kProcessorStatus is indexed by the low three bits of byte 0x18: 0 to 4 give 2 to 6, and 5 to
    // 7 all give 1; e.g. 0x41 gives 3.
    r.status = kProcessorStatus[s.Byte(0x18) & 7];
}

// The index argument is not used: a cache record begins with the structure's handle instead.
void Fill(CacheRecord& r, const Structure& s, std::uint32_t) {
    r.handle = s.Word(2);
    std::uint32_t configuration = s.Word(5);
    Enum(r.level, kCacheGroup, "System Cache Level", kCacheLevelOf[configuration & 7]);
    r.speed = s.Byte(0x0F);
    std::uint32_t installed = s.Word(9);
    // Bit 15 of the installed-size word selects 64 KB units: 0x8010 gives 16 * 64 = 1024 KB, while
    // 0x0200 is taken as 512 KB as it stands.
    r.installedSizeKb = (installed & 0x8000) ? (installed & 0x7FFF) * 64 : installed;
    Enum(r.writePolicy, kCacheGroup, "System Cache Write Policy",
         kWritePolicyOf[(configuration >> 8) & 3]);
    // Error correction, cache type and associativity pass their raw byte as the enumeration value,
    // so a byte the list lacks leaves an empty text.
    Enum(r.errorCorrection, kCacheGroup, "System Cache Error Correction", s.Byte(0x10));
    Zero(r.zero92);
    Enum(r.cacheType, kCacheGroup, "System Cache Type", s.Byte(0x11));
    r.zero116 = 0;
    Empty(r.empty120);
    Empty(r.empty184);
    Empty(r.empty248);
    r.zero280 = 0;
    Enum(r.associativity, kCacheGroup, "Associativity", s.Byte(0x12));
}

void Fill(ParallelPortRecord& r, const Structure& s, std::uint32_t index) {
    r.index = index;
    Zero(r.zero4);
    Empty(r.deviceId);
    Enum(r.connectorType, kParallelGroup, "Connector Type", s.Byte(7));
    Empty(r.empty80);
    Empty(r.empty112);
    Zero(r.zero120);
    Empty(r.empty128);
}

void Fill(SerialPortRecord& r, const Structure& s, std::uint32_t index) {
    r.index = index;
    Zero(r.zero4);
    Empty(r.deviceId);
    Enum(r.connectorType, kSerialGroup, "Connector Type", s.Byte(7));
    r.zero80 = 0;
    // Value 0 is not in the capability list and the list has no fallback, so this field is always
    // written empty.
    Enum(r.capabilities, kSerialGroup, "Serial Port Capabilities", 0);
    r.zero116 = 0;
    Empty(r.empty120);
}

void Fill(SlotRecord& r, const Structure& s, std::uint32_t index) {
    r.index = index;
    // An SMBIOS slot type with no mapped value becomes 0, which kSlotType lacks, leaving the
    // slot-type text empty.
    Enum(r.slotType, kSlotGroup, "Slot Type", Map(kSlotTypeMap, s.Byte(5), 0));
    Enum(r.slotWidth, kSlotGroup, "Slot Width", s.Byte(6));
    Enum(r.currentUsage, kSlotGroup, "Current Usage", s.Byte(7));
    String(r.designation, s, 4);
    Empty(r.empty260);
    Enum(r.virtualSlot, kSlotGroup, "Virtual Slot", 2);
    r.zero292 = 0;
    std::uint32_t characteristics = s.Byte(0x0B);
    // Bit 1 of the characteristics byte adds 2 (5V) and bit 2 adds 1 (3.3V): 0x06 gives 3, 3.3V
    // and 5V support, and neither bit gives 0, an empty text.
    std::uint32_t vcc = ((characteristics & 0x02) ? 2 : 0) | ((characteristics & 0x04) ? 1 : 0);
    Enum(r.vccMixedVoltage, kSlotGroup, "Vcc Mixed Voltage Support", vcc);
    Empty(r.empty328);
    r.zero360 = 0;
}

void Fill(MemoryArrayRecord& r, const Structure& s, std::uint32_t index) {
    r.index = index;
    r.handle = s.Word(2);
    // 10 becomes 16, 1, 3 to 9 and 160 to 163 keep their value, and anything else becomes 2.
    r.location = Map(kArrayLocationMap, s.Byte(4), kArrayLocationOther);
    r.use = s.Byte(5);
    // Four little-endian bytes from offset 7; bytes past the structure's length read as 0.
    r.maxCapacity = s.Dword(7);
    r.deviceCount = s.Word(0x0D);
    r.zero24 = 0;
    r.errorCorrection = s.Byte(6);
    Empty(r.empty32);
    Empty(r.empty64);
    Empty(r.empty192);
    r.zero208 = 0;
    Empty(r.empty212);
    Empty(r.empty276);
    Zero(r.zero340);
}

// Bytes of a memory device. A device of 4096 MB or more does not fit the record's 32 bits: it
// saturates rather than wrapping to a small size (the extended size field of newer tables only
// ever describes 32 GB or more, so it saturates too).
std::uint32_t MemoryDeviceBytes(const Structure& s) {
    constexpr std::uint64_t kKb = 1024;
    constexpr std::uint64_t kMb = 1024 * 1024;
    std::uint32_t word = s.Word(0x0C);
    // Bit 15 selects KB units, otherwise MB: 0x8200 gives 512 KB = 524288 bytes, 2048 gives 2^31
    // bytes, and 4096 gives 2^32, clamped to 4294967295; the 64-bit product keeps the clamp from
    // seeing a wrapped value.
    std::uint64_t bytes = (word & 0x8000) ? (word & 0x7FFF) * kKb : word * kMb;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max()));
}

// The number of the highest set bit among bits 1 to 12; 2 when none is set.
std::uint32_t TypeDetail(std::uint32_t word) {
    // The loop stops after bit 1, so the unsigned counter never wraps below 0. Example: 0x0080
    // gives 7, 0x1080 gives 12, and 0x0001, with only bit 0 set, gives 2.
    for (std::uint32_t bit = 12; bit >= 1; --bit)
        if (word & (1u << bit)) return bit;
    return 2;
}

void Fill(MemoryDeviceRecord& r, const Structure& s, std::uint32_t index) {
    r.index = index;
    r.handle = s.Word(2);
    r.arrayHandle = s.Word(4);
    String(r.deviceLocator, s, 0x10);
    String(r.bankLocator, s, 0x11);
    r.sizeBytes = MemoryDeviceBytes(s);
    r.formFactor = s.Byte(0x0E);
    r.totalWidth = s.Word(8);
    r.dataWidth = s.Word(0x0A);
    r.memoryType = s.Byte(0x12);
    r.typeDetail = TypeDetail(s.Word(0x13));
    r.deviceSet = s.Byte(0x0F);
    Empty(r.empty168);
    Empty(r.empty232);
    Empty(r.empty296);
    Empty(r.empty424);
    r.zero440 = 0;
    Empty(r.empty444);
    Empty(r.empty508);
    Zero(r.zero572);
}

void Fill(ArrayMappedAddressRecord& r, const Structure& s, std::uint32_t index) {
    r.index = index;
    r.handle = s.Word(2);
    r.arrayHandle = s.Word(0x0C);
    r.startingAddress = s.Dword(4);
    r.endingAddress = s.Dword(8);
    r.zero20 = 0;
    r.partitionWidth = s.Byte(0x0E);
    r.zero28 = 0;
}

void Fill(DeviceMappedAddressRecord& r, const Structure& s, std::uint32_t index) {
    r.index = index;
    r.handle = s.Word(2);
    r.deviceHandle = s.Word(0x0C);
    r.arrayMappedAddressHandle = s.Word(0x0E);
    r.startingAddress = s.Dword(4);
    r.endingAddress = s.Dword(8);
    r.partitionRowPosition = s.Byte(0x10);
    r.interleavePosition = s.Byte(0x11);
    r.interleavedDataDepth = s.Byte(0x12);
}

void Fill(PointingDeviceRecord& r, const Structure& s, std::uint32_t index) {
    r.index = index;
    Enum(r.deviceType, kPointingGroup, "Pointing Device Type", s.Byte(4));
    Enum(r.deviceInterface, kPointingGroup, "Pointing Device Interface", s.Byte(5));
    r.zero52 = 0;
    r.buttons = s.Byte(6);
    Empty(r.empty60);
    Empty(r.empty124);
    Empty(r.empty188);
    Zero(r.zero252);
    Empty(r.empty260);
}

void Fill(BatteryRecord& r, const Structure& s, std::uint32_t index) {
    r.index = index;
    String(r.location, s, 4);
    String(r.manufacturer, s, 5);
    String(r.manufactureDate, s, 6);
    String(r.serialNumber, s, 7);
    String(r.deviceName, s, 8);
    Enum(r.chemistry, kBatteryGroup, "Portable Battery Device Chemistry", s.Byte(9));
    r.designCapacity = s.Word(0x0A);
    r.designVoltage = s.Word(0x0C);
    String(r.sbdsVersion, s, 0x0E);
    Zero(r.zero428);
    r.maxError = s.Byte(0x0F);
    Zero(r.zero472);
}

// Fills record `slot` of an array of R in the caller's buffer, keeping the bytes no row names.
template <class R>
void Write(void* records, std::uint32_t slot, const Structure& s, std::uint32_t index) {
    // The offset is computed in size_t, so slot 3 of 316-byte cache records lands at 948 and a
    // large slot number does not wrap in 32 bits.
    auto* at = static_cast<unsigned char*>(records) + std::size_t{slot} * sizeof(R);
    R r;
    // The record is copied out first so fields no Fill sets keep the caller's bytes, and working
    // on a local copy avoids touching a packed record at an arbitrary buffer address in place.
    std::memcpy(&r, at, sizeof r);
    Fill(r, s, index);
    std::memcpy(at, &r, sizeof r);
}

using Writer = void (*)(void*, std::uint32_t, const Structure&, std::uint32_t);

// `size` is the per-record stride callers size their buffers by through MIFRecordSize.
struct Conversion {
    std::uint32_t type;
    std::size_t size;
    Writer write;
};

// Taking the type and record type together keeps each entry's size and writer from naming
// different records.
template <std::uint32_t Type, class R>
constexpr Conversion Of() {
    return {Type, sizeof(R), &Write<R>};
}

constexpr Conversion kConversions[] = {
    Of<0, BiosRecord>(),
    Of<1, SystemRecord>(),
    Of<2, BaseBoardRecord>(),
    Of<3, EnclosureRecord>(),
    Of<4, ProcessorRecord>(),
    Of<7, CacheRecord>(),
    Of<8, ParallelPortRecord>(),  // the larger port record; the kind chooses the writer
    Of<9, SlotRecord>(),
    Of<16, MemoryArrayRecord>(),
    Of<17, MemoryDeviceRecord>(),
    Of<19, ArrayMappedAddressRecord>(),
    Of<20, DeviceMappedAddressRecord>(),
    Of<21, PointingDeviceRecord>(),
    Of<22, BatteryRecord>(),
};

// Linear search of kConversions; types such as 5, 6, 18 or 23 find nothing and give nullptr.
const Conversion* Find(std::uint32_t type) {
    for (const Conversion& c : kConversions)
        if (c.type == type) return &c;
    return nullptr;
}

// The port kind of a port-connector structure by its port type.
std::int32_t PortKindOf(std::uint32_t portType) {
    // The caller passes structure byte 8; the 0 returned for any other port type matches neither
    // kind, so such a structure is skipped.
    if (portType >= 1 && portType <= 5) return kParallelPorts;
    if (portType >= 6 && portType <= 9) return kSerialPorts;
    return 0;
}

}  // namespace

// 0 marks a type ConvertStructures would reject with 1.
std::size_t MIFRecordSize(std::uint32_t type) {
    const Conversion* c = Find(type);
    return c ? c->size : 0;
}

std::int32_t ConvertStructures(std::uint32_t type, Bytes structures, std::uint32_t count,
                               void* records, std::int32_t portKind, std::uint32_t* recordCount) {
    const Conversion* conversion = Find(type);
    if (!conversion) return 1;
    Writer write = conversion->write;
    // Type 8 is the only type whose writer depends on `portKind` and whose structures are
    // filtered.
    bool ports = type == 8;
    if (ports) {
        // A portKind other than the two known kinds leaves no writer, so no port record is
        // written.
        write = portKind == kSerialPorts     ? &Write<SerialPortRecord>
                : portKind == kParallelPorts ? &Write<ParallelPortRecord>
                                             : nullptr;
    }
    std::uint32_t written = 0;
    std::uint32_t converted = 0;
    std::size_t pos = 0;
    for (; converted < count; ++converted) {
        // A size of 0 from the walk, as for a structure cut off by the end of the span, stops the
        // loop with the records so far.
        std::size_t size = GetSMBIOSStructureSize(structures, pos);
        if (size == 0) break;
        // Each structure gets a view of exactly its own bytes, so its field reads and string
        // search end there.
        Structure s(structures.subspan(pos, size));
        if (!ports) {
            // Outside type 8, record i holds structure i and carries i as its index.
            write(records, converted, s, converted);
        } else if (write && PortKindOf(s.Byte(8)) == portKind) {
            write(records, written, s, written);
            ++written;
        }
        pos += size;
    }
    *recordCount = ports && write ? written : converted;
    return 0;
}

std::int32_t GetSMBIOSString(Bytes structure, std::uint8_t number, char* field, std::size_t width) {
    // Number 0 means no string: the field is emptied, when it has room, without searching.
    if (number == 0) {
        if (width > 0) field[0] = '\0';
        return 0;
    }
    // Without a length byte or with no room there is nothing to search or write; the field is left
    // as it is.
    if (structure.size() < 2 || width == 0) return 0;
    // The string set starts right after the formatted area, at the offset the length byte gives.
    std::size_t pos = structure[1];
    for (std::uint8_t n = 1; pos < structure.size(); ++n) {
        const std::uint8_t* begin = structure.data() + pos;
        // Bounded by the span, so a last string without its NUL runs to the span's end instead of
        // past it.
        const void* nul = std::memchr(begin, 0, structure.size() - pos);
        std::size_t length =
            nul ? static_cast<const std::uint8_t*>(nul) - begin : structure.size() - pos;
        if (length == 0) return 0;  // the empty text that ends the set
        if (n == number) {
            // Cut to width - 1 to leave room for the NUL. Example: for strings ABC and DE then the
            // closing NUL, number 2 writes DE, and number 3 meets the empty text and returns 0.
            std::size_t copied = std::min(length, width - 1);
            std::memcpy(field, begin, copied);
            field[copied] = '\0';
            return 1;
        }
        // Steps over the text and its NUL to the next string's first byte.
        pos += length + 1;
    }
    return 0;
}

std::string_view GetMIFEnumText(std::string_view group, std::string_view attribute,
                                std::uint32_t value) {
    // The first table with this group and attribute answers even when the value is missing from
    // it: that case returns its fallback rather than trying later tables.
    for (const EnumTable& table : kEnumTables) {
        if (table.group != group || table.attribute != attribute) continue;
        for (const EnumText& t : table.texts)
            if (t.value == value) return t.text;
        return table.otherwise;
    }
    // No table for the pair: an empty view, which PutText writes as an empty field.
    return {};
}

}  // namespace kal::romtables
