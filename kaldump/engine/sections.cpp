#include "kaldump/engine/export_engine.h"

namespace kal::dump {

// Each section's writer joins here, in file order: Management, Parts, Software, Standard
// Information.
std::span<const SectionWriter> ExportSections() {
    return {};
}

}  // namespace kal::dump
