// The export's texts: every title, label and message comes from the resource component of the
// view that shows the same data, so that the export and the screens use the same words.
#include <utility>

#include "kaldump/engine/export_engine.h"
#include "platform/automation/vb.h"

namespace kal::dump {

using win::LONG;
using win::Variant;
namespace vb = win::vb;

namespace {

// Pairs a section name with the component whose clsResources object supplies that section's texts.
struct SectionComponent {
    std::string_view section;
    std::string_view component;
};
constexpr SectionComponent kComponents[] = {
    {"Management", "KALSteward"}, {"Parts", "KALPieces"},      {"Standard", "KALBasics"},
    {"Export", "KALDump"},        {"Software", "KALPrograms"}, {"Driver", "KALShims"},
    {"LogInf", "KALJournal"},
};

struct LabelBlock {
    LONG title;
    std::vector<LONG> labels;
};
// System, OS, User, Owner: the ids of the management view's own texts.
const std::array<LabelBlock, 4>& ManagementIds() {
    // Built once on the first call: four blocks of 5, 2, 3 and 5 labels.
    static const std::array<LabelBlock, 4> ids{{
        {201, {213, 212, 214, 215, 216}},
        {301, {312, 313}},
        {401, {412, 413, 414}},
        {501, {512, 513, 514, 515, 516}},
    }};
    return ids;
}

}  // namespace

// Opens the resource provider of a section's component and returns whether it could be created.
bool ExportEngine::OpenResourceProvider(std::string_view section) {
    std::string_view component;
    // Every entry is scanned and the last match wins. An unknown section leaves the name empty and
    // gives the progId ".clsResources".
    for (const auto& entry : kComponents)
        if (entry.section == section) component = entry.component;
    std::string progId = std::string(component) + ".clsResources";
    // Cleared first, so that after a failed creation ResourceString gives kNoLocalData instead of
    // asking the component opened before.
    state_.ResourceProvider = nullptr;
    try {
        state_.ResourceProvider = vb::CreateObject(progId);
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}

// Without a provider every id reads kNoLocalData; a call that fails is not caught here.
std::string ExportEngine::ResourceString(LONG id) {
    if (!state_.ResourceProvider) return std::string(kNoLocalData);
    Variant number(id);
    return vb::CStr(vb::Invoke(state_.ResourceProvider, "GetResourceString", win::DISPATCH_METHOD,
                               {Variant::Ref(number)}));
}

std::string ExportEngine::ValueText(std::string_view place, const Variant& value) {
    // Empty and Null give an empty string without a step. A conversion that fails is logged under
    // place and gives NoValueText.
    if (value.IsEmpty() || value.IsNull()) return {};
    std::string text;
    if (!Step(place, [&] { text = vb::CStr(value); })) return NoValueText();
    return text;
}

std::string ExportEngine::LabelText(LONG id, std::optional<vb::Error>& failure) {
    try {
        return ResourceString(id);
    } catch (const vb::Error& e) {
        // Only the first failure is kept, to be raised at the end of the load.
        if (!failure) failure = e;
        return std::string(kNoLocalData);
    }
}

// Nothing here is caught: a lookup that raises ends the load and leaves later texts as they were,
// and OnLoad then reports a start failure.
void ExportEngine::LoadExportStrings() {
    state_.BlockIndent = "  ";
    state_.ValueIndent = "    ";
    OpenResourceProvider("Export");
    state_.NoValueText = ResourceString(101);
    state_.SectionTitles = {};
    for (std::size_t i = 0; i < state_.SectionTitles.size(); ++i)
        state_.SectionTitles[i] = ResourceString(111 + static_cast<LONG>(i));
    state_.TextFilterCaption = ResourceString(121);
    state_.AllFilesCaption = ResourceString(122);
    state_.RunningText = ResourceString(201);
    state_.FinishedText = ResourceString(202);
}

void ExportEngine::LoadManagementLabels() {
    OpenResourceProvider("Management");
    const auto& ids = ManagementIds();
    // A lookup that raises stops the load with later tables short or unsized. The Management
    // writer reads missing entries as empty through TextAt.
    state_.ManagementTitles.assign(ids.size(), {});
    for (std::size_t b = 0; b < ids.size(); ++b)
        state_.ManagementTitles[b] = ResourceString(ids[b].title);
    for (std::size_t b = 0; b < ids.size(); ++b)
        state_.ManagementLabels[b].assign(ids[b].labels.size(), {});
    for (std::size_t b = 0; b < ids.size(); ++b)
        for (std::size_t i = 0; i < ids[b].labels.size(); ++i)
            state_.ManagementLabels[b][i] = ResourceString(ids[b].labels[i]);
}

// Frees the tables once the section is written.
void ExportEngine::EraseManagementLabels() {
    state_.ManagementTitles.clear();
    for (auto& table : state_.ManagementLabels) table.clear();
}

void ExportEngine::LoadSoftwareLabels() {
    // A text that cannot be had reads kNoLocalData; the lines are written all the same and the
    // first failure is raised once, at the end.
    std::optional<vb::Error> failure;
    state_.ListTitles.assign(2, {});
    OpenResourceProvider("Software");
    // Both list titles use id 301, each from its own component.
    state_.ListTitles[kSoftwareList] = LabelText(301, failure);
    OpenResourceProvider("Driver");
    state_.ListTitles[kDriverList] = LabelText(301, failure);
    const std::pair<ListBlock, std::string_view> lists[] = {{kSoftwareList, "Software"},
                                                            {kDriverList, "Driver"}};
    for (const auto& [block, section] : lists) {
        auto& labels = state_.ListLabels[block];
        labels.assign(2, {});
        OpenResourceProvider(section);
        labels[0] = LabelText(201, failure);
        labels[1] = LabelText(202, failure);
    }
    if (failure) throw *failure;
}

void ExportEngine::EraseSoftwareLabels() {
    state_.ListTitles.clear();
    for (auto& table : state_.ListLabels) table.clear();
}

}  // namespace kal::dump
