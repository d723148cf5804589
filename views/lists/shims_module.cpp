// The KALShims server: KALDriverCtl, the list of the machine's drivers.
#include "views/lists/list_ctl.h"

namespace kal::lists {

using KALDriverCtl = ListCtl;

// The definition behind KALShims: the driver list with ProgID KALShims.KALDriverCtl, showing Name
// and Version of the driver class.
const ListDefinition& ThisList() {
    // Built once on first call, so every reader sees the same object whatever the order of static
    // initialisation.
    static const ListDefinition list =
        NameVersionList("KALShims", "KALDriverCtl", "Kalvorn_DriverInf",
                        {plat::ConstGuid("{B3FE33AB-3480-4A4B-92E3-21499D3CEC5C}"),
                         plat::ConstGuid("{2901A2D6-3377-479F-B361-D2981825B20D}"),
                         plat::ConstGuid("{6E3CBDEE-585B-4490-A62F-73A4DCCD1135}"),
                         plat::ConstGuid("{078AFE21-B30A-4E92-98EC-CE47934F5476}")});
    return list;
}

}  // namespace kal::lists

KAL_VIEW_CONTROL_SERVER(kal::lists::KALDriverCtl, kal::lists::ThisList().server)
