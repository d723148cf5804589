/*
 * Turns a coded attribute's code into its value name by calling basics::Decode with a per-kind
 * decoder and the loaded tables' names. Each wrapper only fixes the decoder. A failure is not
 * thrown: it is stored through PendingError as a VB error, and an Empty Variant is returned.
 */
#include "kaldump/standard/standard_decoders.h"

#include "platform/automation/vberror.h"

namespace kal::dump {

namespace vb = win::vb;
using win::SHORT;
using win::Variant;

Variant DecodeStdValue(const basics::ValueDecoder& decoder, const StandardTables& tables,
                       SHORT attribute, SHORT code) {
    // The failure kind decides which VB error is stored.
    const basics::Decoded decoded = basics::Decode(decoder, tables.names, attribute, code);
    switch (decoded.failure) {
        case basics::DecodeFailure::kNone:
            break;
        case basics::DecodeFailure::kOverflow:
            PendingError().Set(vb::Error(vb::vbErrOverflow));
            // The caller gets Empty, the same as for a code with no name, so only the pending
            // error tells the two apart.
            return {};
        case basics::DecodeFailure::kSubscriptOutOfRange:
            PendingError().Set(vb::Error(vb::vbErrSubscriptOutOfRange));
            return {};
    }
    // No failure and no value gives Empty with no error set.
    return decoded.value ? Variant(*decoded.value) : Variant();
}

Variant DecodeDisksValue(const StandardTables& tables, SHORT attribute, SHORT code) {
    return DecodeStdValue(basics::kDecodeDisks, tables, attribute, code);
}
Variant DecodeContainerValue(const StandardTables& tables, SHORT attribute, SHORT code) {
    return DecodeStdValue(basics::kDecodeContainer, tables, attribute, code);
}
Variant DecodeProcessorValue(const StandardTables& tables, SHORT attribute, SHORT code) {
    return DecodeStdValue(basics::kDecodeProcessor, tables, attribute, code);
}
Variant DecodeBiosValue(const StandardTables& tables, SHORT code) {
    // BIOS codes have no attribute, so 0 is passed.
    return DecodeStdValue(basics::kDecodeBios, tables, 0, code);
}
Variant DecodeMemoryDeviceValue(const StandardTables& tables, SHORT attribute, SHORT code) {
    return DecodeStdValue(basics::kDecodeMemoryDevice, tables, attribute, code);
}
Variant DecodeMemoryArrayValue(const StandardTables& tables, SHORT attribute, SHORT code) {
    return DecodeStdValue(basics::kDecodeMemoryArray, tables, attribute, code);
}

}  // namespace kal::dump
