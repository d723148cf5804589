// The section writes every item in every edition, appends the values of all instances one
// after another, and leaves a Null general-information value empty; the views' readers differ
// on each point.
#include "kaldump/engine/management_section.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/vb.h"
#include "views/management/management_items.h"
#include "views/management/management_wmi.h"

namespace kal::dump {

namespace mgmt = kal::management;
namespace vb = win::vb;
using win::Variant;

namespace {

static_assert(static_cast<int>(mgmt::ManagementGroup::kOwner) == kOwnerBlock &&
              static_cast<int>(mgmt::ManagementGroup::kOs) == kOsBlock);

// The places a failure is logged under: that of the check point that follows its step.
constexpr std::string_view kOsPlace = "Management Information (OS)";
constexpr std::string_view kUserPlace = "Management Information (User)";
constexpr std::string_view kOwnerPlace = "Management Information (Owner)";
constexpr std::string_view kSectionPlace = "Management Information";

struct SectionQuery {
    std::string_view text;
    std::array<int, 4> items;  // in the order their values are appended
    std::size_t count;
    bool nullAppendsNothing;  // the general information: a Null value leaves the line empty
};

// One block of the section: its lines, the value lines holding the items from `firstItem` on.
class Block {
  public:
    Block(std::vector<std::string> head, const std::vector<std::string>& labels, int firstItem,
          const ExportEngine& engine)
        : lines_(std::move(head)), firstItem_(firstItem), firstValueLine_(lines_.size()) {
        for (const std::string& label : labels) lines_.push_back(engine.ValueLine(label, ""));
    }
    // A value's line breaks become blanks, as the standard section joins its values: a break
    // would split the value's line and the section would lose its fixed shape.
    void Append(int item, std::string_view text) {
        std::size_t line = firstValueLine_ + static_cast<std::size_t>(item - firstItem_);
        if (line >= lines_.size()) return;
        std::string joined = vb::Replace(text, "\r\n", " ");
        std::replace_if(
            joined.begin(), joined.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
        lines_[line] += joined;
    }
    std::vector<Variant> Lines() const {
        std::vector<Variant> lines;
        for (const std::string& text : lines_) lines.emplace_back(text);
        return lines;
    }

  private:
    std::vector<std::string> lines_;
    int firstItem_;
    std::size_t firstValueLine_;
};

// A loader that failed part way leaves tables short; the section still writes all its lines.
std::string TextAt(const std::vector<std::string>& table, std::size_t i) {
    return i < table.size() ? table[i] : std::string();
}

// The labels of a block: as loaded, one per item of its group.
std::vector<std::string> LabelsOf(const ExportEngine& engine, ManagementBlock block) {
    const auto groupOf = static_cast<mgmt::ManagementGroup>(block);
    std::vector<std::string> labels;
    std::size_t i = 0;
    for (const auto& item : mgmt::kManagementItems)
        if (item.group == groupOf)
            labels.push_back(TextAt(engine.State().ManagementLabels[block], i++));
    return labels;
}

Block MakeBlock(const ExportEngine& engine, ManagementBlock block, std::vector<std::string> head) {
    head.push_back(engine.BlockTitle(TextAt(engine.State().ManagementTitles, block)));
    int firstItem = 0;
    for (const auto& item : mgmt::kManagementItems)
        if (firstItem == 0 && item.group == static_cast<mgmt::ManagementGroup>(block))
            firstItem = item.ordinal;
    return Block(std::move(head), LabelsOf(engine, block), firstItem, engine);
}

// One value of one instance (null: the walk could not start), appended to its line. A failing
// read or conversion is kept in `failure`; the value then counts as Null, or, when it cannot
// be turned into text, appends nothing.
void AppendValue(ExportEngine& engine, const SectionQuery& query, win::IDispatch* instance,
                 int item, Block& block, std::optional<vb::Error>& failure) {
    const std::string& noValue = engine.NoValueText();
    try {
        if (item == mgmt::kVersionItem) {
            block.Append(item,
                         mgmt::VersionText(
                             mgmt::ReadProperty(instance, mgmt::ItemOf(item).property, failure),
                             [&] {
                                 return mgmt::ReadProperty(instance, mgmt::kCsdVersionProperty,
                                                           failure);
                             },
                             noValue));
            return;
        }
        std::optional<std::string> text =
            mgmt::TextOf(mgmt::ReadProperty(instance, mgmt::ItemOf(item).property, failure));
        if (text)
            block.Append(item, *text);
        else if (!query.nullAppendsNothing)
            block.Append(item, noValue);
    } catch (const vb::Error& e) {
        failure = e;
    }
}

// One query as one step: a new binding of the exported machine, every instance appending its
// values; the step fails with the last failure met, the walk's own last of all.
void RunQuery(ExportEngine& engine, std::string_view place, const SectionQuery& query,
              Block& block) {
    engine.Step(place, [&] {
        std::optional<vb::Error> failure;
        std::optional<vb::Error> walkFailure =
            mgmt::WalkQuery(engine.ExportMachineName(), query.text, [&](win::IDispatch* instance) {
                for (std::size_t i = 0; i < query.count; ++i)
                    AppendValue(engine, query, instance, query.items[i], block, failure);
            });
        if (walkFailure) failure = walkFailure;
        if (failure) throw *failure;
    });
}

void AppendBlock(ExportEngine& engine, std::string_view place, const Block& block,
                 const std::vector<Variant>& emptyLine) {
    const std::vector<Variant> lines = block.Lines();
    engine.Step(place, [&] { engine.AppendLines(lines, static_cast<win::SHORT>(lines.size())); });
    engine.Step(place, [&] { engine.AppendLines(emptyLine, 1); });
}

constexpr SectionQuery kComponentId{"select * from DMTF_ComponentID", {1, 2, 3, 4}, 4, false};
constexpr SectionQuery kSystemBios{"select * from DMTF_SystemBIOS", {5}, 1, false};
constexpr SectionQuery kOperatingSystem{"select * from win32_operatingSystem", {6, 7}, 2, false};
constexpr SectionQuery kComputerSystem{"select * from win32_computerSystem", {8, 10}, 2, false};
constexpr SectionQuery kOrganization{"select * from win32_operatingSystem", {9}, 1, false};
constexpr SectionQuery kGeneralInformation{
    "select * from DMTF_GeneralInformation", {12, 13, 14, 15}, 4, true};
constexpr SectionQuery kOwnerString{"select * from KALVORN_OwnerString", {11}, 1, false};

}  // namespace

void LoadManagementSectionLabels(ExportEngine& engine) {
    engine.LoadManagementLabels();
}

void WriteManagementSection(ExportEngine& engine) {
    const std::vector<Variant> emptyLine{Variant(std::string())};

    Block system =
        MakeBlock(engine, kSystemBlock, {engine.State().SectionTitles[kManagementTitle]});
    RunQuery(engine, kOsPlace, kComponentId, system);
    RunQuery(engine, kOsPlace, kSystemBios, system);
    AppendBlock(engine, kOsPlace, system, emptyLine);

    Block os = MakeBlock(engine, kOsBlock, {});
    RunQuery(engine, kOsPlace, kOperatingSystem, os);
    AppendBlock(engine, kOsPlace, os, emptyLine);

    Block user = MakeBlock(engine, kUserBlock, {});
    RunQuery(engine, kUserPlace, kComputerSystem, user);
    RunQuery(engine, kUserPlace, kOrganization, user);
    AppendBlock(engine, kUserPlace, user, emptyLine);

    Block owner = MakeBlock(engine, kOwnerBlock, {});
    RunQuery(engine, kOwnerPlace, kGeneralInformation, owner);
    RunQuery(engine, kSectionPlace, kOwnerString, owner);
    AppendBlock(engine, kSectionPlace, owner, emptyLine);

    engine.EraseManagementLabels();
}

}  // namespace kal::dump
