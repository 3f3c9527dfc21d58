/*
 * Turns an agent's index into the text shown for it. agentName() and agentFullName() read the
 * shared choice in namesChosen: a number is printed as it is, while a letter byte from the model
 * goes through agentLabelText().
 */
#include "views/AgentLabel.h"

#include "model/Agent.h"

namespace {

// Windows-1252 bytes 128-159, with 0 for the holes that get a stand-in.
constexpr char16_t windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

struct StandIn {
    unsigned char code;
    char16_t shown;
};

constexpr StandIn standIns[] = {
    {127, u'\u0393'},  // Γ
    {129, u'\u0394'},  // Δ
    {141, u'\u0398'},  // Θ
    {143, u'\u039B'},  // Λ
    {144, u'\u039E'},  // Ξ
    {157, u'\u03A0'},  // Π
    // Latin-1's no-break space and soft hyphen draw nothing as a marker.
    {160, u'\u03A3'},  // Σ
    {173, u'\u03A6'},  // Φ
};

} // namespace

QString agentLabelText(char letter)
{
    // char may be signed, so without the cast byte 130 would arrive as -126 and miss the range
    // test below.
    const auto code = static_cast<unsigned char>(letter);
    if (code == 0)
        return {};
    for (const StandIn& s : standIns)
        if (s.code == code)
            return QString(QChar(s.shown));
    // Byte 130, for example, reads entry 2, U+201A.
    if (code >= 128 && code < 160)
        return QString(QChar(windows1252High[code - 128]));
    return QString(QChar(char16_t(code)));
}

namespace {

AgentNames namesChosen = AgentNames::Letter;

} // namespace

void setAgentNames(AgentNames names)
{
    namesChosen = names;
}

AgentNames agentNames()
{
    return namesChosen;
}

QString agentName(int index)
{
    if (namesChosen == AgentNames::Number)
        return QString::number(index);
    return agentLabelText(agentLetter(index));
}

QString agentFullName(int index)
{
    if (namesChosen == AgentNames::Number)
        return QString::number(index);
    return QStringLiteral("%1 (number %2)").arg(agentLabelText(agentLetter(index))).arg(index);
}
