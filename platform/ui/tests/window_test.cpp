/*
 * Tests the in-process window layer: replacing and restoring a window's procedure through
 * GWL_WNDPROC, calls on a destroyed handle, scroll info, scroll codes, and how a wheel message
 * packs its wParam. ScrollingWindow stands for a grid's window. Its handler records every message
 * and applies WM_VSCROLL through ApplyScroll. It returns 7, so a message that reached it can be
 * told from one answered with 0 elsewhere.
 */
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

struct Seen {
    UINT message;
    WPARAM wParam;
};

// A scrolling window as a grid has: WM_VSCROLL moves its bar; it remembers what reached it.
class ScrollingWindow {
  public:
    // The lambda reads window_ only when a message arrives, which is after window_ has been built.
    ScrollingWindow()
        : window_([this](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
              seen.push_back({message, wParam});
              if (message == win::WM_VSCROLL)
                  plat::ui::ApplyScroll(window_.Handle(), win::SB_VERT, win::LOWORD(wParam));
              return 7;
          }) {}
    HWND Handle() const { return window_.Handle(); }
    // Sets the range to 0..rows-1 with a page of `visible`. For example, 30 rows with 10 visible
    // gives positions 0 to 20.
    void SetRows(int rows, int visible) {
        win::SCROLLINFO info{sizeof(win::SCROLLINFO),
                             win::SIF_RANGE | win::SIF_PAGE,
                             0,
                             rows - 1,
                             static_cast<UINT>(visible),
                             0,
                             0};
        win::SetScrollInfo(Handle(), win::SB_VERT, &info, win::TRUE);
    }
    int Position() const {
        win::SCROLLINFO info{sizeof(win::SCROLLINFO), win::SIF_POS, 0, 0, 0, -1, 0};
        // Gives -1 when the bar is not shown, because GetScrollInfo then fails.
        return win::GetScrollInfo(Handle(), win::SB_VERT, &info) ? info.nPos : -1;
    }
    std::vector<Seen> seen;

  private:
    plat::ui::Window window_;
};

// A subclassing procedure in the manner of the grids' wheel hook: every message is counted and
// passed on to the procedure it replaced.
win::LONG gKept = 0;
int gHooked = 0;
// Counts each message, then forwards it to the procedure value kept in gKept.
LRESULT CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++gHooked;
    return win::CallWindowProcA(gKept, window, message, wParam, lParam);
}

TEST(Window, SubclassingReplacesAndRestoresTheProcedure) {
    ScrollingWindow grid;
    HWND h = grid.Handle();
    win::LONG own = win::GetWindowLongA(h, win::GWL_WNDPROC);
    ASSERT_NE(own, 0);
    // AddressOf gives the same value for the same function each time, so stored values compare
    // equal.
    EXPECT_EQ(win::AddressOf(&CountingProc), win::AddressOf(&CountingProc));

    // SetWindowLongA returns the value it replaced, which here is the window's own procedure.
    gKept = win::SetWindowLongA(h, win::GWL_WNDPROC, win::AddressOf(&CountingProc));
    EXPECT_EQ(gKept, own);
    gHooked = 0;
    // The message passes through CountingProc into the class procedure, whose handler answers 7.
    EXPECT_EQ(win::SendMessageA(h, 0x0400, 1, 2), 7);  // reaches the window's own handling
    EXPECT_EQ(gHooked, 1);
    EXPECT_EQ(grid.seen.size(), 1u);

    // Restoring the old value returns the hook's value; after that the hook is no longer reached.
    EXPECT_EQ(win::SetWindowLongA(h, win::GWL_WNDPROC, gKept), win::AddressOf(&CountingProc));
    win::SendMessageA(h, 0x0400, 1, 2);
    EXPECT_EQ(gHooked, 1);
    EXPECT_EQ(grid.seen.size(), 2u);
}

