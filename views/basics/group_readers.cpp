/*
 * Reads the standard-information groups over WMI: each read binds a query for the group's class,
 * walks every instance with errors resumed, and fills a fixed-size value list from the group's row
 * table. GroupRead owns that list and one Steps tracker. Run lets only the instance at the
 * requested ordinal fill slots, then applies the group's no-instance fill, and only then shows at
 * most one failure message. Counting uses the same walk and the same Integer counter rule, so a
 * count never passes 32767. The StdViewState loads build names and labels through an opener that
 * reopens the view's resource component for each lookup.
 */
#include "views/basics/group_readers.h"

#include <functional>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/automation/dispatch.h"
#include "platform/automation/vb.h"
#include "platform/ui/msgbox.h"
#include "views/basics/reader_rows.h"
#include "views/basics/view_texts.h"
#include "views/common/wmi_walk.h"

namespace kal::basics {

using namespace win;

namespace {

// Steps run with errors resumed, remembering whether any of them failed: Err alone would not
// do, as a counter called in between starts its own region and clears it.
class Steps {
  public:
    // Runs the step under the resume-next guard and returns whether it finished without raising. A
    // single false result marks the whole sequence failed for good.
    template <class Step>
    bool operator()(Step&& step) {
        const bool ran = onError_(std::forward<Step>(step));
        if (!ran) failed_ = true;
        return ran;
    }
    // Raises `number` inside a step, so it is recorded as a failure exactly like an error the code
    // itself raised.
    void Fail(LONG number) {
        operator()([number] { vb::Raise(number); });
    }
    bool Failed() const { return failed_; }

  private:
    vb::ResumeNext onError_;
    bool failed_ = false;
};

// The query of `className` on the machine, bound anew and walked as the view's code walks it
// with errors resumed; what stopped the walk is noted as the read's failure.
void WalkClass(Steps& steps, const std::string& machine, std::string_view className,
               const std::function<void(IDispatch* item)>& body) {
    // The callback never asks to stop, so the walk visits every instance the query yields.
    views::WalkResult walk = views::WalkQuery(nullptr, machine, SelectAll(className), [&](IDispatch* item) {
        body(item);
        return true;
    });
    // Rethrowing the stored failure inside a step records it as this read's failure, and it does
    // not escape.
    if (walk.failure) steps([&] { throw *walk.failure; });
}

// An Integer counter's "+ 1": past 32767 the step fails and the counter stays.
void Increment(Steps& steps, std::int16_t& counter) {
    steps([&] {
        // Checking before incrementing keeps the counter from wrapping. After 32767 instances the
        // counter stands at 32767; the next instance fails its step and the counter stays at
        // 32767.
        if (counter == std::numeric_limits<std::int16_t>::max()) vb::Raise(vb::vbErrOverflow);
        ++counter;
    });
}

struct Count {
    std::int16_t instances = 0;
    bool failed = false;
};

// Each count has its own Steps, so a failing count never marks the caller's read as failed; the
// caller decides from `failed`.
Count CountInstances(std::string_view className, const std::string& machine) {
    Steps steps;
    Count count;
    WalkClass(steps, machine, className, [&](IDispatch*) { Increment(steps, count.instances); });
    count.failed = steps.Failed();
    return count;
}

Variant ReadProperty(IDispatch* item, std::string_view property) {
    // A null item raises object-not-set inside the caller's step, so no property is invoked on
    // null.
    if (!item) vb::Raise(vb::vbErrObjectNotSet);
    return vb::Invoke(item, property, DISPATCH_PROPERTYGET);
}

// What a capacity with only the top bit of 32 set shows.
constexpr NumberedText kUnknownCapacityText{1102, "Unknown"};

// The text of a resource number, or the English text when the component fails on it.
std::string TextOr(views::ViewControlTemplate& view, LONG number, std::string_view english) {
    try {
        return view.ResourceString(number);
    } catch (const vb::Error&) {
        return std::string(english);
    }
}

// One read of one group: the value list and how each row fills its slot.
class GroupRead {
  public:
    GroupRead(const GroupReader& reader, StdViewState& state, views::ViewControlTemplate& view)
        : reader_(reader), state_(state), view_(view), values_(reader.slots) {}

    // The walk counts from 1, and only the instance whose position equals `ordinal` fills rows.
    // With three instances and ordinal 2, instance 1 is skipped, instance 2 fills, instance 3 is
    // skipped, and walk ends at 4. An ordinal of 0 or one past the last instance fills nothing.
    std::vector<Variant> Run(std::int16_t ordinal) {
        if (!reader_.runsQuery) {
            // Readers without a query fill once, with no item and instance number 1. Their rows
            // read no property.
            FillRows(nullptr, 1);
        } else {
            std::int16_t walk = 1;
            WalkClass(steps_, view_.MachineName(), Group(reader_.group).readClass, [&](IDispatch* item) {
                if (walk == ordinal) FillRows(item, walk);
                Increment(steps_, walk);
            });
            // This runs after the walk so that an empty class overwrites whatever the rows left.
            // It issues a second, separate count query.
            FillWhenNoInstance();
        }
        // The message comes only after the list is complete, and only once however many steps
        // failed.
        if (steps_.Failed()) ShowFailure();
        return std::move(values_);
    }

