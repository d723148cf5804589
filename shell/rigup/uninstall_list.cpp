/*
 * Builds the regsvr32 unregister commands for each removal step from one fixed table. Each row of
 * kSteps pairs a step with a file form and a list of server names, and ServerFile turns a form and
 * a name into a full path under the system or product folder. UninstallCommands walks the rows in
 * table order and keeps those of the requested step, so a step's commands follow row order, then
 * name order within each row. A product-folder server with no known folder gives an empty slot in
 * place of a command, keeping one entry per name. EditionStep maps a machine-type text to one of
 * the three edition steps.
 */
#include "shell/rigup/uninstall_list.h"

#include <span>

namespace kal::rigup {

namespace {

// Where a server's file lies and what it is called there.
enum class Form {
    WbemDll,          // SYSTEM\wbem\NAME.dll
    PlatformControl,  // SYSTEM\NAME.ocx
    Control,          // PRODUCT\NAME.ocx
    Dll,              // PRODUCT\NAME.dll
};

// names views one of the constexpr arrays below, which live for the whole program, so the view
// never outlives its data.
struct Step {
    UninstallStep step;
    Form form;
    std::span<const std::string_view> names;
};

// A name may sit in several lists, such as KALKeeper, KALPrograms and KALShims. Each listing gets
// its own command, and the form decides whether it is the wbem DLL, the product OCX or the product
// DLL.
constexpr std::string_view kWbemProviders[] = {"KALKeeper", "KALKeeperQD", "KALHelm",
                                               "KALTrove",  "KALExtras",   "KALRite",
                                               "KALShims",  "KALPrograms"};
constexpr std::string_view kControls[] = {"KALBasics", "KALPieces", "KALJournal"};
constexpr std::string_view kCommonDialog[] = {"comdlg32"};
constexpr std::string_view kAccessControls[] = {"KALReach", "KALFar", "KALWharf", "KALPennon",
                                                "KALOverview"};
constexpr std::string_view kEditionKal[] = {"KALKeeper", "KALSteward", "KALDigest"};
constexpr std::string_view kEditionZel[] = {"KALKeeper", "KALStewardZel", "KALDigestZel"};
constexpr std::string_view kEditionQd[] = {"KALKeeperQD", "KALStewardQD", "KALDigestQD"};
constexpr std::string_view kFlexGrid[] = {"MSHFLXGD"};
constexpr std::string_view kLists[] = {"KALPrograms", "KALShims"};
constexpr std::string_view kWinsock[] = {"MSWINSCK"};
constexpr std::string_view kRemoteControls[] = {"KALRoster", "KALTally", "KALGamut"};
constexpr std::string_view kRemoteDll[] = {"KALVerbs"};
constexpr std::string_view kRemoteQuire[] = {"KALQuire"};
constexpr std::string_view kResources[] = {"KALJournal", "KALSteward", "KALKeeperInf", "KALPieces",
                                           "KALBasics",  "KALDump",    "KALPrograms",  "KALShims"};

// Runs of one form in list order; a step may hold several (the platform's controls among the
// product's).
constexpr Step kSteps[] = {
    {UninstallStep::WbemProviders, Form::WbemDll, kWbemProviders},
    {UninstallStep::Controls, Form::Control, kControls},
    {UninstallStep::Controls, Form::PlatformControl, kCommonDialog},
    {UninstallStep::Controls, Form::Control, kAccessControls},
    {UninstallStep::EditionKal, Form::Control, kEditionKal},
    {UninstallStep::EditionZel, Form::Control, kEditionZel},
    {UninstallStep::EditionQd, Form::Control, kEditionQd},
    {UninstallStep::GridAndLists, Form::PlatformControl, kFlexGrid},
    {UninstallStep::GridAndLists, Form::Control, kLists},
    {UninstallStep::RemoteControls, Form::PlatformControl, kWinsock},
    {UninstallStep::RemoteControls, Form::Control, kRemoteControls},
    {UninstallStep::RemoteDll, Form::Dll, kRemoteDll},
    {UninstallStep::RemoteQuire, Form::Control, kRemoteQuire},
    {UninstallStep::Resources, Form::Dll, kResources},
};

// With system "C:\WINDOWS\system32", WbemDll and KALKeeper give
// "C:\WINDOWS\system32\wbem\KALKeeper.dll". An empty product folder removes only the two product
// forms; the system forms are built whatever system holds.
std::optional<std::string> ServerFile(Form form, std::string_view name,
                                      const ServerFolders& folders) {
    std::string n(name);
    switch (form) {
        case Form::WbemDll:
            return folders.system + "\\wbem\\" + n + ".dll";
        case Form::PlatformControl:
            return folders.system + "\\" + n + ".ocx";
        case Form::Control:
        case Form::Dll:
            if (folders.product.empty()) return std::nullopt;
            return folders.product + "\\" + n + (form == Form::Control ? ".ocx" : ".dll");
    }
    // Reached only for a Form value outside the four enumerators.
    return std::nullopt;
}

}  // namespace

std::vector<std::optional<std::string>> UninstallCommands(UninstallStep step,
                                                          const ServerFolders& folders) {
    std::vector<std::optional<std::string>> commands;
    // The quoted program and switches are built once. Each command then appends the file and its
    // closing quote, for example "\"S\regsvr32.exe\" -u -s \"S\wbem\KALHelm.dll\"".
    std::string program = "\"" + folders.system + "\\regsvr32.exe\" -u -s \"";
    for (const Step& s : kSteps) {
        // A step with no rows gives an empty vector, and a step spread over several rows collects
        // them all in table order.
        if (s.step != step) continue;
        for (std::string_view name : s.names) {
            std::optional<std::string> file = ServerFile(s.form, name, folders);
            commands.push_back(file ? std::optional(program + *file + "\"") : std::nullopt);
        }
    }
    return commands;
}

// The comparison is exact and counts case, so "kal" or "KAL " gives no step.
std::optional<UninstallStep> EditionStep(std::string_view machineType) {
    if (machineType == "KAL") return UninstallStep::EditionKal;
    if (machineType == "ZEL") return UninstallStep::EditionZel;
    if (machineType == "QD") return UninstallStep::EditionQd;
    return std::nullopt;
}

}  // namespace kal::rigup
