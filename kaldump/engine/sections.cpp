#include "kaldump/engine/export_engine.h"
#include "kaldump/engine/management_section.h"
#include "kaldump/engine/parts_section.h"
#include "kaldump/engine/software_section.h"
#include "kaldump/standard/standard_section.h"

namespace kal::dump {

// Each section's writer joins here, in file order: Management, Parts, Software, Standard
// Information.
std::span<const SectionWriter> ExportSections() {
    static constexpr SectionWriter kSections[] = {
        kManagementSection,
        kPartsSection,
        kSoftwareSection,
        kStandardSection,
    };
    return kSections;
}

}  // namespace kal::dump