  private:
    const std::string& NoValueText() const { return state_.names.noValueText; }

    void FillRows(IDispatch* item, std::int16_t walk) {
        for (const ReaderRow& row : reader_.rows) {
            // Attribute k goes to index k - 1, and `at` throws when a row's attribute lies past
            // the list's size.
            Variant& slot = values_.at(static_cast<std::size_t>(row.attribute - 1));
            Fill(row, item, walk, slot);
        }
    }

    void Fill(const ReaderRow& row, IDispatch* item, std::int16_t walk, Variant& slot) {
        switch (row.shownAs) {
            case ShowAs::kNoValue:
                slot = Variant(NoValueText());
                return;
            case ShowAs::kEmptyText:
                slot = Variant(std::string());
                return;
            case ShowAs::kInstanceNumber:
                slot = Variant(SHORT{walk});
                return;
            case ShowAs::kFixedOne:
                slot = Variant(SHORT{1});
                return;
            case ShowAs::kSlotCount:
                FillSlotCount(slot);
                return;
            default:
                break;
        }
        Variant value;
        // A failed property read shows NoValueText instead of leaving the slot as constructed.
        if (!steps_([&] { value = ReadProperty(item, row.property); })) {
            slot = Variant(NoValueText());
            return;
        }
        if (value.IsNull()) {
            // The one row that has always kept a Null as it is.
            slot = row.shownAs == ShowAs::kKeptLines ? Variant::Null() : Variant(NoValueText());
            return;
        }
        // If the treatment raises, the slot keeps its prior value and the read is marked failed.
        steps_([&] { FillFromValue(row, item, value, slot); });
    }

    // A row's value that is not Null; a step that fails leaves the slot as it was.
    void FillFromValue(const ReaderRow& row, IDispatch* item, const Variant& value,
                       Variant& slot) {
        switch (row.shownAs) {
            case ShowAs::kAsRead:
                slot = value;
                return;
            case ShowAs::kDecoded:
                slot = DecodeValue(row, value);
                return;
            // For example, "A\r\nB" becomes "A B". Text with no CR LF keeps the original Variant
            // rather than its string form.
            case ShowAs::kJoinedLines: {
                const std::string text = vb::CStr(value);
                if (text.empty())
                    slot = Variant(NoValueText());
                else if (vb::InStr(text, "\r\n") == 0)
                    slot = value;
                else
                    slot = Variant(vb::Replace(text, "\r\n", " "));
                return;
            }
            case ShowAs::kKeptLines:
                slot = vb::CStr(value).empty() ? Variant(NoValueText()) : value;
                return;
            case ShowAs::kVersionWithPack: {
                Variant pack;
                // If the pack cannot be read, the whole row shows NoValueText even though the
                // version itself was read.
                if (!steps_([&] { pack = ReadProperty(item, row.secondProperty); })) {
                    slot = Variant(NoValueText());
                    return;
                }
                // Without a service pack the version stands alone.
                if (pack.IsNull() || vb::CStr(pack).empty())
                    slot = value;
                else
                    slot = Variant(vb::CStr(value) + " " + vb::CStr(pack));
                return;
            }
            case ShowAs::kBootDevice:
                slot = vb::InStr(vb::CStr(value), state_.names.harddiskText) >= 1
                           ? Variant(state_.names.hddText)
                           : value;
                return;
            case ShowAs::kScanModeName: {
                const SlotTable& names = state_.names[NameTable::kScanMode];
                // Code 3 picks ScanModeNames index 2. An empty entry, or a value outside 1 to 4,
                // leaves the slot as it was. A table shorter than the code raises subscript out of
                // range.
                for (int code = 1; code <= 4; ++code) {
                    if (vb::Compare(value, code) == 0) {
                        const auto index = static_cast<std::size_t>(code - 1);
                        if (index >= names.size()) vb::Raise(vb::vbErrSubscriptOutOfRange);
                        if (names[index]) slot = Variant(*names[index]);
                        return;
                    }
                }
                return;
            }
            case ShowAs::kCapacity:
                // -2147483648 is the signed 32-bit minimum, the pattern with only the top bit set.
                // The resource text is used only when the component opens; a lookup that raises
                // fails the step and leaves the slot unchanged.
                if (vb::Compare(value, -2147483648.0) == 0) {
                    LONG number = kUnknownCapacityText.number;
                    slot = Variant(view_.OpenResourceProvider()
                                       ? view_.ResourceString(number)
                                       : std::string(kUnknownCapacityText.english));
                } else {
                    slot = value;
                }
                return;
            default:
                return;
        }
    }

