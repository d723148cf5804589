// The KALPrograms server: KALSoftwareCtl, the list of the machine's software.
#include "views/lists/list_ctl.h"

namespace kal::lists {

using KALSoftwareCtl = ListCtl;

// The definition behind KALPrograms: the software list with ProgID KALPrograms.KALSoftwareCtl,
// showing Name and Version of the software class.
const ListDefinition& ThisList() {
    // A function-local static, built on first call, so the server macro and every control read the
    // same definition.
    static const ListDefinition list =
        NameVersionList("KALPrograms", "KALSoftwareCtl", "Kalvorn_SoftwareInf",
                        {plat::ConstGuid("{1290DB4E-D29F-4C96-A8C0-129619D99F7A}"),
                         plat::ConstGuid("{B5AF72FF-CA64-4EEF-8944-B9228F07F906}"),
                         plat::ConstGuid("{642E3828-AB6F-459C-A21D-6623D38F3458}"),
                         plat::ConstGuid("{E5DFAE7E-3B49-4FCE-BD02-A0AFA0CEBBBC}")});
    return list;
}

}  // namespace kal::lists

KAL_VIEW_CONTROL_SERVER(kal::lists::KALSoftwareCtl, kal::lists::ThisList().server)
