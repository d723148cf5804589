#include "platform/system/system.h"
#include "shell/launcher/launcher.h"

int main() {
    return kal::launcher::RunLauncher(win::GetCommandLine());
}
