// The collectors of the parts view: each reads one part kind of the machine being viewed into
// its PartValueTable and records its counts in the view's collection state. Eight kinds read one
// class each and share one collector driven by the catalogue; Display, HDD and Network Adapter
// join two sources by rules of their own.
//
// A collector raises nothing: a read that fails is reported once in the kind's error box and
// the kind still delivers a table, as the view shows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "views/common/view_template.h"
#include "views/parts/part_kinds.h"
#include "views/parts/part_values.h"

namespace win {
struct IDispatch;
}

namespace kal::parts {

// allFlag as the view passes it: exactly 1 is an All run, anything else a single kind.
inline constexpr std::int16_t kAllRun = 1;

// The network adapters that are listed (here and in the export): those with a MAC address whose
// maker is not Microsoft, in any letter case. A Null maker is listed; one that cannot be tested
// is not.
bool AdapterListed(win::IDispatch* adapter);

class PartCollectors {
  public:
    // `view` gives the machine to read (its MachineName) and the texts of the error box;
    // `noValueText` stands for a Null property; `collection` takes the counts and kept tables.
    PartCollectors(views::ViewControlTemplate& view, std::string noValueText,
                   PartsCollection& collection)
        : view_(view), noValueText_(std::move(noValueText)), collection_(collection) {}

    // The collector of a kind, by its place in the catalogue.
    PartValueTable Collect(PartKindId kind, std::int16_t allFlag);

    PartValueTable CollectPartCpu(std::int16_t allFlag);
    PartValueTable CollectPartMemory(std::int16_t allFlag);
    PartValueTable CollectPartDisplay(std::int16_t allFlag);
    PartValueTable CollectPartHdd(std::int16_t allFlag);
    PartValueTable CollectPartCdDvd(std::int16_t allFlag);
    PartValueTable CollectPartModem(std::int16_t allFlag);
    PartValueTable CollectPartNetworkAdapter(std::int16_t allFlag);
    PartValueTable CollectPartBluetooth(std::int16_t allFlag);
    PartValueTable CollectPartBatteryPack(std::int16_t allFlag);
    PartValueTable CollectPartDockingStation(std::int16_t allFlag);
    PartValueTable CollectPartMonitor(std::int16_t allFlag);

    // The first IP address of the adapter configuration with this Index; NoValueText when it
    // has none or cannot be fetched (after the error box); "" when the address cannot be read.
    std::string CollectAdapterIpAddress(std::int16_t index);

  private:
    PartValueTable CollectSingleClass(const PartKind& kind, std::int16_t allFlag);
    // The cell of one label from an instance (null: the pass without an instance).
    win::Variant CellOf(const PartLabel& label, win::IDispatch* instance) const;
    // Records the table's counts in the collection state, and keeps it in an All run.
    PartValueTable Deliver(const PartKind& kind, PartValueTable table, std::int16_t allFlag);
    void ShowReadFailure();

    views::ViewControlTemplate& view_;
    std::string noValueText_;
    PartsCollection& collection_;
};

}  // namespace kal::parts
