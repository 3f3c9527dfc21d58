#pragma once

#include <QDialog>
#include <QString>

#include <initializer_list>
#include <vector>

#include "model/Parameters.h"

class QGridLayout;
class QLineEdit;
class QPushButton;
struct ParameterInfo;

// A field that only shows a value, drawn as one: read-only, on the window's
// colour instead of an entry's (it keeps its tab stop, and its text can be
// selected to copy).
void showAsReadOnly(QLineEdit* edit);

// What the parameter and agent dialogs have in common: labelled single-line
// fields bound to members, OK and Cancel, and the check of every field when OK
// is pressed. A dialog subclass only declares its fields; the reading rules
// and messages are the ones the runner uses too (document/FieldParser).
//
// The members are shown when the dialog is first shown and written only when
// every field has passed, all at once, so a refused OK changes nothing.
// A field bound to a parameter takes its label, kind and range from the
// parameter table (document/ParameterTable), and the dialog copies the
// parameter set into its members and back.
class CFieldDialog : public QDialog {
    Q_OBJECT
public:
    // Where OK and Cancel stand.
    enum class ButtonPlace { Right, TopRight, Bottom };

    QPushButton* okButton() const { return ok; }
    QPushButton* cancelButton() const { return cancel; }
    // The edit field with the given control identifier, or null.
    QLineEdit* field(int controlId) const;
    // Control identifiers in the order OK reads and checks them.
    std::vector<int> validationOrder() const { return checkOrder; }

    // Writes the members into the fields (done on the first show).
    void showMembers();
    // Reads and checks every field in the order of validation. At the first
    // failure the message is shown, the focus goes to that field with its text
    // selected, and false is returned with no member changed.
    bool readFields();

    // Copies the parameters of the parameter fields into their members, and
    // the members back into the set.
    void loadParameters(const Parameters& set);
    void storeParameters(Parameters& set) const;
    // Whether OK marks the document modified: the parameters of one dialog
    // all agree on it.
    bool marksModified() const;

    // The dialog stays open when a field is refused.
    void accept() override;

protected:
    CFieldDialog(const QString& title, QWidget* parent);

    void addIntegerField(int controlId, const QString& label, int* member, int lowest,
                         int highest);
    void addParameterField(int controlId, double Parameters::*parameter, double* member);
    void addParameterField(int controlId, int Parameters::*parameter, int* member);
    // Shown as "%d" and never checked.
    void addReadOnlyField(int controlId, const QString& label, int* member);
    // Extra room before the next field, to set it apart.
    void addGap();
    // The label stands above its field rather than beside it.
    void setLabelsAbove(bool above) { labelsAbove = above; }
    void setValidationOrder(std::initializer_list<int> controlIds);
    // Builds the layout and the tab order; called once, after the fields.
    // The size is at least the given one in dialog units of the classic
    // 8-point system font.
    void finish(ButtonPlace place, int widthUnits, int heightUnits);

    void showEvent(QShowEvent* event) override;

private:
    enum class Kind { Integer, Number, ReadOnly };
    struct Field {
        int controlId;
        QString label;
        Kind kind;
        int* intMember;
        double* numberMember;
        double lowest;
        double highest;
        QLineEdit* edit;
        bool gapBefore;
        const ParameterInfo* parameter;
    };

    void add(Field field);
    const Field* find(int controlId) const;
    void refuse(const Field& field, const QString& message);

    std::vector<Field> fields;
    std::vector<int> checkOrder;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    bool labelsAbove = false;
    bool gapPending = false;
    bool shown = false;
};
