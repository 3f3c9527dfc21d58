/*
 * Helpers for the text and numbers of an experiment: rounding a tied product, refusing text that
 * would break a script line, and deriving column names.
 */
#include "cli/Experiment.h"

#include "document/FieldParser.h"
#include "io/TextFile.h"

double tiedValue(double factor, double value)
{
    // Going through text with 12 digits drops the binary tail: 0.1 times 0.7 becomes 0.07.
    double rounded = 0.0;
    parseNumberField(formatGeneral(factor * value, 12), rounded);
    return rounded;
}

std::string plainTextProblem(std::string_view text)
{
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass for control
    // characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) {
            const char* name = c == '\n' ? "a line break" : c == '\r' ? "a carriage return" : c == '\t' ? "a tab"
                                                                                                  : "a control character";
            return std::string("contains ") + name + "; only plain text is allowed";
        }
    return {};
}

std::string scriptPathProblem(std::string_view path)
{
    if (std::string why = plainTextProblem(path); !why.empty())
        return std::string(printableText(path)) + ": " + why + " in a path";
    if (!path.empty() && (path.front() == ' ' || path.back() == ' '))
        return "'" + std::string(path) + "': a path that begins or ends with a blank cannot be used";
    return {};
}

std::string snakeCase(const std::string& name)
{
    std::string out;
    for (char c : name) {
        // Each capital gets its own underscore, so a leading capital would give a leading one.
        if (c >= 'A' && c <= 'Z') {
            out += '_';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}
