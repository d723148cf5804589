/*
 * Brings up the local console or starts it. RunLauncher takes the machine name (/M:, default ".")
 * and the page type (/T:, default "0") from the command line, stores the name as ConnectionName
 * and a nonzero type as ConnectMachineType, then enumerates top-level windows with
 * ConsoleWindowTest. A matching console window is restored, brought forward and compared with the
 * stored ConnectionName, and a message box appears when they differ. Otherwise a browser starts
 * maximised on the index page under PathName, in the folder PageFolder picks. gFound and
 * gMachineName carry state between RunLauncher and the callback.
 */
#include "shell/launcher/launcher.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "hwlib/assist/kal_assist.h"
#include "hwlib/common/product_key.h"
#include "hwlib/common/reg_value.h"
#include "platform/registry/registry.h"
#include "platform/system/environment.h"
#include "platform/system/system.h"
#include "platform/system/windows.h"
#include "platform/ui/msgbox.h"

namespace kal::launcher {

using namespace win;

namespace {

constexpr const char* kProductKey = "Software\\Kalvorn\\KALVORN Orvanel";
// Room for an option value with its terminator, so at most 255 characters.
constexpr std::size_t kOptionSize = 256;
constexpr DWORD kPathNameSize = 261;
constexpr DWORD kConnectionSize = 256;
constexpr DWORD kSetupTypeSize = 16;
constexpr int kTitleSize = 128;
constexpr int kTextSize = 256;
// Upper bound on repeated window enumerations while no console window is found.
constexpr int kMaxEnumerations = 101;

constexpr UINT kCaptionText = 1;
constexpr UINT kCloseConsoleText = 2;
// Each message in two languages, looked up by id.
constexpr plat::StringResource kStrings[] = {
    {1033, kCaptionText, "KALVORN Orvanel"},
    {1033, kCloseConsoleText, "Please close the current console, and run again."},
    {1041, kCaptionText, "KALVORN Orvanel"},
    {1041, kCloseConsoleText, "現在表示中のローカルコンソールを閉じて、再度起動してください。"},
};

// The window test runs as a window-enumeration callback, which carries only a 32-bit value.
bool gFound = false;
std::string gMachineName;

// Copies up to the first blank, at most 255 characters; 1 when the value was cut.
int CopyOption(const char* value, char* copy) {
    std::size_t n = 0;
    // copy must hold kOptionSize bytes; copying stops at the end, at a blank or after 255
    // characters.
    while (value[n] && value[n] != ' ' && n < kOptionSize - 1) {
        copy[n] = value[n];
        ++n;
    }
    copy[n] = '\0';
    return value[n] && value[n] != ' ' ? 1 : 0;
}

std::string Option(const char* commandLine, const char* name, const char* absent) {
    // strstr takes the first occurrence anywhere in the line, so "/M:NB /T:2" gives "NB" for /M:
    // and "2" for /T:.
    const char* at = std::strstr(commandLine, name);
    if (!at) return absent;
    char copy[kOptionSize];
    CopyOption(at + std::strlen(name), copy);
    return copy;
}

// The leading signed decimal number; none gives 0, and too large a number the nearest limit.
std::int32_t ParseType(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    // One past the int32 maximum, so the clamp in the loop keeps value bounded while still
    // allowing the int32 minimum when negative.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), kLimit);
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, kLimit - 1));
}

// A text value of the version subkey: the bytes up to the first NUL.
bool ReadVersionText(const char* valueName, DWORD room, std::string& text) {
    std::vector<char> buffer(room);
    DWORD type = 0;
    DWORD size = room;
    if (common::ReadVersionValue(HKEY_LOCAL_MACHINE, nullptr, valueName, &type,
                                 reinterpret_cast<BYTE*>(buffer.data()), &size) != 0)
        return false;
    text.assign(buffer.data(), common::TextLength(buffer.data(), size));
    return true;
}

void CheckConnection(HWND console) {
    std::string stored;
    // No message when the stored name cannot be read.
    if (!ReadVersionText("ConnectionName", kConnectionSize, stored)) return;
    // RunLauncher writes gMachineName before enumerating, so a mismatch means the stored name
    // differs from this launch's /M: value.
    if (stored == gMachineName) return;
    char text[kTextSize];
    char caption[kTextSize];
    plat::LoadStringFromTable(kStrings, kCloseConsoleText, text, kTextSize);
    plat::LoadStringFromTable(kStrings, kCaptionText, caption, kTextSize);
    MessageBoxA(console, text, caption, MB_OK);
}

BOOL ConsoleWindowTest(HWND window, LPARAM) {
    std::string pathName;
    // Returning FALSE here ends the enumeration, and with it RunLauncher's loop, without finding a
    // console.
    if (!ReadVersionText("PathName", kPathNameSize, pathName)) return FALSE;
    char title[kTitleSize];
    GetWindowTextA(window, title, kTitleSize);
    // Only a browser window showing the console title qualifies, and the remote-management title
    // is excluded; TRUE moves on to the next window.
    if (!std::strstr(title, "Microsoft Internet Explorer") ||
        !std::strstr(title, "KALVORN Orvanel") ||
        std::strstr(title, "KALVORN Orvanel(Remote Management)"))
        return TRUE;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    CheckConnection(window);
    gFound = true;
    // FALSE stops the enumeration once the console is found.
    return FALSE;
}

