// Machines for the management readers' tests: the six classes the items read, with the
// instances a case gives.
#pragma once

#include <string>
#include <string_view>

namespace kal::management::testing {

// Every property is declared as a string, so a set value reaches the readers as text and an
// omitted one is Null. The letter case differs from the readers' query texts: the lower-case
// win32_operatingSystem, and the owner-string class against the catalogue's spelling. WMI matches
// class names without regard to case, and the tests rely on that. Each class has a key property,
// so several instances of one class need distinct keys, as the test cases give them.
inline constexpr std::string_view kManagementClasses = R"(
class Win32_OperatingSystem { [key] string Name; string Caption; string Version; string CSDVersion; string Organization; };
class Win32_ComputerSystem { [key] string Name; string Caption; string PrimaryOwnerName; };
class DMTF_ComponentID { [key] string Index; string Manufacture; string Product; string SerialNumber; string UUID; };
class DMTF_SystemBIOS { [key] string Index; string BIOSVersion; };
class DMTF_GeneralInformation { [key] string Index; string SystemName; string SystemLocation; string SystemPrimaryUserName; string SystemPrimaryUserPhone; };
class Kalvorn_OwnerString { [key] string Index; string OwnerString; };
)";

// One instance of each class, every property set.
inline constexpr std::string_view kOneOfEach = R"(
instance of DMTF_ComponentID { Index = "1"; Manufacture = "KALVORN"; Product = "VENTRA N410"; SerialNumber = "K3N41A0217"; UUID = "4C4C4544-0048"; };
instance of DMTF_SystemBIOS { Index = "1"; BIOSVersion = "V1.20"; };
instance of Win32_OperatingSystem { Name = "XP"; Caption = "Windows XP Professional"; Version = "5.1.2600"; CSDVersion = "Service Pack 1"; Organization = "Kalcorp Sales"; };
instance of Win32_ComputerSystem { Name = "NB-SALES01"; Caption = "NB-SALES01"; PrimaryOwnerName = "J. Morgan"; };
instance of DMTF_GeneralInformation { Index = "1"; SystemName = "NB-SALES01"; SystemLocation = "Sales\r\nDesk 14"; SystemPrimaryUserName = "J. Morgan"; SystemPrimaryUserPhone = "+44 20 7946 0321"; };
instance of Kalvorn_OwnerString { Index = "1"; OwnerString = "Property of Kalcorp"; };
)";

// The fifteen items' values that kOneOfEach gives, in item order.
inline constexpr std::string_view kOneOfEachValues[] = {"VENTRA N410",
                                                         "KALVORN",
                                                         "K3N41A0217",
                                                         "4C4C4544-0048",
                                                         "V1.20",
                                                         "Windows XP Professional",
                                                         "5.1.2600 Service Pack 1",
                                                         "J. Morgan",
                                                         "Kalcorp Sales",
                                                         "NB-SALES01",
                                                         "Property of Kalcorp",
                                                         "NB-SALES01",
                                                         "Sales\r\nDesk 14",
                                                         "J. Morgan",
                                                         "+44 20 7946 0321"};

// The MOF text of one machine's root/cimv2: the class declarations come first, since each instance
// block names a class declared there, followed by `instances`, such as kOneOfEach or a case's own
// blocks. The result is plain concatenation, so `instances` must bring its own line breaks.
inline std::string ManagementMof(std::string_view instances) {
    return std::string(kManagementClasses) + std::string(instances);
}

}  // namespace kal::management::testing
