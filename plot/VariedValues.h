#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The values of one varied column of a sweep as the pictures place and name
// them. A column of numbers keeps its numbers; a column that holds anything
// else (the start files of the runs) is text: its values are categories in
// the order the run list first names them, the experiment file's order, and
// each is named by a short label that tells it apart from the others.
class VariedValues {
public:
    // The column's cells in runs.tsv, one per run, in the list's order.
    VariedValues(std::string name, const std::vector<std::string>& cells);

    const std::string& name() const { return column; }
    bool isText() const { return text; }

    // Where a cell lies on an axis and in the order of series: the number,
    // or the text's place in the run list's order. False for a text the run
    // list does not name.
    bool place(std::string_view cell, double& at) const;
    // The label of a place: the number as people write it, or the text's
    // label.
    std::string label(double at) const;
    // The label of a cell of runs.tsv.
    std::string labelOf(std::string_view cell) const;
    std::size_t textCount() const { return texts.size(); }

private:
    std::string column;
    bool text = false;
    std::vector<std::string> texts;  // the distinct cells, first seen first
    std::vector<std::string> labels;
    std::unordered_map<std::string, std::size_t> index;
};

// A number as people write it: never in scientific notation where a plain
// decimal fits (0.00001, not 1e-05), and never longer than it must be.
std::string plainNumber(double value);

// Short names that tell texts apart: a path by its file name, or by as many
// of its last folders as it takes to differ from every other path (two
// founders.nolva in different folders); a folder all share is left out. A
// backslash a table cell doubles is shown once; control bytes and bytes
// that are not UTF-8 are shown escaped (\x1b). Nothing is cut short.
std::vector<std::string> distinctLabels(const std::vector<std::string>& cells);
