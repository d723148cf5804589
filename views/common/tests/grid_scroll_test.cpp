// Wheel scrolling of grids: one line a wheel message, only for a grid that shows a vertical bar,
// every message passed on to the procedure that was replaced, one kept procedure per window.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/ui/flexgrid.h"
#include "views/common/grid_scroll.h"

namespace kal::views {
namespace {

using plat::ui::FlexGrid;

// A procedure between a grid and its own one, recording what reaches the grid.
struct Seen {
    win::HWND window;
    win::UINT message;
    win::WPARAM wParam;
    // Only window, message and wParam are compared; lParam is not recorded.
    bool operator==(const Seen&) const = default;
};
// Every message that reached RecordingProc, in order, across all grids of the test.
std::vector<Seen> gSeen;
// Each grid's own procedure, which RecordingProc forwards to; at() fails for a window that Grid
// did not set up.
std::map<win::HWND, win::LONG> gOwnProcs;

win::LRESULT RecordingProc(win::HWND window, win::UINT message, win::WPARAM wParam,
                           win::LPARAM lParam) {
    // Recording happens before forwarding, so the WM_VSCROLL that GridWheelProc sends from inside
    // a wheel message is recorded ahead of that wheel message.
    gSeen.push_back({window, message, wParam});
    return win::CallWindowProcA(gOwnProcs.at(window), window, message, wParam, lParam);
}

class GridScroll : public ::testing::Test {
  protected:
    void TearDown() override {
        // Unhooks every grid, so that no window's entry stays in the stored-procedure map after
        // the test ends.
        for (auto& grid : grids_) UnhookGridWheel(grid->hWnd());
        gSeen.clear();
        gOwnProcs.clear();
    }
    // A 12-point grid of `rows` rows (19 data rows fit) whose messages are recorded.
    FlexGrid& Grid(win::LONG rows) {
        grids_.push_back(
            std::make_unique<FlexGrid>("Grid", plat::ui::Rect{0, 0, 11500, 6200}, rows, 3, 1, 0));
        FlexGrid& grid = *grids_.back();
        grid.SetFont({"MS PGothic", 12, 128, 400});
        grid.SetRows(rows);
        // RecordingProc goes in before any hook, so it sits between GridWheelProc and the grid's
        // own procedure.
        gOwnProcs[grid.hWnd()] =
            win::SetWindowLongA(grid.hWnd(), win::GWL_WNDPROC, win::AddressOf(&RecordingProc));
        return grid;
    }
    std::vector<std::unique_ptr<FlexGrid>> grids_;
};

constexpr Seen Wheel(win::HWND window, int delta, win::WORD keys = 0) {
    // Keys in the low word and the delta in the high word, the word that GridWheelProc reads with
    // HiWord.
    return {window, win::WM_MOUSEWHEEL, win::MAKEWPARAM(keys, static_cast<win::WORD>(delta))};
}
constexpr Seen VScroll(win::HWND window, int code) {
    return {window, win::WM_VSCROLL, static_cast<win::WPARAM>(code)};
}

TEST(GridScrollWords, HighAndLowWordsOfSignedValues) {
    struct Case {
        std::int32_t value, high, low;
    } cases[] = {
        {0x00780000, 120, 0},
        {static_cast<std::int32_t>(0xFF880000), -120, 0},
        // Keys held with a turn toward the user: the quotient truncates toward zero.
        {static_cast<std::int32_t>(0xFF880004), -119, -65532},
        {0x00F00008, 240, 8},
    };
    // For 0xFF880004, -7864316 / 65536 truncates to -119 with remainder -65532; the high word
    // stays negative, so it is still a turn toward the user.
    for (const auto& c : cases) {
        EXPECT_EQ(HiWord(c.value), c.high) << c.value;
        EXPECT_EQ(LoWord(c.value), c.low) << c.value;
    }
}

TEST_F(GridScroll, EachWheelMessageScrollsOneLineAndReachesTheGrid) {
    // 62 rows with 19 data rows in view leave room to scroll both ways from top row 10.
    FlexGrid& grid = Grid(62);
    ASSERT_EQ(HookGridWheel(grid.hWnd()), kVbTrue);
    struct Case {
        const char* label;
        int delta;
        win::WORD keys;
        win::LONG topRow;
        int code;
    } cases[] = {
        {"one notch away", 120, 0, 9, win::SB_LINEUP},
        {"one notch toward", -120, 0, 11, win::SB_LINEDOWN},
        {"two notches in one message", 240, 0, 9, win::SB_LINEUP},
        {"toward with shift", -120, win::MK_SHIFT, 11, win::SB_LINEDOWN},
        {"away with control", 120, win::MK_CONTROL, 9, win::SB_LINEUP},
        {"a part of a notch toward", -1, 0, 11, win::SB_LINEDOWN},
    };
    for (const auto& c : cases) {
        // Each case starts at top row 10, so one line up gives 9 and one line down gives 11.
        grid.SetTopRow(10);
        gSeen.clear();
        plat::ui::SendWheel(grid.hWnd(), c.delta, c.keys);
        EXPECT_EQ(grid.TopRow(), c.topRow) << c.label;
        // GridWheelProc's WM_VSCROLL passes through RecordingProc before the wheel message is
        // forwarded there, hence this order.
        EXPECT_EQ(gSeen, (std::vector<Seen>{VScroll(grid.hWnd(), c.code),
                                            Wheel(grid.hWnd(), c.delta, c.keys)}))
            << c.label;
    }
}

TEST_F(GridScroll, AGridWhoseRowsAllShowDoesNotScroll) {
    // 20 rows are the header and the 19 data rows that fit, so no vertical bar shows.
    FlexGrid& grid = Grid(20);
    ASSERT_EQ(HookGridWheel(grid.hWnd()), kVbTrue);
    plat::ui::SendWheel(grid.hWnd(), -120);
    EXPECT_EQ(grid.TopRow(), 1);
    EXPECT_EQ(gSeen, std::vector<Seen>{Wheel(grid.hWnd(), -120)}) << "the wheel still arrives";
}

TEST_F(GridScroll, HookingTwiceIsRefusedAndUnhookingRestores) {
    FlexGrid& grid = Grid(62);
    // The recording procedure that Grid installed, the one each unhook must restore.
    win::LONG recorder = win::GetWindowLongA(grid.hWnd(), win::GWL_WNDPROC);
    EXPECT_EQ(UnhookGridWheel(grid.hWnd()), kVbTrue) << "nothing hooked: done";
    EXPECT_EQ(win::GetWindowLongA(grid.hWnd(), win::GWL_WNDPROC), recorder);

    ASSERT_EQ(HookGridWheel(grid.hWnd()), kVbTrue);
    // Refused because the map already holds this window.
    EXPECT_EQ(HookGridWheel(grid.hWnd()), kVbFalse);
    plat::ui::SendWheel(grid.hWnd(), -120);
    EXPECT_EQ(grid.TopRow(), 2) << "still one line: the procedure did not hook itself";
    // One WM_VSCROLL and one wheel message: GridWheelProc ran only once.
    EXPECT_EQ(gSeen.size(), 2u);

    EXPECT_EQ(UnhookGridWheel(grid.hWnd()), kVbTrue);
    EXPECT_EQ(win::GetWindowLongA(grid.hWnd(), win::GWL_WNDPROC), recorder);
    // The entry was erased by the first unhook, so this one finds nothing and returns True.
    EXPECT_EQ(UnhookGridWheel(grid.hWnd()), kVbTrue) << "a second unhook: done, nothing changed";
    plat::ui::SendWheel(grid.hWnd(), -120);
    // The wheel now goes through RecordingProc straight to the grid's own procedure, and the top
    // row stays at 2.
    EXPECT_EQ(grid.TopRow(), 2) << "unhooked: the grid ignores the wheel";

    // Possible again because the unhook erased the window's entry.
    EXPECT_EQ(HookGridWheel(grid.hWnd()), kVbTrue) << "hooked again after the unhook";
}

TEST_F(GridScroll, TwoGridsOnOneThreadKeepTheirOwnProcedures) {
    FlexGrid& first = Grid(62);
    FlexGrid& second = Grid(62);
    ASSERT_EQ(HookGridWheel(first.hWnd()), kVbTrue);
    ASSERT_EQ(HookGridWheel(second.hWnd()), kVbTrue);

    plat::ui::SendWheel(first.hWnd(), -120);
    plat::ui::SendWheel(second.hWnd(), -120);
    plat::ui::SendWheel(second.hWnd(), -120);
    EXPECT_EQ(first.TopRow(), 2);
    // The first grid took one line down from top row 1 and the second took two, each through its
    // own map entry.
    EXPECT_EQ(second.TopRow(), 3);
    EXPECT_EQ(gSeen, (std::vector<Seen>{
                         VScroll(first.hWnd(), win::SB_LINEDOWN), Wheel(first.hWnd(), -120),
                         VScroll(second.hWnd(), win::SB_LINEDOWN), Wheel(second.hWnd(), -120),
                         VScroll(second.hWnd(), win::SB_LINEDOWN), Wheel(second.hWnd(), -120)}));

    EXPECT_EQ(UnhookGridWheel(first.hWnd()), kVbTrue);
    plat::ui::SendWheel(second.hWnd(), 120);
    // One line up from top row 3 gives 2, so the second grid's hook outlives the first grid's
    // unhook.
    EXPECT_EQ(second.TopRow(), 2) << "the second grid stays hooked";
}

TEST_F(GridScroll, WindowsThatAreGoneOrRefuse) {
    // No window has this handle, so SetWindowLongA gives 0 and the hook is refused.
    EXPECT_EQ(HookGridWheel(0x7FFFFFF0), kVbFalse) << "no such window";

    auto window = std::make_unique<plat::ui::Window>();
    win::HWND handle = window->Handle();
    ASSERT_EQ(HookGridWheel(handle), kVbTrue);
    window.reset();
    // The handle was hooked while its window lived, so its entry is found, but SetWindowLongA
    // fails on the destroyed window.
    EXPECT_EQ(UnhookGridWheel(handle), kVbFalse) << "a destroyed window refuses the procedure";
    EXPECT_EQ(UnhookGridWheel(handle), kVbFalse) << "the kept procedure stays";
    // The wheel message is still handled: GetScrollInfo fails on the gone window, so nothing
    // scrolls, and the stored procedure is called with the result 0.
    EXPECT_EQ(GridWheelProc(handle, win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, 120), 0), 0);
}

}  // namespace
}  // namespace kal::views
