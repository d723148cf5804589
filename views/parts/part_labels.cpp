/*
 * Builds each kind's label texts in catalogue order, from the view's resource strings when its
 * resource provider opens and from each label's built-in English otherwise.
 */
#include "views/parts/part_labels.h"

namespace kal::parts {

void LoadPartLabelTables(views::ViewControlTemplate& view, PartLabelTables& tables) {
    // The provider is opened once, and its result decides the source for every kind.
    const bool fromResources = view.OpenResourceProvider();
    for (const PartKind& kind : kPartKinds) {
        PartLabelTable table;
        table.reserve(kind.LabelCount());
        for (const PartLabel& label : kind.labels) {
            win::LONG id = label.id;
            table.push_back(fromResources ? view.ResourceString(id) : std::string(label.english));
        }
        tables[kind.Place()] = std::move(table);
    }
}

}  // namespace kal::parts
