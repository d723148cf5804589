/*
 * Routes DeviceIoControl to the handler of the device kind that a handle was opened on. The
 * handle's device info names the device and its machine. The machine's settings are looked at
 * again, and [devices.fail] may fail the request outright. The name then picks a kind from kKinds
 * and, for numbered kinds, a unit. The handler works on private copies of both buffers, and only
 * the bytes it reports, cut to the caller's output size, are copied back.
 */
#include "platform/devices/io.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/base/winpath.h"
#include "platform/devices/settings.h"

namespace plat::devices {

// Each device kind's handler lives in its own file of this folder.
IoReply BexodIo(const IoRequest& request);          // firmware.cpp
IoReply GrumetaxIo(const IoRequest& request);       // firmware.cpp
IoReply LaptopIo(const IoRequest& request);         // laptop.cpp
IoReply ReadmemIo(const IoRequest& request);        // readmem.cpp
IoReply PhysicalDriveIo(const IoRequest& request);  // disk.cpp

namespace {

struct DeviceKind {
    std::string_view name;
    bool numbered;  // the name is a prefix followed by a unit number ("PhysicalDrive0")
    IoHandler handler;
};

// The device kinds this platform simulates. A new kind is one line here and its own file.
const std::vector<DeviceKind> kKinds = {
    {"BEXOD", false, BexodIo},
    {"GRUMETAX", false, GrumetaxIo},
    {"Laptop", false, LaptopIo},
    {"readmem", false, ReadmemIo},
    {"PhysicalDrive", true, PhysicalDriveIo},
    {"SMARTVSD", false, PhysicalDriveIo},  // the SMART driver of Windows 9x
};

// A plain kind matches the whole name without regard to case and gets an empty unit. A numbered
// kind needs its prefix plus at least one character, all decimal digits: "physicaldrive12" gives
// unit "12", while "PhysicalDrive" alone or "PhysicalDriveA" match nothing. The first matching
// entry of kKinds wins.
const DeviceKind* FindKind(std::string_view name, std::string_view& unit) {
    for (const auto& kind : kKinds) {
        if (!kind.numbered) {
            if (win::EqualsNoCase(name, kind.name)) {
                unit = {};
                return &kind;
            }
            continue;
        }
        if (name.size() <= kind.name.size() ||
            !win::EqualsNoCase(name.substr(0, kind.name.size()), kind.name))
            continue;
        std::string_view rest = name.substr(kind.name.size());
        bool digits = true;
        for (char c : rest) digits = digits && std::isdigit(static_cast<unsigned char>(c));
        if (digits) {
            unit = rest;
            return &kind;
        }
    }
    return nullptr;
}

// [devices.fail] of machine.ini: requests the platform fails without a reply, for every code
// ("all") or for the codes listed.
bool PlatformFails(const Machine& machine, std::string_view device, win::DWORD code) {
    // Every entry naming the device is checked in turn. A value is a comma-separated list, and
    // ParseNumber trims spaces and tabs, so "0x10, 0x20" holds two codes. A word that is not a
    // number, including the empty word of "1,,2", is reported once and fails every request to that
    // device.
    for (const auto& [name, value] : machine.Section("devices.fail")) {
        if (!win::EqualsNoCase(name, device)) continue;
        if (win::EqualsNoCase(value, "all")) return true;
        std::string_view rest = value;
        while (!rest.empty()) {
            std::size_t comma = rest.find(',');
            std::string_view word = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            auto number = ParseNumber(word);
            if (!number) {
                ReportOnce((machine.Folder() / "machine.ini").string() + ": [devices.fail] " +
                           name + ": expected all or control codes");
                return true;
            }
            if (*number == code) return true;
        }
    }
    return false;
}

}  // namespace

// The set remembers each text already printed, so a repeated message is written once per process.
// The mutex keeps concurrent requests from racing on the set.
void ReportOnce(const std::string& text) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.insert(text).second) std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace plat::devices

namespace win {

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, void* inBuffer, DWORD inSize,
                     void* outBuffer, DWORD outSize, DWORD* bytesReturned, void*) {
    using namespace plat::devices;
    auto fail = [&](LONG error) {
        if (bytesReturned) *bytesReturned = 0;
        SetLastError(static_cast<DWORD>(error));
        return FALSE;
    };
    auto info = OpenDevice(device);
    if (!info || !info->machine) return fail(ERROR_INVALID_HANDLE);
    // A null buffer is accepted only with a size of 0.
    if ((!inBuffer && inSize) || (!outBuffer && outSize)) return fail(ERROR_INVALID_PARAMETER);
    info->machine->LookAgain();
    if (PlatformFails(*info->machine, info->name, ioControlCode)) return fail(ERROR_GEN_FAILURE);
    std::string_view unit;
    const DeviceKind* kind = FindKind(info->name, unit);
    if (!kind) return fail(ERROR_INVALID_FUNCTION);

    // The handler gets copies, so `in` stays unchanged however it writes `out`, and `out` starts
    // with the caller's contents.
    std::vector<std::uint8_t> in(inSize), out(outSize);
    if (inSize) std::memcpy(in.data(), inBuffer, inSize);
    if (outSize) std::memcpy(out.data(), outBuffer, outSize);
    IoReply reply = kind->handler(IoRequest{*info->machine, *info, unit, ioControlCode, in, out});
    // A handler that reports more bytes than the caller's buffer holds is cut to outSize. Bytes
    // past the count are never copied, so the caller's output beyond the reply stays as it was.
    DWORD bytes = reply.bytes < outSize ? reply.bytes : outSize;
    if (bytes) std::memcpy(outBuffer, out.data(), bytes);
    if (bytesReturned) *bytesReturned = bytes;
    // An error reply still hands back its bytes and its count before the call fails.
    if (reply.error != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(reply.error));
        return FALSE;
    }
    return TRUE;
}

}  // namespace win
