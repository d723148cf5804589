/*
 * Reads the part kinds of the viewed machine over CIM sessions into PartValueTables, one item per
 * row and one label per column. Collect dispatches by kind. Eight kinds go through
 * CollectSingleClass, which walks the kind's one class and fills each label's cell through CellOf.
 * Display, HDD and Network Adapter walk two sources and join them. Every collector ends in
 * Deliver, which writes the counts into the shared collection state and keeps the table in an All
 * run; a failed walk shows the error box but still delivers what was read.
 */
#include "views/parts/part_collectors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <vector>

#include "platform/automation/vb.h"
#include "platform/wmi/scripting.h"
#include "platform/wmi/wbem_errors.h"
#include "views/parts/cim_session.h"
#include "views/parts/part_labels.h"

namespace kal::parts {

using namespace win;

namespace {

// Item numbers are Integers as the grid expects them; a walk longer than that still numbers
// every item.
Variant ItemNumber(std::size_t number) {
    // Up to 32767 the number stays a 16-bit Integer; 32768 and above become a Long, clamped at the
    // Long maximum.
    if (number <= static_cast<std::size_t>(std::numeric_limits<SHORT>::max()))
        return Variant(static_cast<SHORT>(number));
    return Variant(
        static_cast<LONG>(std::min<std::size_t>(number, std::numeric_limits<LONG>::max())));
}

// A value CStr rejects gives an empty Variant, so the error does not leave CellOf.
Variant TextForm(const Variant& value) {
    try {
        return Variant(vb::CStr(value));
    } catch (const vb::Error&) {
        return Variant();
    }
}

// What a collection that found nothing shows: one item of empty texts, the number included.
PartValueTable NothingFound(const PartKind& kind) {
    // Every cell, column 0 included, holds an empty string, so the table still has one row.
    PartValueTable table(1, kind.LabelCount());
    for (std::size_t k = 0; k < kind.LabelCount(); ++k) table.At(0, k) = Variant("");
    return table;
}

// Copies cell by cell. A row shorter than the label count leaves its trailing cells as the table
// made them, and no rows gives the nothing-found table.
PartValueTable FromRows(const PartKind& kind, const std::vector<std::vector<Variant>>& rows) {
    if (rows.empty()) return NothingFound(kind);
    PartValueTable table(rows.size(), kind.LabelCount());
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t k = 0; k < rows[i].size(); ++k) table.At(i, k) = rows[i][k];
    return table;
}

// Case-insensitive substring test: std::search compares characters after tolower, so "MICROSOFT
// Corp" contains "Microsoft". An empty text never contains a non-empty word.
bool ContainsWithoutCase(std::string_view text, std::string_view word) {
    auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(),
                          [&](char a, char b) { return lower(a) == lower(b); });
    return it != text.end();
}

}  // namespace

// A Null MAC rejects before the maker is read. A MAC that cannot be read at all does not reject,
// but an unreadable maker does, and so does one whose text CStr refuses.
bool AdapterListed(IDispatch* adapter) {
    auto mac = ReadProperty(adapter, "MACAddress");
    if (mac && mac->IsNull()) return false;
    auto maker = ReadProperty(adapter, "Manufacturer");
    if (!maker) return false;
    if (maker->IsNull()) return true;
    try {
        return !ContainsWithoutCase(vb::CStr(*maker), "Microsoft");
    } catch (const vb::Error&) {
        return false;
    }
}

