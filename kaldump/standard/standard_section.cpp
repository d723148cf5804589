/*
 * Writes the Standard section. The load step fills a function-static StandardTables that stays
 * alive until the write step reads it, so LoadStandardSectionTables must run before
 * WriteStandardSectionOfRun. StdSectionWriter walks the groups in order, reading each group's
 * values inside an engine step. For each instance it writes one label = value line per printed
 * slot and then an empty line. Errors the decoders leave pending are logged once, at the end.
 */
#include "kaldump/standard/standard_section.h"

#include <string>
#include <vector>

#include "kaldump/standard/std_readers.h"
#include "platform/automation/vb.h"

namespace kal::dump {

using win::Variant;

namespace {

// The run's tables, from the load step to the write step.
StandardTables& RunTables() {
    static StandardTables tables;
    return tables;
}

std::string LabelText(const StandardTables& tables, int group, std::size_t k) {
    // Groups are 1-based. A slot past the end or a null slot gives an empty label.
    const basics::SlotTable& labels = tables.labels[static_cast<std::size_t>(group - 1)];
    return k < labels.size() && labels[k] ? *labels[k] : std::string();
}

class StdSectionWriter {
  public:
    StdSectionWriter(ExportEngine& engine, const StandardTables& tables)
        : engine_(engine), tables_(tables) {}

    void Write() {
        for (int group = 1; group <= static_cast<int>(basics::kGroupCount); ++group)
            WriteGroup(StdReaderOf(group));
        // The decoders only set errors, so this logs whatever is still pending under the section's
        // place.
        engine_.LogPendingError(kStandardPlace);
    }

  private:
    void WriteGroup(const StdGroupReader& reader) {
        const std::string title = engine_.BlockTitle(GroupName(reader.group));
        // The section title shares the first group's lines.
        std::vector<std::string> head;
        // Group 1's section and group titles are held back and go out in the same append as its
        // first instance's lines.
        if (reader.group == 1)
            head = {engine_.State().SectionTitles[kStandardTitle], title};
        else
            Append(reader, {title});

        // A reader that fails leaves no table of an earlier group behind: its block shows
        // NoValueText in every line.
        GroupValueTable table;
        // If the read step fails, the fallback table replaces anything the reader may have left
        // half-filled.
        if (!engine_.Step(reader.place,
                          [&] { table = ReadStdGroup(reader.group, engine_, tables_); }))
            table = NoValueTable(reader);

        const std::size_t printed = reader.Printed();
        if (table.singleRow) {
            WriteInstance(reader, std::move(head), table.rows.at(0), printed);
            return;
        }
        // The last row is never written: with 3 rows, rows 0 and 1 are written.
        for (std::size_t r = 0; r + 1 < table.rows.size(); ++r)
            WriteInstance(reader, {}, table.rows[r], printed);
    }

    std::string GroupName(int group) const {
        const auto index = static_cast<std::size_t>(group - 1);
        // A group with no loaded name gets an empty title.
        return index < tables_.groupNames.size() ? tables_.groupNames[index] : std::string();
    }

    GroupValueTable NoValueTable(const StdGroupReader& reader) const {
        // Every printed slot reads NoValueText, and the table is single-row, so one instance is
        // written.
        GroupValueTable table = GroupValueTable::Single(reader.Printed() + 1);
        for (std::size_t k = 0; k < reader.Printed(); ++k)
            table.rows[0][k] = Variant(engine_.NoValueText());
        return table;
    }

    // One instance's value lines after `head`, then the separator.
    void WriteInstance(const StdGroupReader& reader, std::vector<std::string> lines,
                       const std::vector<Variant>& values, std::size_t printed) {
        // Slots past the end of the row are formatted as Empty.
        for (std::size_t k = 0; k < printed; ++k)
            lines.push_back(
                engine_.ValueLine(LabelText(tables_, reader.group, k),
                                  ValueText(reader, k < values.size() ? values[k] : Variant())));
        Append(reader, lines);
        // The separator is its own step, so it is still tried when appending the value lines
        // fails.
        Append(reader, {std::string()});
    }

    std::string ValueText(const StdGroupReader& reader, const Variant& value) {
        return engine_.ValueText(reader.place, value);
    }

    void Append(const StdGroupReader& reader, const std::vector<std::string>& texts) {
        // Each text becomes a Variant, and the count is passed as SHORT.
        std::vector<Variant> lines(texts.begin(), texts.end());
        engine_.Step(reader.place,
                     [&] { engine_.AppendLines(lines, static_cast<win::SHORT>(lines.size())); });
    }

    ExportEngine& engine_;
    const StandardTables& tables_;
};

}  // namespace

void WriteStandardSection(ExportEngine& engine, const StandardTables& tables) {
    StdSectionWriter(engine, tables).Write();
}

// Must run before WriteStandardSectionOfRun, which reads the same static tables.
void LoadStandardSectionTables(ExportEngine& engine) {
    LoadStandardTables(engine, RunTables());
}

void WriteStandardSectionOfRun(ExportEngine& engine) {
    WriteStandardSection(engine, RunTables());
}

}  // namespace kal::dump
