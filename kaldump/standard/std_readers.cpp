/*
 * Reads one DMTF group from WMI on the exported machine into a GroupValueTable. ReadStdGroup
 * builds a StdRead from the group's entry in kStdGroupReaders, and Run dispatches on its kind.
 * Keyed and walked readers count the instances first to size the table, then fill one row per
 * instance; fixed and slot-count readers fill a single row with no instance. Each row is filled
 * attribute by attribute from the catalogue's reader rows, and Fill picks the treatment from each
 * row's ShowAs. Most steps run through Resumed, so a failure stays pending until the next LogPoint
 * writes it under the reader's place, and the read goes on.
 */
#include "kaldump/standard/std_readers.h"

#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "kaldump/engine/export_wmi.h"
#include "kaldump/standard/standard_decoders.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/vb.h"
#include "platform/wmi/scripting.h"
#include "views/basics/reader_rows.h"

namespace kal::dump {

namespace vb = win::vb;
using basics::ReaderRow;
using basics::ShowAs;
using win::ComPtr;
using win::IDispatch;
using win::SHORT;
using win::Variant;

// One row of `slots` empty Variants, marked single.
GroupValueTable GroupValueTable::Single(std::size_t slots) {
    return {true, {std::vector<Variant>(slots)}};
}

// A grid of rows by slots, all empty Variants, marked as one row per instance.
GroupValueTable GroupValueTable::Rows(std::size_t rows, std::size_t slots) {
    return {false, std::vector<std::vector<Variant>>(rows, std::vector<Variant>(slots))};
}

namespace {

// 32767, the largest count or ordinal a SHORT holds.
constexpr SHORT kMaxCount = std::numeric_limits<SHORT>::max();

// The reading of one group.
class StdRead {
  public:
    // rows_ views the catalogue's reader rows for this group; they decide which slots FillRow
    // writes.
    StdRead(const StdGroupReader& reader, ExportEngine& engine, const StandardTables& tables)
        : reader_(reader),
          rows_(basics::ReaderOf(reader.group).rows),
          engine_(engine),
          tables_(tables) {}

    GroupValueTable Run() {
        switch (reader_.kind) {
            case StdReaderKind::kKeyed:
                return ReadKeyed();
            case StdReaderKind::kWalkRows:
                return ReadWalkRows();
            case StdReaderKind::kWalkSingle:
                return ReadWalkSingle();
            case StdReaderKind::kFixed:
                return ReadFixed();
            case StdReaderKind::kSlotCount:
                return ReadSlotCount();
        }
        // Reached only for a kind value outside the enumerators; it gives one fresh row.
        return Fresh(1);
    }

  private:
    // One spare slot after the printed ones: a group with 6 attributes gets 7 slots.
    std::size_t Slots() const { return reader_.Printed() + 1; }
    GroupValueTable Fresh(SHORT count) const {
        if (reader_.singleRow) return GroupValueTable::Single(Slots());
        // A count of 3 gives 4 rows; a count of 0 gives 2, the no-instance row and the spare. A
        // single-row reader ignores the count.
        return GroupValueTable::Rows(count == 0 ? 2 : static_cast<std::size_t>(count) + 1, Slots());
    }
    const std::string& NoValueText() const { return engine_.NoValueText(); }
    // A log point: the failure pending, if any, goes to the log under the reader's place.
    void LogPoint() { engine_.LogPendingError(reader_.place); }

    static SHORT CountInstances(const ResumedQuery& query) {
        SHORT count = 0;
        // Returning true keeps the walk going over every instance.
        query.Walk([&](IDispatch*) {
            Increment(count);
            return true;
        });
        return count;
    }

