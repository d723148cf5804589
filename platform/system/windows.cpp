/*
 * Gives a machine's top-level windows as the [windows] lines of its machine.ini, read again on
 * every call, with this process's state changes laid over them. A window's handle is worked out
 * from its position in that section, and Find turns a handle back into the window. The public
 * calls all go through Windows and Find, so rewriting machine.ini takes effect at the next call.
 * ShowWindow keeps each change in gChanged, keyed by machine folder and handle, and Change also
 * writes it to the machine's journal.
 */
#include "platform/system/windows.h"

#include <atomic>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/errors.h"
#include "platform/base/winpath.h"
#include "platform/machine/machine.h"

namespace {

using win::HWND;

// Apart from the process's own windows (platform/ui), which count up from 0x00010010.
constexpr HWND kFirstTopLevel = 0x000A0010;
// A handle is kFirstTopLevel + index * kTopLevelStep, so the third declared window (index 2) is
// 0x000A0010 + 0x20 = 0x000A0030.
constexpr HWND kTopLevelStep = 0x10;

// Hidden is the only state ShowWindow counts as not visible; a minimized window still counts as
// visible.
enum class State { Normal, Minimized, Maximized, Hidden };

// The title is kept in ANSI; it is converted back to UTF-8 only for the journal.
struct TopLevel {
    std::string title;  // ANSI
    State state;
};

// Guards gChanged only; machine.ini is read without it.
std::mutex gMutex;
// States changed by this process, by machine folder and handle: the declaration is the
// window's state when the process started.
std::map<std::pair<std::string, HWND>, State> gChanged;
// Counts enumerations that got as far as calling the callback; failed calls are not counted.
std::atomic<int> gEnumerations{0};

// Keys match without regard to case, so "Minimized" and "MINIMIZED" both give State::Minimized.
std::optional<State> ParseState(std::string_view key) {
    if (win::EqualsNoCase(key, "normal")) return State::Normal;
    if (win::EqualsNoCase(key, "minimized")) return State::Minimized;
    if (win::EqualsNoCase(key, "maximized")) return State::Maximized;
    if (win::EqualsNoCase(key, "hidden")) return State::Hidden;
    return std::nullopt;
}

// The machine's top-level windows with this process's changes; nothing when a line is bad.
std::optional<std::vector<TopLevel>> Windows(const plat::Machine& m) {
    // Entries keep section order, and their index becomes the handle, so the first line is the top
    // of the Z order.
    std::vector<TopLevel> out;
    for (const auto& [key, value] : m.Section("windows")) {
        auto state = ParseState(key);
        // A single unknown key fails the whole list, not just that line, and the message names the
        // file and the key.
        if (!state) {
            std::cerr << (m.Folder() / "machine.ini").string() << ": [windows] " << key
                      << ": expected normal, minimized, maximized or hidden\n";
            return std::nullopt;
        }
        // Values are UTF-8 in machine.ini and are converted here, so titles and the buffers of
        // GetWindowTextA are ANSI.
        out.push_back({win::Utf8ToAnsi(value), *state});
    }
    // Changes are looked up by folder and handle, so two machines with a window at the same
    // position keep separate states.
    std::lock_guard lock(gMutex);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto it = gChanged.find(
            {m.Folder().string(), kFirstTopLevel + static_cast<HWND>(i) * kTopLevelStep});
        if (it != gChanged.end()) out[i].state = it->second;
    }
    return out;
}

// Keeps the machine so Change can update gChanged and the journal without looking the machine up
// again.
struct Found {
    plat::MachinePtr machine;
    std::size_t index;
    TopLevel window;
};

// Rejects the call when there is no local machine, the handle is below the first one, or the
// handle is off a step boundary. For example, 0x000A0018 leaves 8 after the modulo and finds
// nothing.
std::optional<Found> Find(HWND handle) {
    plat::MachinePtr m = plat::ThisMachine();
    if (!m || handle < kFirstTopLevel || (handle - kFirstTopLevel) % kTopLevelStep)
        return std::nullopt;
    auto all = Windows(*m);
    std::size_t index = (handle - kFirstTopLevel) / kTopLevelStep;
    // A handle past the declared count finds nothing, which also happens after machine.ini is
    // rewritten with fewer windows.
    if (!all || index >= all->size()) return std::nullopt;
    return Found{m, index, (*all)[index]};
}

