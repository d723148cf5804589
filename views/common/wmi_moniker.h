// WmiMoniker: how every view and the exporter reach root/cimv2 of the machine being shown.
// Header only, so that the pure data libraries can use it without the platform.
#pragma once

#include <string>
#include <string_view>

namespace kal::views {

// "winmgmts://" & machine & "/root/cimv2"; the machine name goes in unchanged ("." is this one).
inline std::string WmiMoniker(std::string_view machine) {
    return "winmgmts://" + std::string(machine) + "/root/cimv2";
}

// One instance fetched by its key: WmiMoniker & ":" & class & "='" & key & "'".
inline std::string InstanceMoniker(std::string_view machine, std::string_view className,
                                   std::string_view key) {
    return WmiMoniker(machine) + ":" + std::string(className) + "='" + std::string(key) + "'";
}

// "select * from " & class.
inline std::string SelectAll(std::string_view className) {
    return "select * from " + std::string(className);
}

}  // namespace kal::views
