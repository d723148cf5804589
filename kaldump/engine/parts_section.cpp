/*
 * Loads the label texts of every part kind and writes the Parts section from them, so
 * LoadPartsLabels must run before WritePartsSection or every label reads kNoLocalData. Writing
 * walks the catalogue once: each kind's block title, then each part read by ReadPart as one group
 * of value lines followed by a blank line. A failed read or one with no parts still writes one
 * group of Empty values.
 */
#include "kaldump/engine/parts_section.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "kaldump/engine/part_readers.h"
#include "views/parts/part_kinds.h"

namespace kal::dump {

using parts::kPartKinds;
using parts::PartKind;
using parts::PartKindId;
using win::LONG;
using win::Variant;

namespace {

// The exporter names a monitor's lines with the texts of the processor maker, the CD,DVD model
// and the disk serial number.
constexpr std::array<LONG, 4> kMonitorLabelIds{212, 301, 501, 454};

// The Monitor kind's first four labels borrow other kinds' texts (its third is 301) and the rest
// come from the catalogue.
LONG LabelId(const PartKind& kind, std::size_t k) {
    if (kind.id == PartKindId::kMonitor && k < kMonitorLabelIds.size()) return kMonitorLabelIds[k];
    return kind.labels[k].id;
}

// Both indexes are checked, so a table that was never loaded, or is shorter than the kind, gives
// kNoLocalData instead of indexing past it.
std::string LabelOf(const ExportEngine& engine, const PartKind& kind, std::size_t k) {
    const auto& tables = engine.State().PartLabels;
    if (kind.Place() < tables.size() && k < tables[kind.Place()].size())
        return tables[kind.Place()][k];
    return std::string(kNoLocalData);
}

void Append(ExportEngine& engine, const std::vector<std::string>& texts) {
    const std::vector<Variant> lines(texts.begin(), texts.end());
    // Every line of the section is appended under kPartsPlace, not under the kind's own place.
    engine.Step(kPartsPlace,
                [&] { engine.AppendLines(lines, static_cast<win::SHORT>(lines.size())); });
}

}  // namespace

void LoadPartsLabels(ExportEngine& engine) {
    ExportState& state = engine.State();
    engine.OpenResourceProvider("Parts");
    std::optional<win::vb::Error> failure;
    // One empty table per catalogue entry, indexed by Place(), so a later load replaces the old
    // tables.
    state.PartLabels.assign(kPartKinds.size(), {});
    for (const PartKind& kind : kPartKinds) {
        auto& labels = state.PartLabels[kind.Place()];
        labels.reserve(kind.LabelCount());
        for (std::size_t k = 0; k < kind.LabelCount(); ++k)
            labels.push_back(engine.LabelText(LabelId(kind, k), failure));
    }
    // Raised only after every table is filled, so the tables stay complete even when a text fails.
    if (failure) throw *failure;
}

void WritePartsSection(ExportEngine& engine) {
    const ExportState& state = engine.State();
    for (const PartKind& kind : kPartKinds) {
        const std::string place = PartPlace(kind);
        const std::string title = engine.BlockTitle(kind.selector);
        // The section title and the first block's title go with the processors' first lines.
        std::vector<std::string> head{title};
        // The processors' title is held back and joins the section title at the head of the first
        // part's lines, while every other kind's title is appended at once.
        if (kind.id == PartKindId::kCpu)
            head.insert(head.begin(), state.SectionTitles[kPartsTitle]);
        else
            Append(engine, head);

        PartTable table;
        // Make(1, 5) gives two rows of six Empty cells, so Parts() is 1 and one group is still
        // written.
        if (!engine.Step(place, [&] { table = ReadPart(engine, kind.id); }) || table.Parts() == 0)
            table = PartTable::Make(1, kind.LabelCount());
        for (std::size_t r = 0; r < table.Parts(); ++r) {
            std::vector<std::string> lines;
            if (r == 0 && kind.id == PartKindId::kCpu) lines = head;
            const auto& row = table.rows[r];
            for (std::size_t k = 0; k < kind.LabelCount(); ++k)
                lines.push_back(
                    engine.ValueLine(LabelOf(engine, kind, k),
                                     engine.ValueText(place, k < row.size() ? row[k] : Variant())));
            Append(engine, lines);
            Append(engine, {std::string()});
        }
    }
}

}  // namespace kal::dump
