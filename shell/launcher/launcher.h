// KALHelm: records the machine the console is to show, then brings the open console to the
// front or opens the console pages in the browser.
#pragma once

namespace kal::launcher {

// One start of the launcher with its command line ("/M:name", "/T:type"); the exit code.
int RunLauncher(const char* commandLine);

}  // namespace kal::launcher