// Each enumerator has its own collector. A value outside the enum falls through to an empty table
// and touches no counts.
PartValueTable PartCollectors::Collect(PartKindId kind, std::int16_t allFlag) {
    switch (kind) {
        case PartKindId::kCpu:
            return CollectPartCpu(allFlag);
        case PartKindId::kMemory:
            return CollectPartMemory(allFlag);
        case PartKindId::kDisplay:
            return CollectPartDisplay(allFlag);
        case PartKindId::kHdd:
            return CollectPartHdd(allFlag);
        case PartKindId::kCdDvd:
            return CollectPartCdDvd(allFlag);
        case PartKindId::kModem:
            return CollectPartModem(allFlag);
        case PartKindId::kNetworkAdapter:
            return CollectPartNetworkAdapter(allFlag);
        case PartKindId::kBluetooth:
            return CollectPartBluetooth(allFlag);
        case PartKindId::kBatteryPack:
            return CollectPartBatteryPack(allFlag);
        case PartKindId::kDockingStation:
            return CollectPartDockingStation(allFlag);
        case PartKindId::kMonitor:
            return CollectPartMonitor(allFlag);
    }
    return {};
}

// These eight kinds read every label from one class, so the generic collector serves them all.
PartValueTable PartCollectors::CollectPartCpu(std::int16_t allFlag) {
    return CollectSingleClass(KindOf(PartKindId::kCpu), allFlag);
}
PartValueTable PartCollectors::CollectPartMemory(std::int16_t allFlag) {
    return CollectSingleClass(KindOf(PartKindId::kMemory), allFlag);
}
PartValueTable PartCollectors::CollectPartCdDvd(std::int16_t allFlag) {
    return CollectSingleClass(KindOf(PartKindId::kCdDvd), allFlag);
}
PartValueTable PartCollectors::CollectPartModem(std::int16_t allFlag) {
    return CollectSingleClass(KindOf(PartKindId::kModem), allFlag);
}
PartValueTable PartCollectors::CollectPartBluetooth(std::int16_t allFlag) {
    return CollectSingleClass(KindOf(PartKindId::kBluetooth), allFlag);
}
PartValueTable PartCollectors::CollectPartBatteryPack(std::int16_t allFlag) {
    return CollectSingleClass(KindOf(PartKindId::kBatteryPack), allFlag);
}
PartValueTable PartCollectors::CollectPartDockingStation(std::int16_t allFlag) {
    return CollectSingleClass(KindOf(PartKindId::kDockingStation), allFlag);
}
PartValueTable PartCollectors::CollectPartMonitor(std::int16_t allFlag) {
    return CollectSingleClass(KindOf(PartKindId::kMonitor), allFlag);
}

// Walks the kind's one class on the viewed machine, and the callback returns true to visit every
// instance. Column 0 is numbered rows.size()+1, so items run 1, 2, 3 in walk order; each other
// column comes from CellOf for its label.
PartValueTable PartCollectors::CollectSingleClass(const PartKind& kind, std::int16_t allFlag) {
    std::vector<std::vector<Variant>> rows;
    CimSession session(view_.MachineName());
    WalkResult walk = session.Walk(SingleSourceClass(kind), [&](IDispatch* instance) {
        std::vector<Variant> row;
        row.reserve(kind.LabelCount());
        row.push_back(ItemNumber(rows.size() + 1));
        for (std::size_t k = 1; k < kind.LabelCount(); ++k)
            row.push_back(CellOf(kind.labels[k], instance));
        rows.push_back(std::move(row));
        return true;
    });
    // Also when the walk broke off after some items: they are shown, but not as if complete.
    if (walk.Failed()) ShowReadFailure();
    return Deliver(kind, FromRows(kind, rows), allFlag);
}

