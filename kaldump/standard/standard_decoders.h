// The section's value decoders: a coded attribute's code to its value name in the loaded
// tables. Which slot a code names is the catalogue's, as the view decodes it. A failed lookup
// becomes the current error for the reader's next log point; nothing is cleared.
#pragma once

#include "kaldump/standard/standard_tables.h"
#include "platform/automation/variant.h"
#include "views/basics/value_decoders.h"

namespace kal::dump {

// The value name, or Empty when the code has none or the lookup failed.
win::Variant DecodeStdValue(const basics::ValueDecoder& decoder, const StandardTables& tables,
                            win::SHORT attribute, win::SHORT code);

win::Variant DecodeDisksValue(const StandardTables& tables, win::SHORT attribute, win::SHORT code);
win::Variant DecodeContainerValue(const StandardTables& tables, win::SHORT attribute,
                                  win::SHORT code);
win::Variant DecodeProcessorValue(const StandardTables& tables, win::SHORT attribute,
                                  win::SHORT code);
win::Variant DecodeBiosValue(const StandardTables& tables, win::SHORT code);
win::Variant DecodeMemoryDeviceValue(const StandardTables& tables, win::SHORT attribute,
                                     win::SHORT code);
win::Variant DecodeMemoryArrayValue(const StandardTables& tables, win::SHORT attribute,
                                    win::SHORT code);

}  // namespace kal::dump