    GroupValueTable ReadKeyed() {
        const std::string& machine = engine_.ExportMachineName();
        // The count fixes both the table's size and the keys fetched, so it is taken before any
        // instance is read.
        const SHORT count = CountInstances(ResumedQuery(machine, reader_.countedClass));
        // Logs a failed count before any failure of the rows.
        LogPoint();
        GroupValueTable table = Fresh(count);
        for (SHORT r = 0; r < count; ++r) {
            // A single-row reader writes every instance into row 0, so only the last key's values
            // remain.
            std::vector<Variant>& row =
                table.rows[reader_.singleRow ? 0 : static_cast<std::size_t>(r)];
            // A key that is not found leaves a row of no values, never the instance before.
            row.assign(Slots(), Variant());
            ComPtr<IDispatch> instance;
            // Keys run from "1" to the count as decimal text; the count comes from countedClass,
            // while the moniker names keyedClass.
            const std::string key = std::to_string(r + 1);
            if (!Resumed([&] {
                    instance = plat::wmi::GetObject(
                        basics::InstanceMoniker(machine, reader_.keyedClass, key));
                }))
                LogPoint();
            FillRow(row, instance.Get(), r + 1);
        }
        // Logs whatever the last row left pending.
        LogPoint();
        // With no instance the loop never runs, and row 0 takes the group's no-instance fill.
        if (count == 0) FillNoInstance(table.rows[0]);
        return table;
    }

    GroupValueTable ReadWalkRows() {
        // The query is walked twice, once to count and once to fill, so the second walk may see a
        // different number of instances.
        const ResumedQuery query(engine_.ExportMachineName(), reader_.countedClass);
        const SHORT count = CountInstances(query);
        LogPoint();
        GroupValueTable table = Fresh(count);
        SHORT r = 0;
        query.Walk([&](IDispatch* instance) {
            const auto index = static_cast<std::size_t>(r);
            // An instance past the counted rows is not stored; a subscript error is made pending
            // for it instead and is logged after the walk.
            if (index < table.rows.size())
                FillRow(table.rows[index], instance, r + 1);
            else
                Resumed([] { vb::Raise(vb::vbErrSubscriptOutOfRange); });
            Increment(r);
            return true;
        });
        LogPoint();
        if (count == 0) FillNoInstance(table.rows[0]);
        return table;
    }

    GroupValueTable ReadWalkSingle() {
        // The row is not cleared between instances, so a slot that a later instance leaves
        // untouched keeps the earlier instance's value.
        GroupValueTable table = Fresh(1);
        const ResumedQuery query(engine_.ExportMachineName(), reader_.countedClass);
        SHORT n = 0;
        query.Walk([&](IDispatch* instance) {
            // The ordinal follows the walk: 1 for the first instance.
            FillRow(table.rows[0], instance, n + 1);
            Increment(n);
            return true;
        });
        LogPoint();
        if (n == 0) FillNoInstance(table.rows[0]);
        return table;
    }

    GroupValueTable ReadFixed() {
        GroupValueTable table = Fresh(1);
        // With no query, FillRow gets a null instance and ordinal 1.
        FillRow(table.rows[0], nullptr, 1);
        return table;
    }

    // Counts another group's class with no error resumed: a failure ends the reader.
    GroupValueTable ReadSlotCount() {
        // These calls are not resumed, so a failed connection, query or enumeration propagates out
        // of ReadStdGroup.
        auto services = plat::wmi::GetObject(basics::WmiMoniker(engine_.ExportMachineName()));
        const Variant set = vb::Invoke(services, "ExecQuery", win::DISPATCH_METHOD,
                                       {Variant(basics::SelectAll(reader_.countedClass))});
        SHORT count = 0;
        plat::wmi::ForEach(set.AsDispatch().Get(), [&](Variant&) {
            // Raises before the count passes 32767 rather than wrapping.
            if (count == kMaxCount) vb::Raise(vb::vbErrOverflow);
            ++count;
        });
        GroupValueTable table = Fresh(1);
        // Set before FillRow, so the row's kSlotCount attributes read this count.
        slotCount_ = count;
        FillRow(table.rows[0], nullptr, 1);
        return table;
    }

    void FillNoInstance(std::vector<Variant>& row) const {
        if (reader_.noInstanceFill == StdFill::kNone) return;
        const Variant fill = reader_.noInstanceFill == StdFill::kEmptyText ? Variant(std::string())
                                                                           : Variant(NoValueText());
        // Only the printed slots take the fill; the spare slot stays empty.
        for (std::size_t k = 0; k < reader_.Printed(); ++k) row[k] = fill;
    }

