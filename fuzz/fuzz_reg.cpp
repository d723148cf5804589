// The registry's reader of regedit text, and its writer on what the reader accepted; a hive
// file read key by key must hold what the whole parse gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/hive.h"

using namespace plat::registry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<RegOp> ops;
    bool parsed = true;
    try {
        ops = ParseRegText(input, "fuzz.reg");
    } catch (const plat::LoadError&) {
        parsed = false;
    }
    // Applied as a hive file is loaded, then saved: the saved text must load again.
    Key roots[2];
    bool oneHive = true;  // what a hive file of HKEY_LOCAL_MACHINE may hold
    for (auto& op : ops) {
        oneHive = oneHive && op.root == Root::LocalMachine && !op.deleteKey;
        Key& top = roots[op.root == Root::LocalMachine ? 0 : 1];
        if (op.deleteKey) continue;
        Key& k = top.Ensure(op.path);
        for (auto& c : op.changes)
            if (!c.remove) k.SetValue(std::move(c.value));
    }
    std::string saved[2];
    for (Root root : {Root::LocalMachine, Root::CurrentUser}) {
        std::string& text = saved[root == Root::LocalMachine ? 0 : 1];
        text = "Windows Registry Editor Version 5.00\n\n";
        WriteRootText(roots[root == Root::LocalMachine ? 0 : 1], root, text);
        try {
            ParseRegText(text, "saved.reg");
        } catch (const plat::LoadError&) {
            std::abort();
        }
    }
    std::string lazy = "Windows Registry Editor Version 5.00\n\n";
    try {
        WriteRootText(*LoadHive(std::string(input), "fuzz.reg", Root::LocalMachine),
                      Root::LocalMachine, lazy);
    } catch (const plat::LoadError&) {
        if (parsed && oneHive) std::abort();
        return 0;
    }
    if (!parsed || lazy != saved[0]) std::abort();
    return 0;
}
