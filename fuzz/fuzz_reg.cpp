// The registry's reader of regedit text, and its writer on what the reader accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/hive.h"

using namespace plat::registry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<RegOp> ops;
    try {
        ops = ParseRegText(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.reg");
    } catch (const plat::LoadError&) {
        return 0;
    }
    // Applied as a hive file is loaded, then saved: the saved text must load again.
    Key roots[2];
    for (auto& op : ops) {
        Key& top = roots[op.root == Root::LocalMachine ? 0 : 1];
        if (op.deleteKey) continue;
        Key& k = top.Ensure(op.path);
        for (auto& c : op.changes)
            if (!c.remove) k.SetValue(std::move(c.value));
    }
    for (Root root : {Root::LocalMachine, Root::CurrentUser}) {
        std::string text = "Windows Registry Editor Version 5.00\n\n";
        WriteRootText(roots[root == Root::LocalMachine ? 0 : 1], root, text);
        try {
            ParseRegText(text, "saved.reg");
        } catch (const plat::LoadError&) {
            std::abort();
        }
    }
    return 0;
}
