// Every reader runs with errors resumed and logs at its check points; a kind whose parts are
// listed by one query is read from the walk of that query, so that every part it lists is
// written once and no part is made up.
#include "kaldump/engine/part_readers.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "kaldump/engine/export_wmi.h"
#include "platform/automation/vb.h"
#include "platform/wmi/scripting.h"
#include "views/common/wmi_moniker.h"
#include "views/parts/part_collectors.h"

namespace kal::dump {

namespace vb = win::vb;
using parts::KindOf;
using parts::PartKind;
using parts::PartKindId;
using parts::PartLabel;
using win::ComPtr;
using win::IDispatch;
using win::SHORT;
using win::Variant;
using Row = std::vector<Variant>;

PartTable PartTable::Make(std::size_t parts, std::size_t labels) {
    return {std::vector<Row>(parts + 1, Row(labels + 1))};
}

std::string PartPlace(const PartKind& kind) {
    const std::string_view name =
        kind.id == PartKindId::kMonitor ? std::string_view("External Monitor") : kind.selector;
    return "Parts Information (" + std::string(name) + ")";
}

namespace {

// How the parts of a kind read from one class are filled after they were counted.
enum class Fill : std::uint8_t {
    kSameResult,   // a second walk of the counted result
    kSecondQuery,  // a walk of the query run again
};

struct SingleClassReader {
    PartKindId kind;
    Fill fill;
    bool checkAfterCount;  // Memory logs only at its end
};

constexpr SingleClassReader kSingleClassReaders[] = {
    {PartKindId::kMemory, Fill::kSameResult, false},
    {PartKindId::kCdDvd, Fill::kSameResult, true},
    {PartKindId::kModem, Fill::kSecondQuery, true},
    {PartKindId::kBluetooth, Fill::kSameResult, true},
    {PartKindId::kBatteryPack, Fill::kSameResult, true},
    {PartKindId::kDockingStation, Fill::kSameResult, true},
    {PartKindId::kMonitor, Fill::kSameResult, true},
};

constexpr std::string_view kDockSerialProperty = "SerialNO";

// A dock serial number is shown as the unsigned number the dock reports, also where a provider
// wrote it as a signed one.
Variant UnsignedSerial(const Variant& value) {
    if (value.Type() != win::VT_BSTR) return value;
    const std::string text = vb::CStr(value);
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number >= 0) return value;
    return Variant(std::to_string(static_cast<std::uint32_t>(number)));
}

class PartRead {
  public:
    PartRead(ExportEngine& engine, PartKindId kind)
        : engine_(engine), kind_(KindOf(kind)), place_(PartPlace(kind_)) {}

    PartTable Cpu();
    PartTable SingleClass(const SingleClassReader& reader);
    PartTable Display();
    PartTable Hdd();
    PartTable NetworkAdapter();
    std::string AdapterIpAddress(SHORT index);

  private:
    std::size_t Labels() const { return kind_.LabelCount(); }
    const std::string& Machine() const { return engine_.ExportMachineName(); }
    const std::string& NoValueText() const { return engine_.NoValueText(); }
    void Check() { engine_.LogPendingError(place_); }

    // The value of one label from the instance in hand (null: none), by the property rule: a
    // Null or unreadable property gives NoValueText, except for the labels read without a Null
    // test, whose cell then keeps what it held or takes the Null (written empty).
    void FillCell(Variant& cell, const PartLabel& label, IDispatch* instance) const {
        const std::optional<Variant> value = ReadResumed(instance, label.property);
        if (label.emptyForNull) {
            if (value) cell = *value;
            return;
        }
        if (Missing(value)) {
            cell = Variant(NoValueText());
            return;
        }
        if (label.value == parts::PartValue::kMegabytes) {
            // Whole megabytes, a half to the even neighbour.
            Resumed([&] { cell = Variant(vb::CInt(Variant(vb::CDbl(*value) / 1024.0 / 1024.0))); });
            return;
        }
        cell = kind_.id == PartKindId::kDockingStation && label.property == kDockSerialProperty
                   ? UnsignedSerial(*value)
                   : *value;
    }

