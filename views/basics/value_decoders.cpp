/*
 * Turns the numeric code of a coded attribute into its entry in a built name table. Decode finds
 * the attribute's CodedAttribute in the decoder, ChooseSlot applies that attribute's rule, and the
 * resulting slot is checked against the table before it is read. Each of the six named wrappers
 * only binds one ValueDecoder; DecodeBiosValue passes attribute 0 because its decoder is
 * code-only.
 */
#include "views/basics/value_decoders.h"

#include <limits>

namespace kal::basics {

namespace {

// Scans the ranges in list order and takes the first one that holds the code. For example, family
// code 131 matches {131, 131, 97} and gives slot 97 + 0 = 97, the table's last slot. A code in no
// range is kNoName.
SlotChoice FromMap(std::span<const CodeRange> map, std::int16_t code) {
    for (const auto& range : map) {
        if (code >= range.low && code <= range.high)
            return {SlotChoice::Kind::kSlot, range.firstSlot + (code - range.low)};
    }
    return {SlotChoice::Kind::kNoName, 0};
}

}  // namespace

SlotChoice ChooseSlot(IndexRule rule, std::int16_t code) {
    switch (rule) {
        case IndexRule::kCodeLessOne:
            // -32768 - 1 does not fit an int16, so this code is reported as overflow rather than
            // as slot -32769.
            if (code == std::numeric_limits<std::int16_t>::min())
                return {SlotChoice::Kind::kOverflow, 0};
            // Code 0 gives slot -1, which Decode reports as out of range.
            return {SlotChoice::Kind::kSlot, code - 1};
        case IndexRule::kCode:
            return {SlotChoice::Kind::kSlot, code};
        case IndexRule::kFamilyMap:
            return FromMap(kProcessorFamilyMap, code);
        case IndexRule::kLocationMap:
            return FromMap(kMemoryArrayLocationMap, code);
    }
    // Reached only for a rule value outside the four enumerators.
    return {SlotChoice::Kind::kNoName, 0};
}

Decoded Decode(const ValueDecoder& decoder, const NameTables& tables, std::int16_t attribute,
               std::int16_t code) {
    const CodedAttribute* coded = nullptr;
    for (const auto& candidate : decoder.attributes) {
        // A code-only decoder takes its first attribute whatever number is passed.
        if (decoder.codeOnly || candidate.attribute == attribute) {
            coded = &candidate;
            break;
        }
    }
    // An attribute that the decoder does not list gives no name and no failure.
    if (!coded) return {};

    const SlotChoice choice = ChooseSlot(coded->rule, code);
    switch (choice.kind) {
        case SlotChoice::Kind::kNoName:
            return {};
        case SlotChoice::Kind::kOverflow:
            return {std::nullopt, DecodeFailure::kOverflow};
        case SlotChoice::Kind::kSlot:
            break;
    }
    const SlotTable& table = tables[static_cast<std::size_t>(coded->table)];
    // A table that was never built is empty, so every slot fails here. Code 24 for chassis type
    // also fails here against the English table of 23 names.
    if (choice.slot < 0 || static_cast<std::size_t>(choice.slot) >= table.size())
        return {std::nullopt, DecodeFailure::kSubscriptOutOfRange};
    // An unset slot is returned as it is, without a failure.
    return {table[static_cast<std::size_t>(choice.slot)]};
}

Decoded DecodeDisksValue(const NameTables& tables, std::int16_t attribute, std::int16_t code) {
    return Decode(kDecodeDisks, tables, attribute, code);
}

Decoded DecodeContainerValue(const NameTables& tables, std::int16_t attribute, std::int16_t code) {
    return Decode(kDecodeContainer, tables, attribute, code);
}

Decoded DecodeProcessorValue(const NameTables& tables, std::int16_t attribute, std::int16_t code) {
    return Decode(kDecodeProcessor, tables, attribute, code);
}

Decoded DecodeBiosValue(const NameTables& tables, std::int16_t code) {
    return Decode(kDecodeBios, tables, 0, code);
}

Decoded DecodeMemoryDeviceValue(const NameTables& tables, std::int16_t attribute,
                                std::int16_t code) {
    return Decode(kDecodeMemoryDevice, tables, attribute, code);
}

Decoded DecodeMemoryArrayValue(const NameTables& tables, std::int16_t attribute,
                               std::int16_t code) {
    return Decode(kDecodeMemoryArray, tables, attribute, code);
}

}  // namespace kal::basics