TEST(Window, ADestroyedWindowRefusesEverything) {
    HWND h = 0;
    {
        ScrollingWindow grid;
        h = grid.Handle();
        EXPECT_TRUE(win::IsWindow(h));
    }
    EXPECT_FALSE(win::IsWindow(h));
    EXPECT_EQ(win::SetWindowLongA(h, win::GWL_WNDPROC, win::AddressOf(&CountingProc)), 0);
    EXPECT_EQ(win::GetWindowLongA(h, win::GWL_WNDPROC), 0);
    EXPECT_EQ(win::SendMessageA(h, win::WM_VSCROLL, 0, 0), 0);
    win::SCROLLINFO info{sizeof(win::SCROLLINFO), win::SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_FALSE(win::GetScrollInfo(h, win::SB_VERT, &info));
    // 0x1234 is below the first procedure value, so it resolves to no procedure and the call gives
    // 0.
    EXPECT_EQ(win::CallWindowProcA(win::LONG{0x1234}, h, 0, 0, 0), 0);  // names no procedure
}

TEST(Window, ScrollInfoExistsOnlyWhileTheRowsDoNotFit) {
    ScrollingWindow grid;
    win::SCROLLINFO info{sizeof(win::SCROLLINFO), 23, 0, 0, 0, 0, 0};
    EXPECT_FALSE(win::GetScrollInfo(grid.Handle(), win::SB_VERT, &info));  // no rows yet
    grid.SetRows(20, 20);
    // A range of 20 rows is not larger than a page of 20, so the bar is not shown.
    EXPECT_FALSE(win::GetScrollInfo(grid.Handle(), win::SB_VERT, &info));  // all visible
    grid.SetRows(30, 10);
    EXPECT_TRUE(win::GetScrollInfo(grid.Handle(), win::SB_VERT, &info));
    EXPECT_EQ(info.nMax, 29);
    EXPECT_EQ(info.nPage, 10u);
    EXPECT_FALSE(win::GetScrollInfo(grid.Handle(), win::SB_HORZ, &info));
    // Any cbSize other than sizeof(SCROLLINFO) is refused.
    info.cbSize = 24;
    EXPECT_FALSE(win::GetScrollInfo(grid.Handle(), win::SB_VERT, &info));
}

TEST(Window, ScrollMessagesMoveWithinTheRange) {
    ScrollingWindow grid;
    grid.SetRows(30, 10);  // positions 0 to 20
    struct Step {
        int code;
        int position;
    } steps[] = {
        {win::SB_LINEUP, 0},    {win::SB_LINEDOWN, 1},  {win::SB_PAGEDOWN, 11},
        {win::SB_PAGEDOWN, 20}, {win::SB_LINEDOWN, 20}, {win::SB_TOP, 0},
        {win::SB_BOTTOM, 20},   {win::SB_PAGEUP, 10},
    };
    // Traced steps: LINEUP at 0 clamps to 0. PAGEDOWN from 1 gives 11, and from 11 it gives 21,
    // clamped to 20. BOTTOM sets 29, clamped to 20, and PAGEUP from 20 gives 10.
    for (const auto& s : steps) {
        win::SendMessageA(grid.Handle(), win::WM_VSCROLL,
                          win::MAKEWPARAM(static_cast<win::WORD>(s.code), 0), 0);
        EXPECT_EQ(grid.Position(), s.position) << "code " << s.code;
    }
}

TEST(Window, WheelMessagesCarryKeysAndASignedTurn) {
    ScrollingWindow grid;
    struct Case {
        int delta;
        win::WORD keys;
    } cases[] = {{120, 0}, {-120, 0}, {240, win::MK_SHIFT}, {-360, win::MK_CONTROL}};
    for (const auto& c : cases) {
        plat::ui::SendWheel(grid.Handle(), c.delta, c.keys);
        ASSERT_FALSE(grid.seen.empty());
        EXPECT_EQ(grid.seen.back().message, win::WM_MOUSEWHEEL);
        // SendWheel puts the keys in the low word and the delta's low 16 bits in the high word.
        // That word reads back signed, so -120 returns as -120.
        EXPECT_EQ(win::GET_WHEEL_DELTA_WPARAM(grid.seen.back().wParam), c.delta);
        EXPECT_EQ(win::LOWORD(grid.seen.back().wParam), c.keys);
        // As a 32-bit signed value divided by 65536, the turn keeps its sign.
        EXPECT_EQ(static_cast<win::LONG>(grid.seen.back().wParam) / 65536 > 0, c.delta > 0);
    }
}

}  // namespace