    // Column 0 the ordinal, then the cells of the labels that `className` gives.
    void FillRow(Row& row, std::size_t ordinal, IDispatch* instance, std::string_view className) {
        Resumed([&] {
            if (ordinal > static_cast<std::size_t>(std::numeric_limits<SHORT>::max()))
                vb::Raise(vb::vbErrOverflow);
            row[0] = Variant(static_cast<SHORT>(ordinal));
        });
        for (std::size_t k = 1; k < Labels(); ++k)
            if (kind_.labels[k].sourceClass == className)
                FillCell(row[k], kind_.labels[k], instance);
    }

    // Row j of the table from the j-th instance; past the spare row storing fails.
    void FillWalkRow(PartTable& table, SHORT j, IDispatch* instance, std::string_view className) {
        const auto index = static_cast<std::size_t>(j);
        if (index >= table.rows.size()) {
            Resumed([] { vb::Raise(vb::vbErrSubscriptOutOfRange); });
            return;
        }
        FillRow(table.rows[index], index + 1, instance, className);
    }

    static SHORT Count(const ResumedQuery& query, bool (*passes)(IDispatch*) = nullptr) {
        SHORT count = 0;
        query.Walk([&](IDispatch* instance) {
            if (!passes || passes(instance)) Increment(count);
            return true;
        });
        return count;
    }

    // The one part of a kind that found none: its cells hold `value`, the ordinal's included.
    PartTable NoPart(const Variant& value) const {
        PartTable table = PartTable::Make(1, Labels());
        for (std::size_t k = 0; k < Labels(); ++k) table.rows[0][k] = value;
        return table;
    }

    ExportEngine& engine_;
    const PartKind& kind_;
    std::string place_;
};

// One part per processor, each numbered; none found: one part of 1 and NoValueText.
PartTable PartRead::Cpu() {
    const std::string_view className = SingleSourceClass(kind_);
    PartTable table;
    const ResumedQuery query(Machine(), className);
    query.Walk([&](IDispatch* instance) {
        Row row(Labels() + 1);
        FillRow(row, table.rows.size() + 1, instance, className);
        table.rows.push_back(std::move(row));
        return table.rows.size() < static_cast<std::size_t>(std::numeric_limits<SHORT>::max());
    });
    if (table.rows.empty()) {
        table.rows.emplace_back(Labels() + 1);
        FillRow(table.rows[0], 1, nullptr, className);
    }
    table.rows.emplace_back(Labels() + 1);
    Check();
    return table;
}

PartTable PartRead::SingleClass(const SingleClassReader& reader) {
    const std::string_view className = SingleSourceClass(kind_);
    const ResumedQuery query(Machine(), className);
    const SHORT count = Count(query);
    if (reader.checkAfterCount) Check();
    PartTable table = PartTable::Make(static_cast<std::size_t>(count), Labels());
    std::optional<ResumedQuery> again;
    if (reader.fill == Fill::kSecondQuery) again.emplace(Machine(), className);
    SHORT j = 0;
    (again ? *again : query).Walk([&](IDispatch* instance) {
        FillWalkRow(table, j, instance, className);
        Increment(j);
        return true;
    });
    Check();
    if (count == 0) return NoPart(Variant(std::string()));
    return table;
}

// The first panel and the first adapter configuration.
PartTable PartRead::Display() {
    const auto& labels = kind_.labels;
    PartTable table = PartTable::Make(1, Labels());
    Row& row = table.rows[0];
    const std::string_view panelClass = labels[1].sourceClass;
    const std::string_view videoClass = labels[3].sourceClass;

    const int panels = ResumedQuery(Machine(), panelClass).Walk([&](IDispatch* instance) {
        FillRow(row, 1, instance, panelClass);
        return false;
    });
    if (panels == 0) FillRow(row, 1, nullptr, panelClass);
    Check();

    const int videos = ResumedQuery(Machine(), videoClass).Walk([&](IDispatch* instance) {
        FillRow(row, 1, instance, videoClass);
        return false;
    });
    if (videos == 0) FillRow(row, 1, nullptr, videoClass);
    if (panels == 0 && videos == 0) table = NoPart(Variant(std::string()));
    Check();
    return table;
}

// Disks counted by one class and paired by position with the other's list.
PartTable PartRead::Hdd() {
    const std::string_view diskClass = kind_.labels[1].sourceClass;
    const std::string_view serialClass = kind_.labels[3].sourceClass;
    const SHORT count = Count(ResumedQuery(Machine(), diskClass));
    Check();
    PartTable table = PartTable::Make(static_cast<std::size_t>(count), Labels());
    for (const std::string_view className : {diskClass, serialClass}) {
        SHORT j = 0;
        ResumedQuery(Machine(), className).Walk([&](IDispatch* instance) {
            FillWalkRow(table, j, instance, className);
            Increment(j);
            return true;
        });
        if (j == 0) FillRow(table.rows[0], 1, nullptr, className);
    }
    Check();
    if (count == 0) {
        PartTable none = PartTable::Make(1, Labels());
        FillRow(none.rows[0], 1, nullptr, diskClass);
        FillRow(none.rows[0], 1, nullptr, serialClass);
        return none;
    }
    return table;
}

PartTable PartRead::NetworkAdapter() {
    const auto& labels = kind_.labels;
    const std::string_view adapterClass = labels[1].sourceClass;
    const ResumedQuery query(Machine(), adapterClass);
    const SHORT count = Count(query, &parts::AdapterListed);
    Check();
    PartTable table = PartTable::Make(static_cast<std::size_t>(count), Labels());
    SHORT j = 0;
    query.Walk([&](IDispatch* adapter) {
        if (!parts::AdapterListed(adapter)) return true;
        FillWalkRow(table, j, adapter, adapterClass);
        const auto index = static_cast<std::size_t>(j);
        // An Index that is no 16-bit number leaves the address empty and fetches nothing.
        const std::optional<Variant> adapterIndex = ReadResumed(adapter, "Index");
        SHORT number = 0;
        if (index < table.rows.size() && adapterIndex &&
            Resumed([&] { number = vb::CInt(*adapterIndex); }))
            table.rows[index][3] = Variant(AdapterIpAddress(number));
        Increment(j);
        return true;
    });
    Check();
    if (j == 0) return NoPart(Variant(std::string()));
    return table;
}

std::string PartRead::AdapterIpAddress(SHORT index) {
    // A failure of the adapter's own reads is logged before the fetch, not dropped.
    Check();
    const PartLabel& label = kind_.labels[3];
    ComPtr<IDispatch> configuration;
    Resumed([&] {
        configuration = plat::wmi::GetObject(
            views::InstanceMoniker(Machine(), label.sourceClass, std::to_string(index)));
    });
    const std::optional<Variant> addresses = ReadResumed(configuration.Get(), label.property);
    std::string result;
    if (Missing(addresses))
        result = NoValueText();
    else
        Resumed([&] { result = vb::CStr(addresses->AsArray()[0]); });
    Check();
    return result;
}

}  // namespace

