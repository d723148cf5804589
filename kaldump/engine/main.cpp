/*
 * Runs the export window in a COM apartment until the message loop ends and returns its exit
 * status.
 */
#include "kaldump/engine/form1.h"
#include "platform/com/com.h"
#include "platform/machine/machine.h"
#include "platform/system/system.h"

int main() {
    if (!plat::StartOnLocalMachine("KALDump")) return 1;
    plat::com::Apartment apartment;
    kal::dump::Form1 form(win::GetCommandLine(), kal::dump::ExportSections());
    form.Load();
    plat::ui::RunMessageLoop();
    return form.ExitStatus();
}