// Only the calls that report errors use this; IsIconic calls Find directly and leaves the last
// error alone.
std::optional<Found> FindOrFail(HWND handle) {
    auto found = Find(handle);
    if (!found) win::SetLastError(static_cast<win::DWORD>(win::ERROR_INVALID_WINDOW_HANDLE));
    return found;
}

// The map is updated under the lock and the journal is written after the lock is released. The
// journal line uses the title as read before the change.
void Change(const Found& f, State state, std::string_view action) {
    {
        std::lock_guard lock(gMutex);
        gChanged[{f.machine->Folder().string(),
                  kFirstTopLevel + static_cast<HWND>(f.index) * kTopLevelStep}] = state;
    }
    f.machine->Record("window", std::string(action) + " | " + win::AnsiToUtf8(f.window.title));
}

}  // namespace

namespace win {

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    plat::MachinePtr m = plat::ThisMachine();
    // A null callback, a missing local machine and an unreadable [windows] section all give
    // ERROR_INVALID_PARAMETER and FALSE.
    auto all = m ? Windows(*m) : std::nullopt;
    if (!proc || !all) {
        SetLastError(static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        return FALSE;
    }
    ++gEnumerations;
    // The list is read once before the first callback, so changes made inside the callbacks do not
    // alter which handles are passed.
    for (std::size_t i = 0; i < all->size(); ++i) {
        if (!proc(kFirstTopLevel + static_cast<HWND>(i) * kTopLevelStep, lParam)) return FALSE;
    }
    return TRUE;
}

int GetWindowTextA(HWND window, char* text, int maxCount) {
    auto found = FindOrFail(window);
    // A null or empty buffer returns 0 without writing anything; FindOrFail has already set the
    // last error for a bad handle.
    if (!text || maxCount <= 0) return 0;
    // The terminator is written before the handle check, so a bad handle still leaves an empty
    // string in the caller's buffer.
    text[0] = '\0';
    if (!found) return 0;
    // One byte is kept for the terminator. With maxCount 8, the 17-character "Console - Browser"
    // becomes 7 characters, "Console".
    std::size_t n = std::min(found->window.title.size(), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(text, found->window.title.data(), n);
    text[n] = '\0';
    return static_cast<int>(n);
}

BOOL IsIconic(HWND window) {
    auto found = Find(window);
    return found && found->window.state == State::Minimized;
}

BOOL ShowWindow(HWND window, int command) {
    auto found = FindOrFail(window);
    if (!found) return FALSE;
    // Taken from the state before the command, so hiding a normal window returns TRUE.
    BOOL wasVisible = found->window.state != State::Hidden;
    switch (command) {
        case SW_HIDE:
            Change(*found, State::Hidden, "hide");
            break;
        case SW_SHOWNORMAL:
            Change(*found, State::Normal, "show");
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            Change(*found, State::Minimized, "minimize");
            break;
        case SW_SHOWMAXIMIZED:
            Change(*found, State::Maximized, "maximize");
            break;
        case SW_RESTORE:
            Change(*found, State::Normal, "restore");
            break;
        // Other commands change nothing and are not recorded, but they still return the window's
        // visibility.
        default:
            break;
    }
    return wasVisible;
}

BOOL SetForegroundWindow(HWND window) {
    auto found = FindOrFail(window);
    if (!found) return FALSE;
    // Only the journal records this; no state is kept, so a later call does not depend on which
    // window was brought to the front.
    found->machine->Record("window", "foreground | " + AnsiToUtf8(found->window.title));
    return TRUE;
}

}  // namespace win

namespace plat::windows {

// Reads the atomic counter without taking gMutex.
int EnumerationCount() {
    return gEnumerations;
}

}  // namespace plat::windows