// One row joins two classes: the panel fills columns 1 and 2, the video configuration fills 3 and
// 4. Each callback returns false, so each walk stops after its first instance.
PartValueTable PartCollectors::CollectPartDisplay(std::int16_t allFlag) {
    const PartKind& kind = KindOf(PartKindId::kDisplay);
    const auto& labels = kind.labels;
    PartValueTable table(1, kind.LabelCount());
    CimSession session(view_.MachineName());

    // Only the first panel and the first adapter configuration are shown.
    WalkResult panel = session.Walk(labels[1].sourceClass, [&](IDispatch* instance) {
        table.At(0, 0) = ItemNumber(1);
        table.At(0, 1) = CellOf(labels[1], instance);
        table.At(0, 2) = CellOf(labels[2], instance);
        return false;
    });
    // With no panel, its two cells show NoValueText and the row keeps number 1, so a machine with
    // only a video configuration still shows one item.
    if (panel.passes == 0) {
        table.At(0, 0) = ItemNumber(1);
        table.At(0, 1) = table.At(0, 2) = Variant(noValueText_);
    }
    if (panel.Failed()) ShowReadFailure();

    WalkResult video = session.Walk(labels[3].sourceClass, [&](IDispatch* instance) {
        table.At(0, 0) = ItemNumber(1);
        table.At(0, 3) = CellOf(labels[3], instance);
        table.At(0, 4) = CellOf(labels[4], instance);
        return false;
    });
    if (video.passes == 0) {
        table.At(0, 0) = ItemNumber(1);
        table.At(0, 3) = table.At(0, 4) = Variant(noValueText_);
    }
    if (video.Failed()) ShowReadFailure();

    // With neither source found, the NoValueText row is replaced by the all-empty table of a kind
    // with nothing.
    if (panel.passes == 0 && video.passes == 0) table = NothingFound(kind);
    return Deliver(kind, std::move(table), allFlag);
}

PartValueTable PartCollectors::CollectPartHdd(std::int16_t allFlag) {
    const PartKind& kind = KindOf(PartKindId::kHdd);
    const auto& labels = kind.labels;
    std::vector<std::array<Variant, 3>> disks;    // item number, model, size
    std::vector<std::array<Variant, 2>> serials;  // serial number, firmware revision
    CimSession session(view_.MachineName());

    WalkResult diskWalk = session.Walk(labels[1].sourceClass, [&](IDispatch* instance) {
        disks.push_back({ItemNumber(disks.size() + 1), CellOf(labels[1], instance),
                         CellOf(labels[2], instance)});
        return true;
    });
    if (diskWalk.Failed()) ShowReadFailure();

    // A failure numbered WBEM_E_FAILED shows no box. The failure is read only once Failed() holds.
    WalkResult serialWalk = session.Walk(labels[3].sourceClass, [&](IDispatch* instance) {
        serials.push_back({CellOf(labels[3], instance), CellOf(labels[4], instance)});
        return true;
    });
    // The option-device class answers a generic failure where it has nothing to say.
    if (serialWalk.Failed() && serialWalk.failure->Number() != WBEM_E_FAILED) ShowReadFailure();

    // Paired by position only: the k-th disk of one list meets the k-th of the other, and the
    // shorter list leaves its cells empty.
    const std::size_t count = std::max(disks.size(), serials.size());
    // Both lists empty gives the nothing-found table.
    if (count == 0) return Deliver(kind, NothingFound(kind), allFlag);
    // For example, 2 disks and 1 serial entry give 2 rows; row 2 has a model and size, but its
    // serial and firmware cells stay as the table made them.
    PartValueTable table(count, kind.LabelCount());
    for (std::size_t k = 0; k < disks.size(); ++k)
        for (std::size_t c = 0; c < 3; ++c) table.At(k, c) = disks[k][c];
    for (std::size_t k = 0; k < serials.size(); ++k)
        for (std::size_t c = 0; c < 2; ++c) table.At(k, 3 + c) = serials[k][c];
    return Deliver(kind, std::move(table), allFlag);
}

