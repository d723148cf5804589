// The part readers of the export's Parts section: one per kind of the part-kind catalogue, each
// reading the exported machine through WMI into a PartTable in the catalogue's label order and
// logging its failures under its own place. Which classes and properties a kind reads is the
// catalogue's; how the exporter counts, walks, fills and logs them is its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kaldump/engine/export_engine.h"
#include "platform/automation/variant.h"
#include "views/parts/part_kinds.h"

namespace kal::dump {

// What a reader hands the writer: one row per part and one spare row after them, each row
// with one cell per label of its kind and one spare cell. A reader that finds no part still
// gives one row, with the values the kind shows for that case.
struct PartTable {
    std::vector<std::vector<win::Variant>> rows;

    // `parts` rows and the spare one, each of `labels` + 1 Empty cells.
    static PartTable Make(std::size_t parts, std::size_t labels);
    std::size_t Parts() const { return rows.empty() ? 0 : rows.size() - 1; }
};

// "Parts Information (" kind ")", the Monitor kind as "External Monitor".
std::string PartPlace(const parts::PartKind& kind);

// The reader of a kind. Raises nothing but a failure of memory; everything else is logged.
PartTable ReadPart(ExportEngine& engine, parts::PartKindId kind);

PartTable ReadPartCpu(ExportEngine& engine);
PartTable ReadPartMemory(ExportEngine& engine);
PartTable ReadPartDisplay(ExportEngine& engine);
PartTable ReadPartHdd(ExportEngine& engine);
PartTable ReadPartCdDvd(ExportEngine& engine);
PartTable ReadPartModem(ExportEngine& engine);
PartTable ReadPartNetworkAdapter(ExportEngine& engine);
PartTable ReadPartBluetooth(ExportEngine& engine);
PartTable ReadPartBatteryPack(ExportEngine& engine);
PartTable ReadPartDockingStation(ExportEngine& engine);
PartTable ReadPartMonitor(ExportEngine& engine);

// The first IP address of the adapter configuration whose Index is `index`: NoValueText when it
// has none or cannot be fetched, "" when the address cannot be read as text.
std::string ReadAdapterIpAddress(ExportEngine& engine, win::SHORT index);

}  // namespace kal::dump
