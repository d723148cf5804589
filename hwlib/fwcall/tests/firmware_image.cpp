/*
 * Builds firmware test machines on a ScratchNetwork, with physical memory as files named by
 * address and registry values imported as .reg text. The two libraries are loaded with dlopen and
 * attached by calling their DllMain. FirmwareMachine makes the new machine current before
 * attaching, so Attach runs against that machine.
 */
#include "hwlib/fwcall/tests/firmware_image.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/registry/registry.h"

namespace kal::fwcall::testing {

std::string VrxTable(const std::vector<std::pair<std::uint16_t, std::uint32_t>>& entries,
                     std::uint16_t sumFix, std::uint16_t length) {
    // Words 0 and 1 hold the "$VRX" anchor, word 2 the byte length and word 3 the checksum. Each
    // entry adds four words: type, 0, then the address's low and high halves, so (3, 0xD0300)
    // gives 3, 0, 0x0300, 0x000D.
    std::vector<std::uint16_t> words = {'$' | 'V' << 8, 'R' | 'X' << 8, 0, 0};
    for (const auto& [type, address] : entries) {
        words.insert(words.end(), {type, 0, static_cast<std::uint16_t>(address & 0xFFFF),
                                   static_cast<std::uint16_t>(address >> 16)});
    }
    // By default the length counts the whole table: one entry makes 8 words, 16 bytes.
    words[2] = length ? length : static_cast<std::uint16_t>(words.size() * 2);
    std::uint16_t sum = 0;
    for (auto w : words) sum = static_cast<std::uint16_t>(sum + w);
    // Word 3 is still 0 while summing, so storing -sum makes the total 0 mod 65536; a nonzero
    // sumFix leaves the total equal to sumFix.
    words[3] = static_cast<std::uint16_t>(-sum + sumFix);
    return std::string(reinterpret_cast<const char*>(words.data()), words.size() * 2);
}

void WriteMemory(plat::testing::ScratchNetwork& net, const plat::MachinePtr& m,
                 std::uint32_t address, std::string_view bytes) {
    char name[32];
    // Uppercase hex without leading zeros: 0xD0001 becomes "memory/D0001.bin", one file per write,
    // keyed by its start address.
    std::snprintf(name, sizeof name, "memory/%X.bin", address);
    net.WriteFile(m, name, bytes);
}

void WriteSystemFile(plat::testing::ScratchNetwork& net, const plat::MachinePtr& m,
                     std::string_view relative) {
    // Drops the first two characters and turns backslashes into slashes, so a directory "X:\a\b"
    // maps to "drive_c/a/b".
    std::string folder = "drive_c" + std::string(m->OsIdentity().systemDirectory).substr(2);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    net.WriteFile(m, folder + "/" + std::string(relative), "");
}

plat::MachinePtr FirmwareMachine(plat::testing::ScratchNetwork& net, std::string_view name,
                                 std::string_view os, std::string_view firmwareIni) {
    auto m = net.AddMachine(name, os);
    // NT 4 gets GRUMETAX, 95 gets no device, and every other kind gets BEXOD.
    if (os == "NT4")
        m->SetSetting("devices", "GRUMETAX", "present");
    else if (os != "95")
        m->SetSetting("devices", "BEXOD", "present");
    // An empty section, so the product key exists with no values.
    net.ImportRegistry(m, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kalvorn\\Kalvorn Orvanel\\3.10]\n");
    WriteSystemFile(net, m, "kernel32.dll");
    net.WriteFile(m, "devices/firmware.ini", firmwareIni);
    // The machine must be current before attaching, since Attach runs on the current machine.
    net.UseMachine(name);
    AttachLibraries();
    return m;
}

void* Entry(const char* library, const char* name) {
    // Loaded once and kept, as a process keeps a library it uses.
    void* module = dlopen(plat::testing::BinPath(library).c_str(), RTLD_NOW);
    // A library that is missing, or lacks the export, throws instead of returning null.
    if (!module) throw std::runtime_error(dlerror());
    void* entry = dlsym(module, name);
    if (!entry) throw std::runtime_error(std::string(library) + " lacks " + name);
    return entry;
}

void AttachLibraries() {
    for (const char* library : {"libKALQmFwcall.so", "libKALFwcall.so"}) {
        auto main =
            reinterpret_cast<win::BOOL (*)(void*, win::DWORD, void*)>(Entry(library, "DllMain"));
        // Reason 1 is passed, though the libraries' DllMain ignores it.
        main(nullptr, 1, nullptr);
    }
}

long long RegistryDword(const char* key, const char* value) {
    std::string path(key);
    // Strips the hive name: "HKEY_LOCAL_MACHINE\SOFTWARE\X" opens "SOFTWARE\X". A key without a
    // backslash gives npos + 1 = 0 and is kept whole.
    path = path.substr(path.find('\\') + 1);
    win::HKEY k;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, path.c_str(), 0, win::KEY_QUERY_VALUE, &k) !=
        win::ERROR_SUCCESS)
        return -1;
    win::DWORD type = 0, data = 0, size = 4;
    auto rc =
        win::RegQueryValueEx(k, value, nullptr, &type, reinterpret_cast<win::BYTE*>(&data), &size);
    win::RegCloseKey(k);
    // A failed query or a value that is not REG_DWORD also gives -1.
    return rc == win::ERROR_SUCCESS && type == win::REG_DWORD ? static_cast<long long>(data) : -1;
}

void SetRegistryDword(plat::testing::ScratchNetwork& net, const plat::MachinePtr& m,
                      const char* key, const char* value, std::uint32_t data) {
    char text[512];
    std::snprintf(text, sizeof text, "[%s]\n\"%s\"=dword:%08x\n", key, value, data);
    net.ImportRegistry(m, text);
}

}  // namespace kal::fwcall::testing
