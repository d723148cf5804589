// The KALJournal server: KALLogCtl, the firmware event log of the machine.
#include "views/lists/list_ctl.h"

namespace kal::lists {

using KALLogCtl = ListCtl;

const ListDefinition& ThisList() {
    static const ListDefinition list{
        ListServer("KALJournal", "KALLogCtl",
                   {plat::ConstGuid("{0E2F4D61-4615-4F67-8CCD-0DBE72ADBE91}"),
                    plat::ConstGuid("{61E76899-0E34-4E0F-9EF8-34F07D675512}"),
                    plat::ConstGuid("{D10ED5EB-3EF1-4D85-A45A-965EF12477D9}"),
                    plat::ConstGuid("{FE390FFA-D207-4433-9914-82D83784596D}")}),
        "KALLogCtl",
        "KALJournal",
        "NetInfo1",
        "Kalvorn_SystemEventLog",
        // The type is read by this name; WMI's names are not case-sensitive.
        {{201, "Index", 0.2, "Index"},
         {202, "Date", 0.4, "EventLogDateTime"},
         {203, "Type", 0.4, "Eventlogtype"}},
        2310,
        2300,
        true};
    return list;
}

}  // namespace kal::lists

KAL_VIEW_CONTROL_SERVER(kal::lists::KALLogCtl, kal::lists::ThisList().server)
