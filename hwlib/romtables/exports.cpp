// The decoding exports: the structure walk, the entry-point search and the MIF conversion.
#include "hwlib/romtables/entry_point.h"
#include "hwlib/romtables/kal_romtables.h"
#include "hwlib/romtables/mif_convert.h"
#include "hwlib/romtables/smbios_walk.h"

namespace rt = kal::romtables;

// Drops the unnamed parameter and forwards the rest unchanged to the walk's GetTypeInf.
std::int32_t GetTypeInf(const std::uint8_t* table, std::int32_t length, std::uint32_t type,
                        std::uint8_t* out, std::uint32_t, std::uint32_t* copied,
                        std::uint32_t* count) {
    return rt::GetTypeInf(table, length, type, out, copied, count);
}

std::int32_t SearchSMBIOS(const std::uint8_t* image, std::uint32_t* address,
                          std::uint16_t* length) {
    // The image is always taken as kFirmwareAreaSize (0x10000) bytes from `image`, so the caller's
    // buffer must hold the whole 64 KB.
    auto found = rt::FindEntryPoint(rt::Bytes(image, rt::kFirmwareAreaSize));
    if (!found) return 1;
    *address = found->address;
    *length = found->length;
    return 0;
}

std::int32_t ConvertSMBIOStoMIFSized(std::uint32_t type, const std::uint8_t* structures,
                                     std::uint32_t length, std::uint32_t count, void* records,
                                     std::int32_t portKind, std::uint32_t* recordCount) {
    // Returns 1 for a missing record count, a null structure pointer with a nonzero length, or a
    // null record buffer with a nonzero count; a null pointer with a zero size goes on.
    if (!recordCount || (!structures && length) || (!records && count)) return 1;
    return rt::ConvertStructures(type, rt::Bytes(structures, length), count, records, portKind,
                                 recordCount);
}

std::int32_t ConvertSMBIOStoMIF(std::uint32_t type, const std::uint8_t* structures, std::uint32_t,
                                std::uint32_t count, void* records, std::int32_t portKind,
                                std::uint32_t* recordCount) {
    // Nothing is read for a type without records, whose structures need not follow the rule.
    std::size_t length =
        structures && rt::MIFRecordSize(type) != 0 ? rt::MeasureStructures(structures, count) : 0;
    // The caller's length is replaced by one measured over `count` structures, so the checks and
    // bounds of the sized form apply to that measured span.
    return ConvertSMBIOStoMIFSized(type, structures, static_cast<std::uint32_t>(length), count,
                                   records, portKind, recordCount);
}
