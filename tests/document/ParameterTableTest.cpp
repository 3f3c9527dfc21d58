// The one description of the settable parameters: every row reaches its own
// member, reads values as its dialog field does, and tells the truth about
// what the document file keeps.

#include "DocumentTestSupport.h"

#include <set>

#include "document/Nolvadoc.h"
#include "document/ParameterTable.h"

namespace {

// A value inside the row's range that no start-up value equals.
double distinctValue(const ParameterInfo& p, int row)
{
    // Adding the row number keeps the values of different rows apart. An integer row 2 with lowest
    // 1 gets 1 + 7 + 2 = 10; a number row 3 with the range 0 to 1 gets 4 / 64 = 0.0625, which a
    // double holds exactly.
    return p.kind == ParameterKind::Integer ? p.lowest + 7 + row
                                            : p.lowest + (p.highest - p.lowest) * (row + 1) / 64.0;
}

TEST(ParameterTable, EveryRowReachesItsOwnMemberByNameAndByMember)
{
    std::set<std::string> names;
    int row = 0;
    for (const ParameterInfo& p : parameterTable()) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(names.insert(p.name).second) << "name given twice";
        // Compares addresses: the lookup must return the table's own row, not an equal one. This
        // also catches two rows with one name.
        EXPECT_EQ(findParameter(p.name), &p);
        EXPECT_EQ(p.kind == ParameterKind::Integer, p.integer != nullptr);
        EXPECT_EQ(p.kind == ParameterKind::Number, p.number != nullptr);
        // The kind decides which member pointer is set, and with it which overload of parameterFor
        // is asked.
        EXPECT_EQ(p.kind == ParameterKind::Integer ? &parameterFor(p.integer)
                                                   : &parameterFor(p.number),
                  &p);

        // Writing this row changes its member and no other row's.
        Parameters set;
        // Holds the start-up values, against which every other row is compared after the write.
        const Parameters before = set;
        const double value = distinctValue(p, row);
        p.put(set, value);
        EXPECT_EQ(p.get(set), value);
        for (const ParameterInfo& other : parameterTable()) {
            if (&other != &p) {
                EXPECT_EQ(other.get(set), other.get(before)) << other.name;
            }
        }
        ++row;
    }
    // A row added to the table must be counted here. The lookups below show that names are matched
    // with their case and that cleanUpMinUses is not a settable row.
    EXPECT_EQ(names.size(), 14u);
    EXPECT_EQ(findParameter("cleanUpMinUses"), nullptr);
    EXPECT_EQ(findParameter("StepSizeYoung"), nullptr);
    EXPECT_EQ(findParameter(""), nullptr);
}

TEST(ParameterTable, ValuesAreReadByTheirDialogFieldsRules)
{
    const struct {
        const char* name;
        const char* text;
        bool ok;
        double value;
        const char* message;
    } cases[] = {
        {"numberOfCycles", " 50000\t", true, 50000, ""},
        {"numberOfCycles", "0", false, 0, "Please enter an integer between 1 and 50000."},
        {"numberOfCycles", "1.5", false, 0, "Please enter an integer."},
        {"lambda", "1", true, 1, ""},
        {"lambda", "1.0000001", false, 0, "Please enter a number between 0 and 1."},
        {"lambda", "-0", false, 0, "Please enter a number."},
        {"distanceThreshold", "10", true, 10, ""},
        {"distanceThreshold", "10.5", false, 0, "Please enter a number between 0 and 10."},
        {"formantNoise", "0,5", false, 0, "Please enter a number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " \"" + c.text + '"');
        const ParameterInfo* p = findParameter(c.name);
        ASSERT_NE(p, nullptr);
        // A value no case expects: a failed read must leave it untouched, and a successful one
        // must replace it.
        double value = -99;
        std::string message;
        EXPECT_EQ(readParameterValue(*p, c.text, value, message), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -99);
        EXPECT_EQ(message, c.message);
    }
    EXPECT_EQ(formatParameterValue(parameterFor(&Parameters::numberOfCycles), 100), "100");
    // The sum is slightly more than 0.3 as a double, and the text must not show the surplus
    // digits.
    EXPECT_EQ(formatParameterValue(parameterFor(&Parameters::stepSizeYoung), 0.1 + 0.2),
              "0.3");
}

class ParameterTableFile : public DocumentTest {};

TEST_F(ParameterTableFile, TheStoredColumnSaysWhatASavedFileBringsBack)
{
    CVornixDoc doc{sim};
    ASSERT_TRUE(doc.OnNewDocument());
    Parameters saved = sim.params;
    int row = 0;
    // Gives every row a value that differs from its start-up value, so a stored parameter cannot
    // be mistaken for one left alone.
    for (const ParameterInfo& p : parameterTable())
        p.put(saved, distinctValue(p, row++));
    sim.params = saved;
    std::string error;
    ASSERT_TRUE(doc.OnSaveDocument(path("doc"), error)) << error;

    // Both documents use the same sim, so without this reset the values in memory would hide what
    // the file fails to bring back.
    sim.params = Parameters{};
    const Parameters startup = sim.params;
    CVornixDoc reopened{sim};
    ASSERT_TRUE(reopened.OnOpenDocument(path("doc"), error)) << error;
    // A stored row must come back with its saved value; any other must keep the start-up value,
    // since opening does not touch it.
    for (const ParameterInfo& p : parameterTable())
        EXPECT_EQ(p.get(sim.params), p.get(p.storedInFile ? saved : startup)) << p.name;
}

}  // namespace
