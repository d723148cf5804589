// The value decoders: the numeric code of a coded DMTF attribute to its name in a value-name
// table. Which slot a code selects is shared with the exporter; what a failed lookup does to the
// caller (raised in the view, recorded and logged in the exporter) is each caller's.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "views/basics/value_names.h"

namespace kal::basics {

enum class IndexRule : std::uint8_t {
    kCodeLessOne,  // codes from 1: code 1 names slot 0 (signed 16-bit subtraction)
    kCode,         // the two-entry False/True tables: code 0 names slot 0
    kFamilyMap,    // the SMBIOS processor-family codes, kProcessorFamilyMap
    kLocationMap,  // the SMBIOS memory-array location codes, kMemoryArrayLocationMap
};

// Codes low to high (bounds included) select slots firstSlot upward.
struct CodeRange {
    std::int16_t low;
    std::int16_t high;
    std::int16_t firstSlot;
};

// Tested in this order. 131 and 185 name the table's last two slots although their codes lie
// among the others, so the order of the ranges is not the order of the slots.
inline constexpr CodeRange kProcessorFamilyMap[] = {
    {1, 19, 0},     {24, 39, 19},   {48, 55, 35},   {64, 69, 43},   {80, 88, 49},   {96, 101, 58},
    {112, 112, 64}, {120, 121, 65}, {128, 128, 67}, {130, 130, 68}, {131, 131, 97}, {144, 150, 69},
    {160, 160, 76}, {176, 178, 77}, {180, 180, 80}, {185, 185, 96}, {200, 202, 81}, {250, 251, 84},
    {260, 261, 86}, {280, 281, 88}, {300, 302, 90}, {320, 320, 93}, {350, 350, 94}, {500, 500, 95},
};

inline constexpr CodeRange kMemoryArrayLocationMap[] = {
    {1, 10, 0},
    {160, 164, 10},
};

// One coded attribute of a group: its 1-based row in the group's label table, the table that
// names it and how its code becomes a slot.
struct CodedAttribute {
    std::int16_t attribute;
    NameTable table;
    IndexRule rule;
};

struct ValueDecoder {
    std::string_view name;  // "DecodeDisksValue"
    int group;              // the group whose reader calls it
    bool codeOnly;          // takes no attribute number: its one attribute is always meant
    std::span<const CodedAttribute> attributes;
};

namespace detail {
inline constexpr CodedAttribute kDisksAttributes[] = {
    {1, NameTable::kStorageType, IndexRule::kCodeLessOne},
    {3, NameTable::kStorageInterface, IndexRule::kCodeLessOne},
    {5, NameTable::kMediaLoaded, IndexRule::kCode},
    {6, NameTable::kRemovableDrive, IndexRule::kCode},
    {7, NameTable::kRemovableMedia, IndexRule::kCode},
};
inline constexpr CodedAttribute kContainerAttributes[] = {
    {1, NameTable::kChassisType, IndexRule::kCodeLessOne},
    {3, NameTable::kChassisLock, IndexRule::kCode},
    {4, NameTable::kBootupState, IndexRule::kCodeLessOne},
    {5, NameTable::kPowerState, IndexRule::kCodeLessOne},
    {6, NameTable::kThermalState, IndexRule::kCodeLessOne},
    {12, NameTable::kContainerSecurity, IndexRule::kCodeLessOne},
};
inline constexpr CodedAttribute kProcessorAttributes[] = {
    {2, NameTable::kProcessorType, IndexRule::kCodeLessOne},
    {3, NameTable::kProcessorFamily, IndexRule::kFamilyMap},
    {7, NameTable::kProcessorUpgrade, IndexRule::kCodeLessOne},
    {13, NameTable::kProcessorStatus, IndexRule::kCodeLessOne},
};
inline constexpr CodedAttribute kBiosAttributes[] = {
    {11, NameTable::kPrimaryBios, IndexRule::kCode},
};
inline constexpr CodedAttribute kMemoryDeviceAttributes[] = {
    {6, NameTable::kMemoryFormFactor, IndexRule::kCodeLessOne},
    {9, NameTable::kMemoryType, IndexRule::kCodeLessOne},
    {10, NameTable::kMemoryTypeDetail, IndexRule::kCodeLessOne},
};
inline constexpr CodedAttribute kMemoryArrayAttributes[] = {
    {2, NameTable::kMemoryArrayLocation, IndexRule::kLocationMap},
    {3, NameTable::kMemoryArrayUse, IndexRule::kCodeLessOne},
    {7, NameTable::kMemoryErrorCorrection, IndexRule::kCodeLessOne},
};
}  // namespace detail

inline constexpr ValueDecoder kDecodeDisks{"DecodeDisksValue", 2, false, detail::kDisksAttributes};
inline constexpr ValueDecoder kDecodeContainer{"DecodeContainerValue", 6, false,
                                               detail::kContainerAttributes};
inline constexpr ValueDecoder kDecodeProcessor{"DecodeProcessorValue", 7, false,
                                               detail::kProcessorAttributes};
inline constexpr ValueDecoder kDecodeBios{"DecodeBiosValue", 8, true, detail::kBiosAttributes};
inline constexpr ValueDecoder kDecodeMemoryDevice{"DecodeMemoryDeviceValue", 13, false,
                                                  detail::kMemoryDeviceAttributes};
inline constexpr ValueDecoder kDecodeMemoryArray{"DecodeMemoryArrayValue", 16, false,
                                                 detail::kMemoryArrayAttributes};

inline constexpr const ValueDecoder* kValueDecoders[] = {
    &kDecodeDisks, &kDecodeContainer,    &kDecodeProcessor,
    &kDecodeBios,  &kDecodeMemoryDevice, &kDecodeMemoryArray,
};

// The slot a code selects under a rule.
struct SlotChoice {
    enum class Kind : std::uint8_t {
        kSlot,      // `slot` is the index, which may lie outside the table
        kNoName,    // the map does not list the code: no name, no failure
        kOverflow,  // code - 1 does not fit a signed 16-bit integer
    };
    Kind kind;
    int slot;
};
SlotChoice ChooseSlot(IndexRule rule, std::int16_t code);

enum class DecodeFailure : std::uint8_t {
    kNone,
    kOverflow,             // code - 1 for the code -32768
    kSubscriptOutOfRange,  // a slot below 0 or past the table's end, or a table never built
};

// A decoder's answer: the name found, or nothing; and whether the lookup failed. A code that no
// rule names, an attribute that is not coded and an unset slot give nothing without a failure.
struct Decoded {
    Slot value;
    DecodeFailure failure = DecodeFailure::kNone;
    bool Failed() const { return failure != DecodeFailure::kNone; }
};

Decoded Decode(const ValueDecoder& decoder, const NameTables& tables, std::int16_t attribute,
               std::int16_t code);

Decoded DecodeDisksValue(const NameTables& tables, std::int16_t attribute, std::int16_t code);
Decoded DecodeContainerValue(const NameTables& tables, std::int16_t attribute, std::int16_t code);
Decoded DecodeProcessorValue(const NameTables& tables, std::int16_t attribute, std::int16_t code);
Decoded DecodeBiosValue(const NameTables& tables, std::int16_t code);
Decoded DecodeMemoryDeviceValue(const NameTables& tables, std::int16_t attribute,
                                std::int16_t code);
Decoded DecodeMemoryArrayValue(const NameTables& tables, std::int16_t attribute, std::int16_t code);

}  // namespace kal::basics