// The browser program for this Windows version; false when its folder is not known.
bool BrowserProgram(const OSVERSIONINFO& version, std::string& program) {
    if (version.dwMajorVersion == 5) {
        // The first call returns the size needed, terminator included; the second returns the
        // length without it, and a length not below room means the variable changed in between.
        DWORD room = GetEnvironmentVariableA("ProgramFiles", nullptr, 0);
        if (room == 0) return false;
        std::string folder(room, '\0');
        DWORD length = GetEnvironmentVariableA("ProgramFiles", folder.data(), room);
        if (length == 0 || length >= room) return false;
        folder.resize(length);
        program = folder + "\\Internet Explorer\\IEXPLORE.EXE";
        return true;
    }
    char system[kPathNameSize];
    UINT length = GetSystemDirectory(system, kPathNameSize);
    if (length < 3 || length >= kPathNameSize) return false;
    // The first three characters of the system directory are its drive root, e.g. "C:\" from
    // "C:\WINDOWS\SYSTEM", to which the fixed folder is appended.
    program =
        std::string(system, 3) + "Program Files" + "\\Plus!\\Microsoft Internet\\IEXPLORE.EXE";
    return true;
}

std::string PageFolder(std::int32_t type) {
    switch (type) {
        // Type 0 chooses by SetupType and 1 to 3 name fixed folders; any other type adds no
        // folder, so the page is PathName\index.html.
        case 0:
            break;
        case 1:
            return "\\Local_html(OldLap)";
        case 2:
            return "\\Local_html(OldZel)";
        case 3:
            return "\\Local_html(QD)";
        default:
            return "";
    }
    char setupType[kSetupTypeSize];
    DWORD valueType = 0;
    DWORD size = kSetupTypeSize;
    if (common::GetRegValue(HKEY_LOCAL_MACHINE, kProductKey, "SetupType", &valueType,
                            reinterpret_cast<BYTE*>(setupType), &size) != 0)
        return "";
    // A SetupType other than Remote selects the plain local pages.
    if (std::string(setupType, common::TextLength(setupType, size)) != "Remote")
        return "\\Local_html";
    return GetSupportNO() == 10 ? "\\Local_html(OldZel)" : "\\Local_html(OldLap)";
}

}  // namespace

int RunLauncher(const char* commandLine) {
    if (!commandLine) commandLine = "";
    // "." is the name used when no /M: is given.
    gMachineName = Option(commandLine, "/M:", ".");
    std::string typeText = Option(commandLine, "/T:", "0");

    // Written on every run, before the window search, so a console found below is compared against
    // it; the size includes the terminator.
    common::WriteVersionValue(HKEY_LOCAL_MACHINE, nullptr, "ConnectionName", REG_SZ,
                              reinterpret_cast<const BYTE*>(gMachineName.c_str()),
                              static_cast<DWORD>(gMachineName.size() + 1));
    std::int32_t type = ParseType(typeText);
    if (type != 0) {
        // A negative type is stored as its 32-bit two's complement, e.g. -1 as 4294967295.
        DWORD stored = static_cast<DWORD>(type);
        common::SetRegValue(HKEY_LOCAL_MACHINE, kProductKey, "ConnectMachineType", REG_DWORD,
                            reinterpret_cast<const BYTE*>(&stored), sizeof stored);
    }

    OSVERSIONINFO version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionEx(&version);

    gFound = false;
    // EnumWindows returns nonzero only when every callback returned TRUE, meaning no console was
    // found and no read failed, so the search repeats up to 101 times.
    for (int i = 0; i < kMaxEnumerations; ++i) {
        if (!EnumWindows(ConsoleWindowTest, 0)) break;
    }
    // The console is already up, so nothing is started.
    if (gFound) return 0;

    // Only the two version families the product runs on have a known browser.
    if (version.dwMajorVersion != 4 && version.dwMajorVersion != 5) return 1;
    std::string program;
    // An unknown browser folder or an unreadable PathName ends with 0 and no browser.
    if (!BrowserProgram(version, program)) return 0;
    std::string pathName;
    if (!ReadVersionText("PathName", kPathNameSize, pathName)) return 0;

    // Quoted, so that the blanks of "Program Files" and of the installation folder cannot
    // change which program starts or which page it opens.
    std::string line =
        "\"" + program + "\" \"file:" + pathName + PageFolder(type) + "\\index.html\"";
    // CreateProcess takes a writable command-line buffer, so the line is copied into one with its
    // terminator. An example line is "C:\Program Files\Internet Explorer\IEXPLORE.EXE"
    // "file:D:\App\Local_html\index.html".
    std::vector<char> mutableLine(line.begin(), line.end());
    mutableLine.push_back('\0');
    STARTUPINFO startup{};
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMAXIMIZED;
    PROCESS_INFORMATION process{};
    if (!CreateProcess(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process))
        return 1;
    // The launcher does not wait for the browser, so both handles are closed at once.
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
    return 0;
}

}  // namespace kal::launcher