// An unlisted adapter is skipped before it takes a number, so numbering stays contiguous: adapters
// A, B (Microsoft) and C show as 1 and 2.
PartValueTable PartCollectors::CollectPartNetworkAdapter(std::int16_t allFlag) {
    const PartKind& kind = KindOf(PartKindId::kNetworkAdapter);
    const auto& labels = kind.labels;
    std::vector<std::vector<Variant>> rows;
    CimSession session(view_.MachineName());

    WalkResult walk = session.Walk(labels[1].sourceClass, [&](IDispatch* adapter) {
        if (!AdapterListed(adapter)) return true;
        std::vector<Variant> row(kind.LabelCount());
        row[0] = ItemNumber(rows.size() + 1);
        for (std::size_t k = 1; k < kind.LabelCount(); ++k) {
            // The IP column is left to CollectAdapterIpAddress, because CellOf gives nothing for
            // that value kind.
            if (labels[k].value != PartValue::kFirstIpAddress) row[k] = CellOf(labels[k], adapter);
        }
        // An Index that is no 16-bit number leaves the address empty and fetches nothing.
        if (auto index = ReadProperty(adapter, "Index")) {
            try {
                const SHORT number = vb::CInt(*index);
                // Column 3 is where the catalogue places the IP Address label.
                row[3] = Variant(CollectAdapterIpAddress(number));
            } catch (const vb::Error&) {
            }
        }
        rows.push_back(std::move(row));
        return true;
    });
    if (walk.Failed()) ShowReadFailure();
    return Deliver(kind, FromRows(kind, rows), allFlag);
}

// The configuration instance is named by the catalogue's class and the Index in decimal text, and
// its IPAddress array is read.
std::string PartCollectors::CollectAdapterIpAddress(std::int16_t index) {
    const PartLabel& label = KindOf(PartKindId::kNetworkAdapter).labels[3];
    ComPtr<IDispatch> configuration;
    try {
        configuration = plat::wmi::GetObject(
            views::InstanceMoniker(view_.MachineName(), label.sourceClass, std::to_string(index)));
    } catch (const vb::Error&) {
        ShowReadFailure();
    }
    auto addresses = ReadProperty(configuration.Get(), label.property);
    // A missing or Null list gives NoValueText. Otherwise the result is the text of the first
    // element, or "" if CStr refuses it.
    if (!addresses || addresses->IsNull()) return noValueText_;
    try {
        return vb::CStr(addresses->AsArray()[0]);
    } catch (const vb::Error&) {
        return {};
    }
}

// A missing or Null property is settled before the value kind is looked at. It gives an empty
// Variant for labels marked emptyForNull and NoValueText for all others.
Variant PartCollectors::CellOf(const PartLabel& label, IDispatch* instance) const {
    auto value = ReadProperty(instance, label.property);
    if (!value || value->IsNull()) return label.emptyForNull ? Variant() : Variant(noValueText_);
    switch (label.value) {
        case PartValue::kText:
            return TextForm(*value);
        // Bytes become whole megabytes through a double, so 268435456 gives 256. CInt rounds
        // halves to even, and a result outside its 16-bit range raises, which leaves the cell
        // empty.
        case PartValue::kMegabytes:
            try {
                return Variant(vb::CInt(Variant(vb::CDbl(*value) / 1024.0 / 1024.0)));
            } catch (const vb::Error&) {
                return Variant();
            }
        case PartValue::kAsRead:
            return *value;
        // Neither kind is made from a property here, so both end as an empty Variant.
        case PartValue::kItemNumber:
        case PartValue::kFirstIpAddress:
            break;
    }
    return Variant();
}

// The shown count and the kind's kept count are written on every call. Only an All run keeps the
// table and adds labels times items to allRowTotal: Memory with 3 labels and 4 items adds 12.
PartValueTable PartCollectors::Deliver(const PartKind& kind, PartValueTable table,
                                       std::int16_t allFlag) {
    const int count = static_cast<int>(table.ItemCount());
    collection_.shownItemCount = count;
    collection_.keptItemCounts[kind.Place()] = count;
    if (allFlag == kAllRun) {
        collection_.keptValueTables[kind.Place()] = table;
        collection_.allRowTotal += static_cast<int>(kind.LabelCount()) * count;
    }
    return table;
}

// The box's texts go by resource id, each with its built-in English beside it.
void PartCollectors::ShowReadFailure() {
    try {
        view_.ShowMessage(kReadFailedText.id, kReadFailedText.english, kErrorTitleText.id,
                          kErrorTitleText.english);
    } catch (const vb::Error&) {
        // a component that fails on its texts shows no box
    }
}

}  // namespace kal::parts