    Variant DecodeValue(const ReaderRow& row, const Variant& value) {
        const ValueDecoder* decoder = DecoderOf(reader_.group);
        // The conversion runs before the decoder check, so a value CInt rejects fails the step
        // even for a group without a decoder. A group without a decoder otherwise yields Empty.
        const SHORT code = vb::CInt(value);
        if (!decoder) return {};
        const Decoded decoded = Decode(*decoder, state_.names.tables, row.attribute, code);
        switch (decoded.failure) {
            case DecodeFailure::kNone:
                break;
            case DecodeFailure::kOverflow:
                vb::Raise(vb::vbErrOverflow);
            case DecodeFailure::kSubscriptOutOfRange:
                vb::Raise(vb::vbErrSubscriptOutOfRange);
        }
        return decoded.value ? Variant(*decoded.value) : Variant();
    }

    void FillSlotCount(Variant& slot) {
        // Group 10 is System Slots: the slot holds that group's count, not a count of this group.
        const DmtfGroup& slots = Group(10);
        const Count count = CountInstances(slots.countedClass, view_.MachineName());
        if (count.failed) {
            // An unreadable class is reported, not shown as one slot.
            slot = Variant(NoValueText());
            // Adding the failure to this read makes the common message show after the list is
            // complete.
            steps_.Fail(vb::vbErrObjectRequired);
            return;
        }
        slot = Variant(SHORT{count.instances});
    }

    void FillWhenNoInstance() {
        if (reader_.noInstanceFill == NoInstanceFill::kNone) return;
        // CountGroup answers 1 when the query cannot start. So the fill applies only when a query
        // runs and yields no instances.
        if (CountGroup(reader_.group, view_.MachineName()) != 0) return;
        const Variant fill = reader_.noInstanceFill == NoInstanceFill::kEmptyText
                                 ? Variant(std::string())
                                 : Variant(NoValueText());
        for (const ReaderRow& row : reader_.rows)
            values_.at(static_cast<std::size_t>(row.attribute - 1)) = fill;
    }

    void ShowFailure() {
        if (reader_.message == FailureMessage::kSilent) return;
        // The two texts differ only in the built-in English fallback. The resource number tried is
        // the same for both.
        const std::string_view english = reader_.message == FailureMessage::kOwnEnglish
                                             ? std::string_view("Failed to create object..")
                                             : kReadFailedText.english;
        std::string text(english);
        std::string title(kErrorTitleText.english);
        // Resource texts are tried only when the component opens. Each lookup that raises falls
        // back to its own English text.
        if (view_.OpenResourceProvider()) {
            text = TextOr(view_, kReadFailedText.number, english);
            title = TextOr(view_, kErrorTitleText.number, kErrorTitleText.english);
        }
        MsgBox(text, vbOKOnly, title);
    }

    const GroupReader& reader_;
    StdViewState& state_;
    views::ViewControlTemplate& view_;
    std::vector<Variant> values_;
    Steps steps_;
};

}  // namespace

void StdViewState::LoadGroupNames() {
    basics::LoadGroupNames(groupNames);
}

LoadOutcome StdViewState::LoadValueNameTables(views::ViewControlTemplate& view) {
    return basics::LoadValueNameTables(names, ResourceOpenerOf(view));
}

LoadOutcome StdViewState::LoadAttributeLabels(views::ViewControlTemplate& view) {
    return basics::LoadAttributeLabels(labels, ResourceOpenerOf(view));
}

LoadOutcome StdViewState::Load(views::ViewControlTemplate& view) {
    // A failing build does not keep the next one from being made.
    LoadGroupNames();
    const LoadOutcome namesBuilt = LoadValueNameTables(view);
    const LoadOutcome labelsBuilt = LoadAttributeLabels(view);
    // When the name tables are complete the labels' outcome is returned; otherwise the names'
    // outcome is, so the first failure wins.
    return namesBuilt.Complete() ? labelsBuilt : namesBuilt;
}

ResourceOpener ResourceOpenerOf(views::ViewControlTemplate& view) {
    // Opening happens only when the opener is called, and again on each call. The lookup captures
    // the view by reference, so it must not outlive the view.
    return [&view]() -> ResourceLookup {
        if (!view.OpenResourceProvider()) return {};
        return [&view](std::int32_t number) -> std::optional<std::string> {
            try {
                LONG n = number;
                return view.ResourceString(n);
            } catch (const vb::Error&) {
                return std::nullopt;
            }
        };
    };
}

std::int16_t CountGroup(int group, const std::string& machineName) {
    const DmtfGroup& entry = Group(group);
    // Groups that are not counted answer kFixedCount without querying.
    if (!entry.Counted()) return kFixedCount;
    // A count whose walk fails still returns the instances it counted before the failure.
    return CountInstances(entry.countedClass, machineName).instances;
}

std::vector<Variant> ReadGroup(int group, std::int16_t& ordinal, StdViewState& state,
                               views::ViewControlTemplate& view) {
    // Run takes `ordinal` by value, so the caller's variable is never written.
    return GroupRead(ReaderOf(group), state, view).Run(ordinal);
}

}  // namespace kal::basics
