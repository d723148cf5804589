// Both lists are read from the walk of the query that counted them: every item the class lists
// is written once, whatever its key, and none is made up.
#include "kaldump/engine/software_section.h"

#include <optional>
#include <string_view>

#include "kaldump/engine/export_wmi.h"
#include "platform/automation/vb.h"

namespace kal::dump {

namespace vb = win::vb;
using win::IDispatch;
using win::SHORT;
using win::Variant;

namespace {

constexpr std::string_view kSoftwareReaderPlace = "Software Information (Kalvorn_SoftwareInf)";
constexpr std::string_view kDriverReaderPlace = "Software Information (Kalvorn_DriverInf)";

struct ListSource {
    std::string_view className;
    std::string_view place;
    bool versionNullIsEmpty;  // the software list leaves a missing version empty
    bool secondQuery;         // the driver list walks the query run again
};
constexpr ListSource kSoftwareSource{"Kalvorn_SoftwareInf", kSoftwareReaderPlace, true, false};
constexpr ListSource kDriverSource{"Kalvorn_DriverInf", kDriverReaderPlace, false, true};

// A property as its line shows it; `missing` for a Null or unreadable one.
std::string TextOf(IDispatch* instance, std::string_view property, const std::string& missing) {
    const std::optional<Variant> value = ReadResumed(instance, property);
    std::string text = missing;
    if (!Missing(value)) Resumed([&] { text = vb::CStr(*value); });
    return text;
}

ListTable ReadList(ExportEngine& engine, const ListSource& source) {
    const std::string& noValue = engine.NoValueText();
    const std::string& machine = engine.ExportMachineName();
    const ResumedQuery query(machine, source.className);
    SHORT count = 0;
    query.Walk([&](IDispatch*) {
        Increment(count);
        return true;
    });
    engine.LogPendingError(source.place);

    // Instances past the count are left out.
    ListTable items;
    std::optional<ResumedQuery> again;
    if (source.secondQuery) again.emplace(machine, source.className);
    (again ? *again : query).Walk([&](IDispatch* instance) {
        if (items.size() >= static_cast<std::size_t>(count)) return false;
        items.push_back({TextOf(instance, "Name", noValue),
                         TextOf(instance, "Version", source.versionNullIsEmpty ? "" : noValue)});
        return true;
    });
    engine.LogPendingError(source.place);
    // Drivers that the second query no longer lists keep empty lines.
    if (source.secondQuery) items.resize(static_cast<std::size_t>(count));
    if (count == 0 || items.empty()) return {{noValue, noValue}};
    return items;
}

std::string TextAt(const std::vector<std::string>& table, std::size_t i) {
    return i < table.size() ? table[i] : std::string(kNoLocalData);
}

void Append(ExportEngine& engine, const std::vector<std::string>& texts) {
    const std::vector<Variant> lines(texts.begin(), texts.end());
    engine.Step(kSoftwarePlace,
                [&] { engine.AppendLines(lines, static_cast<win::SHORT>(lines.size())); });
}

void WriteList(ExportEngine& engine, ListBlock block, std::string_view place,
               ListTable (*read)(ExportEngine&)) {
    const ExportState& state = engine.State();
    Append(engine, {engine.BlockTitle(TextAt(state.ListTitles, block))});
    ListTable items;
    engine.Step(place, [&] { items = read(engine); });
    const auto& labels = state.ListLabels[block];
    for (const ListItem& item : items) {
        Append(engine, {engine.ValueLine(TextAt(labels, 0), item.name),
                        engine.ValueLine(TextAt(labels, 1), item.version)});
        Append(engine, {std::string()});
    }
}

}  // namespace

ListTable ReadSoftwareList(ExportEngine& engine) {
    return ReadList(engine, kSoftwareSource);
}

ListTable ReadDriverList(ExportEngine& engine) {
    return ReadList(engine, kDriverSource);
}

void LoadSoftwareSectionLabels(ExportEngine& engine) {
    engine.LoadSoftwareLabels();
}

void WriteSoftwareSection(ExportEngine& engine) {
    Append(engine, {engine.State().SectionTitles[kSoftwareTitle]});
    WriteList(engine, kSoftwareList, kSoftwareReaderPlace, &ReadSoftwareList);
    WriteList(engine, kDriverList, kDriverReaderPlace, &ReadDriverList);
    engine.EraseSoftwareLabels();
}

}  // namespace kal::dump
