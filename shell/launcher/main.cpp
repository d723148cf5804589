/*
 * Runs the launcher on the process command line once local start-up succeeds.
 */
#include "platform/machine/machine.h"
#include "platform/system/system.h"
#include "shell/launcher/launcher.h"

int main() {
    if (!plat::StartOnLocalMachine("KALHelm")) return 1;
    return kal::launcher::RunLauncher(win::GetCommandLine());
}
