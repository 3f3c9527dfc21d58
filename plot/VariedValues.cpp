#include "plot/VariedValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "io/TextFile.h"
#include "io/Tsv.h"

namespace {

// A cell as its text reads: the doubled backslash of an escaped cell once.
// \t, \n and \r stay as they are, which is how a label shows them anyway.
std::string cellText(std::string_view cell)
{
    std::string text;
    text.reserve(cell.size());
    for (std::size_t k = 0; k < cell.size(); ++k) {
        text += cell[k];
        if (cell[k] == '\\' && k + 1 < cell.size() && cell[k + 1] == '\\')
            ++k;
    }
    return text;
}

// Characters that draw nothing or turn the text around (C1 controls, soft
// hyphen, zero-width and direction marks, invisible operators, the byte
// order mark): a name holding one would not read as it is.
bool invisible(unsigned int code)
{
    return (code >= 0x80 && code <= 0x9f) || code == 0xad || (code >= 0x200b && code <= 0x200f) ||
           (code >= 0x2028 && code <= 0x202e) || (code >= 0x2060 && code <= 0x206f) || code == 0xfeff ||
           (code >= 0xfff9 && code <= 0xfffb);
}

// Every byte shown, however long: a label is never cut short. Bytes that
// are no UTF-8 and control bytes appear as \xff, invisible characters as
// \u200e.
std::string shown(std::string_view text)
{
    if (text.empty())
        return "\"\"";
    // An escaped byte takes four characters.
    const std::string printable = printableText(text, 4 * text.size() + 1);
    std::string out;
    for (std::size_t at = 0; at < printable.size();) {
        const auto byte = static_cast<unsigned char>(printable[at]);
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4;
        unsigned int code = length == 1 ? byte : byte & (0x7fu >> length);
        for (std::size_t k = 1; k < length && at + k < printable.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(printable[at + k]) & 0x3fu);
        if (invisible(code)) {
            static const char digits[] = "0123456789abcdef";
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += digits[(code >> shift) & 15];
        } else {
            out.append(printable, at, length);
        }
        at += length;
    }
    return out;
}

}  // namespace

std::string plainNumber(double value)
{
    char buffer[512];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : tsvNumber(value);
}

std::vector<std::string> distinctLabels(const std::vector<std::string>& cells)
{
    const std::size_t n = cells.size();
    std::vector<std::string> texts;
    std::vector<std::vector<std::string_view>> parts(n);
    texts.reserve(n);
    for (const std::string& cell : cells)
        texts.push_back(cellText(cell));
    std::size_t deepest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::string_view rest = texts[i];
        for (std::size_t slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
            parts[i].push_back(rest.substr(0, slash));
            rest.remove_prefix(slash + 1);
        }
        parts[i].push_back(rest);
        deepest = std::max(deepest, parts[i].size());
    }
    // The last `depth` parts of a text (the whole text when it has fewer).
    const auto tail = [&](std::size_t i, std::size_t depth) {
        if (depth >= parts[i].size())
            return std::string_view(texts[i]);
        const std::size_t from = static_cast<std::size_t>(parts[i][parts[i].size() - depth].data() - texts[i].data());
        return std::string_view(texts[i]).substr(from);
    };
    // Each text takes the fewest last parts that no other text ends in.
    std::vector<std::string> labels(n);
    std::vector<bool> done(n, false);
    std::size_t left = n;
    for (std::size_t depth = 1; left > 0 && depth <= deepest; ++depth) {
        std::unordered_map<std::string_view, std::size_t> uses;
        for (std::size_t i = 0; i < n; ++i)
            ++uses[tail(i, depth)];
        for (std::size_t i = 0; i < n; ++i)
            if (!done[i] && (uses[tail(i, depth)] == 1 || depth >= parts[i].size()) && !tail(i, depth).empty()) {
                labels[i] = shown(tail(i, depth));
                done[i] = true;
                --left;
            }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (!done[i])
            labels[i] = shown(texts[i]);
    // Two cells can still read alike (a\\b escaped and a\b as it is): then
    // both are shown as the table holds them.
    std::unordered_map<std::string, std::size_t> seen;
    for (const std::string& label : labels)
        ++seen[label];
    for (std::size_t i = 0; i < n; ++i)
        if (seen[labels[i]] > 1)
            labels[i] = shown(cells[i]);
    // Even so a text can read as another is shown (an empty one as "", a
    // control byte as the four characters \x1b): those that are still alike
    // are told apart by their place in the order, (1), (2)... and again
    // should one then read as yet another text.
    for (bool alike = true; alike;) {
        seen.clear();
        for (const std::string& label : labels)
            ++seen[label];
        alike = false;
        for (std::size_t i = 0; i < n; ++i)
            if (seen[labels[i]] > 1) {
                labels[i] += " (" + std::to_string(i + 1) + ")";
                alike = true;
            }
    }
    return labels;
}

VariedValues::VariedValues(std::string name, const std::vector<std::string>& cells) : column(std::move(name))
{
    for (const std::string& cell : cells) {
        double value = 0.0;
        if (!readTsvNumber(cell, value) || !std::isfinite(value))
            text = true;
    }
    if (!text)
        return;
    for (const std::string& cell : cells)
        if (index.emplace(cell, texts.size()).second)
            texts.push_back(cell);
    labels = distinctLabels(texts);
}

bool VariedValues::place(std::string_view cell, double& at) const
{
    if (!text)
        return readTsvNumber(cell, at) && std::isfinite(at);
    const auto found = index.find(std::string(cell));
    if (found == index.end())
        return false;
    at = static_cast<double>(found->second);
    return true;
}

std::string VariedValues::label(double at) const
{
    if (!text)
        return plainNumber(at);
    const auto k = static_cast<std::size_t>(at);
    return k < labels.size() ? labels[k] : std::string();
}

std::string VariedValues::labelOf(std::string_view cell) const
{
    double at = 0.0;
    return place(cell, at) ? label(at) : shown(cellText(cell));
}