    // Attribute numbers start at 1, so attribute 1 lands in slot 0. Slots of attributes that have
    // no reader row are left as they are.
    void FillRow(std::vector<Variant>& row, IDispatch* instance, int ordinal) {
        for (const ReaderRow& attribute : rows_)
            Fill(attribute, instance, ordinal,
                 row[static_cast<std::size_t>(attribute.attribute - 1)]);
    }

    static std::optional<Variant> Read(IDispatch* instance, std::string_view property) {
        return ReadResumed(instance, property);
    }

    void Fill(const ReaderRow& row, IDispatch* instance, int ordinal, Variant& slot) {
        // Treatments that need no property are settled here, before any read.
        switch (row.shownAs) {
            case ShowAs::kNoValue:
                slot = Variant(NoValueText());
                return;
            case ShowAs::kEmptyText:
                slot = Variant(std::string());
                return;
            case ShowAs::kFixedOne:
                slot = Variant(SHORT{1});
                return;
            case ShowAs::kSlotCount:
                slot = Variant(slotCount_);
                return;
            case ShowAs::kInstanceNumber:
                Resumed([&] {
                    // An ordinal above 32767 makes an overflow pending and leaves the slot as it
                    // was.
                    if (ordinal > kMaxCount) vb::Raise(vb::vbErrOverflow);
                    slot = Variant(static_cast<SHORT>(ordinal));
                });
                return;
            case ShowAs::kJoinedLines:
            case ShowAs::kKeptLines:
                FillText(row, Read(instance, row.property), slot);
                return;
            case ShowAs::kVersionWithPack:
                FillVersion(row, instance, slot);
                return;
            default:
                break;
        }
        // A missing value gives NoValueText for every treatment that remains.
        const std::optional<Variant> value = Read(instance, row.property);
        if (Missing(value)) {
            slot = Variant(NoValueText());
            return;
        }
        switch (row.shownAs) {
            case ShowAs::kDecoded:
                FillDecoded(row, *value, slot);
                return;
            case ShowAs::kBootDevice: {
                // A test that fails takes its first branch.
                bool found = true;
                Resumed([&] { found = vb::InStr(vb::CStr(*value), tables_.harddiskText) != 0; });
                // InStr gives the 1-based position of harddiskText within the value, or 0 when it
                // is absent; any hit replaces the value with hddText.
                slot = found ? Variant(tables_.hddText) : *value;
                return;
            }
            case ShowAs::kScanModeName:
                FillScanMode(*value, slot);
                return;
            default:
                // As read, the capacity's top-bit pattern included.
                slot = *value;
                return;
        }
    }

    void FillDecoded(const ReaderRow& row, const Variant& value, Variant& slot) {
        SHORT code = 0;
        // A value that cannot be made an integer, or a group with no decoder, leaves the slot as
        // it was.
        if (!Resumed([&] { code = vb::CInt(value); })) return;
        const basics::ValueDecoder* decoder = basics::DecoderOf(reader_.group);
        if (decoder) slot = DecodeStdValue(*decoder, tables_, row.attribute, code);
    }

    // "" gives NoValueText; kJoinedLines turns each CR LF into one blank, and a Null that
    // cannot be made text leaves the slot as it was; kKeptLines keeps the value, Null too.
    void FillText(const ReaderRow& row, const std::optional<Variant>& value, Variant& slot) {
        std::optional<int> empty;
        // A missing read and a failed comparison both take the NoValueText branch, as an empty
        // string does.
        if (!value || !Resumed([&] { empty = vb::Compare(*value, ""); }) || empty == 0) {
            slot = Variant(NoValueText());
            return;
        }
        if (row.shownAs == ShowAs::kKeptLines) {
            slot = *value;
            return;
        }
        Resumed([&] {
            const std::string text = vb::CStr(*value);
            // Text without CR LF keeps the Variant as read, type included; "A\r\nB" becomes "A B".
            slot = vb::InStr(text, "\r\n") == 0 ? *value : Variant(vb::Replace(text, "\r\n", " "));
        });
    }