PartTable ReadPart(ExportEngine& engine, PartKindId kind) {
    PartRead read(engine, kind);
    switch (kind) {
        case PartKindId::kCpu:
            return read.Cpu();
        case PartKindId::kDisplay:
            return read.Display();
        case PartKindId::kHdd:
            return read.Hdd();
        case PartKindId::kNetworkAdapter:
            return read.NetworkAdapter();
        default:
            break;
    }
    for (const SingleClassReader& reader : kSingleClassReaders)
        if (reader.kind == kind) return read.SingleClass(reader);
    return {};
}

#define KAL_PART_READER(name, kind)                \
    PartTable name(ExportEngine& engine) {         \
        return ReadPart(engine, PartKindId::kind); \
    }
KAL_PART_READER(ReadPartCpu, kCpu)
KAL_PART_READER(ReadPartMemory, kMemory)
KAL_PART_READER(ReadPartDisplay, kDisplay)
KAL_PART_READER(ReadPartHdd, kHdd)
KAL_PART_READER(ReadPartCdDvd, kCdDvd)
KAL_PART_READER(ReadPartModem, kModem)
KAL_PART_READER(ReadPartNetworkAdapter, kNetworkAdapter)
KAL_PART_READER(ReadPartBluetooth, kBluetooth)
KAL_PART_READER(ReadPartBatteryPack, kBatteryPack)
KAL_PART_READER(ReadPartDockingStation, kDockingStation)
KAL_PART_READER(ReadPartMonitor, kMonitor)
#undef KAL_PART_READER

std::string ReadAdapterIpAddress(ExportEngine& engine, SHORT index) {
    return PartRead(engine, PartKindId::kNetworkAdapter).AdapterIpAddress(index);
}

}  // namespace kal::dump
