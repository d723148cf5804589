// MIFRecordSet: the fixed-size records of ConvertSMBIOStoMIF, one layout per SMBIOS type. An
// exported buffer format read by outside inventory providers: packed, 32-bit little-endian
// numbers, NUL-terminated 8-bit texts in fixed-width fields.
#pragma once

#include <bit>
#include <cstdint>

namespace kal::romtables::mif {

// Fill writes native integers and Write copies them byte for byte into the buffer, so the records
// match the exported little-endian layout only on a little-endian build.
static_assert(std::endian::native == std::endian::little, "records are little-endian");

using U32 = std::uint32_t;
// A text field of N bytes holds at most N - 1 characters: PutText and GetSMBIOSString cut longer
// texts before the closing NUL.
template <int N>
using Text = char[N];

#pragma pack(push, 1)

// Fields named zeroN, emptyN or notWrittenN carry their byte offset in the record: here zero136
// starts after 4 + 64 + 64 + 4 bytes.
struct BiosRecord {  // type 0
    U32 index;
    Text<64> vendor;
    Text<64> version;
    U32 romSizeKb;
    U32 zero136[4];
    Text<64> empty152;
    Text<64> releaseDate;
    U32 one;
};

struct SystemRecord {  // type 1
    U32 index;
    Text<64> manufacturer;
    Text<64> productName;
    Text<64> version;
    Text<64> serialNumber;
    Text<64> empty260;
    Text<64> empty324;
    // No Fill writes this field, and Write copies the caller's record in and out, so it keeps
    // whatever bytes the buffer held.
    Text<64> notWritten388;
    // The 16 bytes at structure offsets 8 to 23, copied as they are; in a structure whose length
    // byte stops short of them they read as 0.
    std::uint8_t uuid[16];
};

struct BaseBoardRecord {  // type 2
    U32 index;
    Text<64> manufacturer;
    Text<64> product;
    Text<64> version;
    Text<64> serialNumber;
};

struct EnclosureRecord {  // type 3
    U32 index;
    U32 chassisType;
    Text<64> assetTag;
    U32 chassisLock;
    U32 bootUpState;
    U32 powerSupplyState;
    U32 thermalState;
    U32 zero88[2];
    // Set to the record's index plus one, e.g. 1 for the first enclosure.
    U32 indexPlusOne;
    Text<64> empty100;
    Text<64> empty164;
    U32 securityStatus;
};

struct ProcessorRecord {  // type 4
    U32 index;
    U32 processorType;
    U32 family;
    Text<64> version;
    U32 maxSpeed;
    U32 currentSpeed;
    U32 upgrade;
    U32 zero88[2];
    U32 l1CacheHandle;
    U32 l2CacheHandle;
    U32 l3CacheHandle;
    U32 status;
};

struct CacheRecord {  // type 7
    U32 handle;
    Text<16> level;
    U32 speed;
    U32 installedSizeKb;
    Text<32> writePolicy;
    Text<32> errorCorrection;
    U32 zero92[2];
    Text<16> cacheType;
    U32 zero116;
    Text<64> empty120;
    Text<64> empty184;
    Text<32> empty248;
    U32 zero280;
    Text<32> associativity;
};

struct ParallelPortRecord {  // type 8, port types 1 to 5
    U32 index;
    U32 zero4[3];
    Text<32> deviceId;
    Text<32> connectorType;
    Text<32> empty80;
    Text<8> empty112;
    U32 zero120[2];
    Text<64> empty128;
};

struct SerialPortRecord {  // type 8, port types 6 to 9
    U32 index;
    U32 zero4[3];
    Text<32> deviceId;
    Text<32> connectorType;
    U32 zero80;
    Text<32> capabilities;
    U32 zero116;
    Text<64> empty120;
};

struct SlotRecord {  // type 9
    U32 index;
    // Slot-type texts come from the mapped value, so an unmapped SMBIOS slot type leaves this
    // field empty.
    Text<128> slotType;
    Text<32> slotWidth;
    Text<16> currentUsage;
    Text<80> designation;
    Text<16> empty260;
    Text<16> virtualSlot;
    U32 zero292;
    Text<32> vccMixedVoltage;
    Text<32> empty328;
    U32 zero360;
};

struct MemoryArrayRecord {  // type 16
    U32 index;
    U32 handle;
    U32 location;
    U32 use;
    U32 maxCapacity;
    U32 deviceCount;
    U32 zero24;
    U32 errorCorrection;
    Text<32> empty32;
    Text<128> empty64;
    Text<16> empty192;
    U32 zero208;
    Text<64> empty212;
    Text<64> empty276;
    U32 zero340[5];
};

struct MemoryDeviceRecord {  // type 17
    U32 index;
    U32 handle;
    U32 arrayHandle;
    Text<64> deviceLocator;
    Text<64> bankLocator;
    U32 sizeBytes;
    U32 formFactor;
    U32 totalWidth;
    U32 dataWidth;
    U32 memoryType;
    U32 typeDetail;
    U32 deviceSet;
    Text<64> empty168;
    Text<64> empty232;
    Text<128> empty296;
    Text<16> empty424;
    U32 zero440;
    Text<64> empty444;
    Text<64> empty508;
    U32 zero572[5];
};

struct ArrayMappedAddressRecord {  // type 19
    U32 index;
    U32 handle;
    U32 arrayHandle;
    U32 startingAddress;
    U32 endingAddress;
    U32 zero20;
    U32 partitionWidth;
    U32 zero28;
};

struct DeviceMappedAddressRecord {  // type 20
    U32 index;
    U32 handle;
    U32 deviceHandle;
    U32 arrayMappedAddressHandle;
    U32 startingAddress;
    U32 endingAddress;
    U32 partitionRowPosition;
    U32 interleavePosition;
    U32 interleavedDataDepth;
};

struct PointingDeviceRecord {  // type 21
    U32 index;
    Text<16> deviceType;
    Text<32> deviceInterface;
    U32 zero52;
    U32 buttons;
    Text<64> empty60;
    Text<64> empty124;
    Text<64> empty188;
    U32 zero252[2];
    Text<64> empty260;
};

struct BatteryRecord {  // type 22
    U32 index;
    Text<64> location;
    Text<64> manufacturer;
    Text<64> manufactureDate;
    Text<64> serialNumber;
    Text<64> deviceName;
    Text<32> chemistry;
    U32 designCapacity;
    U32 designVoltage;
    Text<64> sbdsVersion;
    U32 zero428[2];
    U32 maxError;
    // Like notWritten388, never written by Fill, so it keeps the buffer's bytes.
    Text<32> notWritten440;
    U32 zero472[3];
};

#pragma pack(pop)

// The sizes pin the exported layout: BiosRecord is 4 + 64 + 64 + 4 + 16 + 64 + 64 + 4 = 284 bytes,
// and any field change that moves a size stops the build.
static_assert(sizeof(BiosRecord) == 284);
static_assert(sizeof(SystemRecord) == 468);
static_assert(sizeof(BaseBoardRecord) == 260);
static_assert(sizeof(EnclosureRecord) == 232);
static_assert(sizeof(ProcessorRecord) == 112);
static_assert(sizeof(CacheRecord) == 316);
// At 192 bytes the parallel record outgrows the 184-byte serial one, which is why type 8's
// conversion entry and MIFRecordSize use it.
static_assert(sizeof(ParallelPortRecord) == 192);
static_assert(sizeof(SerialPortRecord) == 184);
static_assert(sizeof(SlotRecord) == 364);
static_assert(sizeof(MemoryArrayRecord) == 360);
static_assert(sizeof(MemoryDeviceRecord) == 592);
static_assert(sizeof(ArrayMappedAddressRecord) == 32);
static_assert(sizeof(DeviceMappedAddressRecord) == 36);
static_assert(sizeof(PointingDeviceRecord) == 324);
static_assert(sizeof(BatteryRecord) == 484);

// Port kinds of the type-8 conversion.
inline constexpr std::int32_t kSerialPorts = 1;
// These equal the `portKind` argument ConvertStructures compares with PortKindOf's result; any
// other portKind writes no type-8 record.
inline constexpr std::int32_t kParallelPorts = 2;

}  // namespace kal::romtables::mif
