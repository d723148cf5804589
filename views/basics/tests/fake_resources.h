// A stand-in for the resource component: answers "#<number>", records every request, and can be
// told to be absent or to fail on one number.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "views/basics/resource_tables.h"

namespace kal::basics::testing {

struct FakeResources {
    bool present = true;
    std::int32_t failOn = 0;
    // Opens up to this many times; later opens find the component missing.
    int presentForOpens = 1 << 30;
    int opens = 0;
    std::vector<std::int32_t> requests;

    static FakeResources Missing() {
        FakeResources resources;
        resources.present = false;
        return resources;
    }
    static FakeResources FailingOn(std::int32_t number) {
        FakeResources resources;
        resources.failOn = number;
        return resources;
    }
    static FakeResources PresentForOpens(int count) {
        FakeResources resources;
        resources.presentForOpens = count;
        return resources;
    }

    static std::string TextOf(std::int32_t number) { return "#" + std::to_string(number); }

    ResourceOpener Opener() {
        return [this]() -> ResourceLookup {
            ++opens;
            if (!present || opens > presentForOpens) return {};
            return [this](std::int32_t number) -> std::optional<std::string> {
                requests.push_back(number);
                if (number == failOn) return std::nullopt;
                return TextOf(number);
            };
        };
    }
};

inline Slot Text(std::string text) {
    return Slot(std::move(text));
}
inline const Slot kUnset = std::nullopt;

}  // namespace kal::basics::testing
