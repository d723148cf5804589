// The list view of the common controls: column headers with texts and widths (twips, single
// precision), the view mode, and list items with a text and sub-items, one for each column after
// the first. Sub-item i of an item exists only while there are more than i column headers:
// another index fails with vb::Error 380 "Invalid property value", as the control raises it.
//
// User action (Act): "edit N [TEXT]" begins editing the label of item N (from 1; automatic label
// editing only): BeforeLabelEdit may cancel, else the user ends the edit with TEXT (the old text
// when none) and AfterLabelEdit may cancel the change.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls.h"

namespace plat::ui {

// View.
inline constexpr int lvwIcon = 0;
inline constexpr int lvwSmallIcon = 1;
inline constexpr int lvwList = 2;
inline constexpr int lvwReport = 3;
// LabelEdit.
inline constexpr int lvwAutomatic = 0;
inline constexpr int lvwManual = 1;

inline constexpr win::LONG kErrInvalidPropertyValue = 380;

struct ColumnHeader {
    std::string text;  // ANSI
    float width = 0;   // twips
};

class ListView;

class ListItem {
  public:
    ListItem(const ListItem&) = delete;
    ListItem& operator=(const ListItem&) = delete;

    const std::string& Text() const { return text_; }  // ANSI
    void SetText(std::string text) { text_ = std::move(text); }
    const std::string& Key() const { return key_; }
    // SubItems(i), i from 1 to the number of columns less one.
    std::string SubItem(int i) const;
    void SetSubItem(int i, std::string text);

  private:
    friend class ListView;
    ListItem(const ListView& view, std::string key, std::string text)
        : view_(view), key_(std::move(key)), text_(std::move(text)) {}
    void CheckSubItem(int i) const;

    const ListView& view_;
    std::string key_;
    std::string text_;
    std::vector<std::string> subItems_;  // index 0 is sub-item 1
};

class ListView : public Control {
  public:
    ListView(std::string name, Rect bounds);
    ~ListView() override;
    std::string_view Kind() const override { return "ListView"; }

    // The control's width in twips, as Visual Basic's Width gives it.
    float Width() const { return static_cast<float>(Bounds().width); }

    // ColumnHeaders.Add(, , text, width) and ColumnHeaders.Clear.
    void AddColumn(std::string text, float width);
    void ClearColumns() { columns_.clear(); }
    const std::vector<ColumnHeader>& Columns() const { return columns_; }

    // ListItems.Add(, key, text): a key ("" for none, compared without regard to case) must be
    // unique (error 35602); ListItems.Clear; ListItems(index) from 1 (error 35600).
    ListItem& AddItem(std::string text, std::string key = {});
    void ClearItems() { items_.clear(); }
    int ItemCount() const { return static_cast<int>(items_.size()); }
    ListItem& ItemAt(int index) const;

    int View() const { return view_; }
    void SetView(int view) { view_ = view; }
    int LabelEdit() const { return labelEdit_; }
    void SetLabelEdit(int mode) { labelEdit_ = mode; }

    void OnBeforeLabelEdit(std::function<void(int& cancel)> handler) {
        onBeforeLabelEdit_ = std::move(handler);
    }
    void OnAfterLabelEdit(std::function<void(int& cancel, std::string& newString)> handler) {
        onAfterLabelEdit_ = std::move(handler);
    }

    std::string Act(std::string_view verb, std::string_view argument) override;
    void Render(std::vector<std::string>& lines, int indent) const override;

  protected:
    std::string Describe() const override;

  private:
    std::vector<ColumnHeader> columns_;
    std::vector<std::unique_ptr<ListItem>> items_;
    int view_ = lvwIcon;
    int labelEdit_ = lvwAutomatic;
    std::function<void(int&)> onBeforeLabelEdit_;
    std::function<void(int&, std::string&)> onAfterLabelEdit_;
};

}  // namespace plat::ui
