/*
 * Finds a catalogue kind by its exact selector, and finds the single WMI class a kind's labels
 * read.
 */
#include "views/parts/part_kinds.h"

namespace kal::parts {

const PartKind* FindPartKind(std::string_view text) {
    for (const PartKind& kind : kPartKinds)
        if (kind.selector == text) return &kind;
    return nullptr;
}

std::string_view SingleSourceClass(const PartKind& kind) {
    std::string_view source;
    // Labels without a class are skipped. A second, different class gives empty; Display mixes two
    // classes, for example.
    for (const PartLabel& label : kind.labels) {
        if (label.sourceClass.empty()) continue;
        if (!source.empty() && label.sourceClass != source) return {};
        source = label.sourceClass;
    }
    return source;
}

}  // namespace kal::parts