    // The version and the service pack joined; NoValueText when either is missing.
    void FillVersion(const ReaderRow& row, IDispatch* instance, Variant& slot) {
        const std::optional<Variant> version = Read(instance, row.property);
        if (Missing(version)) {
            slot = Variant(NoValueText());
            return;
        }
        const std::optional<Variant> pack = Read(instance, row.secondProperty);
        // Without a service pack (Null or empty) the version stands alone, as the views show it.
        if (pack && pack->IsNull()) {
            slot = *version;
            return;
        }
        if (Missing(pack)) {
            slot = Variant(NoValueText());
            return;
        }
        Resumed([&] {
            const std::string servicePack = vb::CStr(*pack);
            // A version "5.1" with the pack "Service Pack 2" gives "5.1 Service Pack 2"; an empty
            // pack gives the version alone.
            slot = servicePack.empty() ? *version : Variant(vb::CStr(*version) + " " + servicePack);
        });
    }

    // Codes 1 to 4 name the scan-mode table's slots 0 to 3; any other value names nothing.
    void FillScanMode(const Variant& value, Variant& slot) {
        const basics::SlotTable& names = tables_[basics::NameTable::kScanMode];
        // A value of 3, for example, differs from 1 and 2, matches 3 and fills slot 2; if no code
        // matches, the slot keeps its value.
        for (int code = 1; code <= 4; ++code) {
            std::optional<int> order;
            const bool compared = Resumed([&] { order = vb::Compare(value, double(code)); });
            // A comparison that fails counts as a match, so the current code is taken.
            if (compared && order != 0) continue;
            Resumed([&] {
                const auto index = static_cast<std::size_t>(code - 1);
                if (index >= names.size()) vb::Raise(vb::vbErrSubscriptOutOfRange);
                // A slot with no name gives an empty Variant. An index past the table makes an
                // error pending and leaves the slot unchanged.
                slot = names[index] ? Variant(*names[index]) : Variant();
            });
            return;
        }
    }

    const StdGroupReader& reader_;
    std::span<const ReaderRow> rows_;
    ExportEngine& engine_;
    const StandardTables& tables_;
    // Only ReadSlotCount sets it; in any other reader, kSlotCount attributes read 0.
    SHORT slotCount_ = 0;
};

}  // namespace

GroupValueTable ReadStdGroup(int group, ExportEngine& engine, const StandardTables& tables) {
    // StdReaderOf uses at, so a group outside 1 to 25 throws std::out_of_range before anything is
    // read.
    return StdRead(StdReaderOf(group), engine, tables).Run();
}

// Defines each group's named reader as a call of ReadStdGroup with that group's number.
#define KAL_STD_READER(group, name)                                            \
    GroupValueTable name(ExportEngine& engine, const StandardTables& tables) { \
        return ReadStdGroup(group, engine, tables);                            \
    }
KAL_STD_READER(1, ReadStdComponentId)
KAL_STD_READER(2, ReadStdDisks)
KAL_STD_READER(3, ReadStdGeneralInformation)
KAL_STD_READER(4, ReadStdKeyboard)
KAL_STD_READER(5, ReadStdOperatingSystem)
KAL_STD_READER(6, ReadStdPhysicalContainer)
KAL_STD_READER(7, ReadStdProcessor)
KAL_STD_READER(8, ReadStdSystemBios)
KAL_STD_READER(9, ReadStdSystemCache)
KAL_STD_READER(10, ReadStdSystemSlots)
KAL_STD_READER(11, ReadStdVideoBios)
KAL_STD_READER(12, ReadStdVideo)
KAL_STD_READER(13, ReadStdMemoryDevice)
KAL_STD_READER(14, ReadStdMemoryArrayMappedAddress)
KAL_STD_READER(15, ReadStdMemoryDeviceMappedAddress)
KAL_STD_READER(16, ReadStdPhysicalMemoryArray)
KAL_STD_READER(17, ReadStdNetworkAdapter802Port)
KAL_STD_READER(18, ReadStdNetworkAdapterDriver)
KAL_STD_READER(19, ReadStdPointingDevice)
KAL_STD_READER(20, ReadStdPortableBattery)
KAL_STD_READER(21, ReadStdDynamicStates)
KAL_STD_READER(22, ReadStdSystemMemorySettings)
KAL_STD_READER(23, ReadStdMotherboard)
KAL_STD_READER(24, ReadStdParallelPorts)
KAL_STD_READER(25, ReadStdSerialPorts)
#undef KAL_STD_READER

}  // namespace kal::dump
