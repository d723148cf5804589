// UninstallList: the regsvr32 commands that unregister the product's COM servers at removal, by
// step, each server given by its full path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kal::rigup {

enum class UninstallStep {
    WbemProviders = 1,
    Controls = 2,
    EditionKal = 3,
    EditionZel = 4,
    EditionQd = 5,
    GridAndLists = 6,
    RemoteControls = 7,
    RemoteDll = 8,
    RemoteQuire = 9,
    Resources = 10,
};

// The folders the servers lie in: the system directory and the product folder (`PathName`),
// empty when it is not known.
struct ServerFolders {
    std::string system;
    std::string product;
};

// The commands of one step, in order: "\"SYSTEM\regsvr32.exe\" -u -s \"FILE\"". A server of
// the product folder when that folder is not known has no command: a file named without its
// folder would be sought at the root of the current drive, where any user may plant one.
std::vector<std::optional<std::string>> UninstallCommands(UninstallStep step,
                                                          const ServerFolders& folders);

// Runs the commands of one step one after the other, each waited for (custom_actions.cpp).
// Each command's result: 0, or the platform's error code; a command that has none is not
// started and gives ERROR_PATH_NOT_FOUND.
std::vector<std::int32_t> RunUninstallStep(UninstallStep step, const ServerFolders& folders);

// The edition step of a `MachineType` text, compared exactly; none for any other text.
std::optional<UninstallStep> EditionStep(std::string_view machineType);

}  // namespace kal::rigup
