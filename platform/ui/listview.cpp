/*
 * Keeps a list view's columns and its items, each item holding a reference to its view so that
 * sub-item indexes are checked against the current column count. Items are owned through unique
 * pointers and numbered from 1. The "edit" action parses an item number and hands the label to
 * RunLabelEdit with both handlers. Render adds a column line in report view and one numbered line
 * per item.
 */
#include "platform/ui/listview.h"

#include <charconv>

#include "platform/automation/vberror.h"
#include "platform/base/codepage.h"
#include "platform/base/winpath.h"
#include "platform/ui/treeview.h"

namespace plat::ui {

namespace {

// Shortest round-trip text of the float, so 1440 prints as "1440" and 1234.5 as "1234.5".
std::string Number(float value) {
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

const char* ViewName(int view) {
    switch (view) {
        case lvwIcon:
            return "icons";
        case lvwSmallIcon:
            return "small icons";
        case lvwList:
            return "list";
        case lvwReport:
            return "report";
        default:
            return "unknown view";
    }
}

}  // namespace

void ListItem::CheckSubItem(int i) const {
    // Valid from 1 to the column count less one: 3 columns allow 1 and 2, and 0 or 1 column allow
    // none.
    if (i < 1 || i >= static_cast<int>(view_.Columns().size())) {
        win::vb::Raise(kErrInvalidPropertyValue, "Invalid property value");
    }
}

std::string ListItem::SubItem(int i) const {
    CheckSubItem(i);
    auto at = static_cast<std::size_t>(i - 1);
    return at < subItems_.size() ? subItems_[at] : std::string();
}

void ListItem::SetSubItem(int i, std::string text) {
    CheckSubItem(i);
    auto at = static_cast<std::size_t>(i - 1);
    // Setting sub-item 3 on an item with none grows the vector to 3, leaving sub-items 1 and 2
    // empty.
    if (subItems_.size() <= at) subItems_.resize(at + 1);
    subItems_[at] = std::move(text);
}

ListView::ListView(std::string name, Rect bounds) : Control(std::move(name), bounds) {}

ListView::~ListView() = default;

void ListView::AddColumn(std::string text, float width) {
    columns_.push_back({std::move(text), width});
}

ListItem& ListView::AddItem(std::string text, std::string key) {
    // Only a non-empty key is checked, so any number of items may have no key; a duplicate raises
    // before anything is added.
    if (!key.empty()) {
        for (const auto& item : items_) {
            if (win::EqualsNoCase(item->key_, key)) {
                win::vb::Raise(kErrKeyNotUnique, "Key is not unique in collection");
            }
        }
    }
    items_.push_back(
        std::unique_ptr<ListItem>(new ListItem(*this, std::move(key), std::move(text))));
    return *items_.back();
}

ListItem& ListView::ItemAt(int index) const {
    if (index < 1 || index > ItemCount()) win::vb::Raise(35600, "Index out of bounds");
    return *items_[static_cast<std::size_t>(index - 1)];
}

std::string ListView::Act(std::string_view verb, std::string_view argument) {
    if (verb != "edit") return Control::Act(verb, argument);
    auto gap = argument.find(' ');
    std::string_view which = argument.substr(0, gap);
    // The first space separates the number from the text, which keeps any later spaces: "2 New
    // name" gives item 2 and "New name"; without a space the text is empty.
    std::string_view typed =
        gap == std::string_view::npos ? std::string_view{} : argument.substr(gap + 1);
    int index = 0;
    auto [end, ec] = std::from_chars(which.data(), which.data() + which.size(), index);
    // The whole token must be digits and in range, so "2x", "" and "0" are reported as text rather
    // than raised.
    if (ec != std::errc() || end != which.data() + which.size() || index < 1 ||
        index > ItemCount()) {
        return "there is no item " + std::string(which) + " in " + Name();
    }
    if (labelEdit_ != lvwAutomatic) return "the labels of " + Name() + " are not edited by hand";
    return RunLabelEdit(onBeforeLabelEdit_, onAfterLabelEdit_, typed, [&]() -> std::string* {
        // The item is looked up again when its label is read or written, and the lambda returns
        // null if the handlers have left fewer than index items.
        return index <= ItemCount() ? &items_[static_cast<std::size_t>(index - 1)]->text_ : nullptr;
    });
}

std::string ListView::Describe() const {
    std::string own = ViewName(view_);
    own += labelEdit_ == lvwAutomatic ? ", label edit automatic" : ", label edit manual";
    return own + ", " + std::to_string(items_.size()) + " items";
}

void ListView::Render(std::vector<std::string>& lines, int indent) const {
    Control::Render(lines, indent);
    std::string pad(static_cast<std::size_t>(indent + 2), ' ');
    bool report = view_ == lvwReport;
    if (report) {
        std::string header = pad + "columns:";
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            header +=
                (i ? " | " : " ") + QuoteText(columns_[i].text) + " " + Number(columns_[i].width);
        }
        lines.push_back(std::move(header));
    }
    for (std::size_t n = 0; n < items_.size(); ++n) {
        const ListItem& item = *items_[n];
        std::string line = pad + std::to_string(n + 1) + " " + QuoteText(item.text_);
        // A report shows one sub-item per further column; the other views show the text alone.
        for (std::size_t i = 1; report && i < columns_.size(); ++i) {
            line += " | " + QuoteText(i - 1 < item.subItems_.size() ? item.subItems_[i - 1] : "");
        }
        lines.push_back(std::move(line));
    }
}

}  // namespace plat::ui
