/*
 * Keeps a list of field records and moves each value between up to three places: the parameter
 * set, the bound member and the text of a line edit. A subclass adds its fields first and then
 * calls finish, which lays out what has been added so far. Values go in by loadParameters and the
 * first show, and come back by OK, which parses the text into the members, and then
 * storeParameters. Each of these steps sees only the place before it, so their order matters.
 */
#include "app/FieldDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "app/Modal.h"
#include "document/FieldParser.h"
#include "document/ParameterTable.h"

namespace {

// One dialog unit of the classic 8-point system font, in pixels.
constexpr double dialogUnitX = 1.5;
constexpr double dialogUnitY = 1.625;

std::string toStd(const QString& text)
{
    return text.toStdString();
}

// The values a checked field accepts, shown as its dialog shows values, and
// the name the runner's `set` and the experiment files give a parameter.
QString rangeTip(double lowest, double highest, const ParameterInfo* parameter)
{
    // Without a parameter the bounds come from addIntegerField's int arguments, so the cast to a
    // whole number loses nothing.
    const auto shown = [parameter](double value) {
        return parameter ? QString::fromStdString(formatParameterValue(*parameter, value))
                         : QString::number(static_cast<long long>(value));
    };
    QString tip = QObject::tr("From %1 to %2").arg(shown(lowest), shown(highest));
    if (parameter)
        tip += QObject::tr("; in the runner and experiment files: %1").arg(QString::fromUtf8(parameter->name));
    return tip;
}

}  // namespace

CFieldDialog::CFieldDialog(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    ok = new QPushButton(tr("OK"), this);
    cancel = new QPushButton(tr("Cancel"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CFieldDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CFieldDialog::reject);
}

void showAsReadOnly(QLineEdit* edit)
{
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
}

// Fields are laid out, and by default checked, in the order they are added. The vector may
// reallocate here, so a Field pointer from find must not be kept across another add.
void CFieldDialog::add(Field field)
{
    field.gapBefore = gapPending;
    gapPending = false;
    field.edit = new QLineEdit(this);
    field.edit->setObjectName(QStringLiteral("field%1").arg(field.controlId));
    if (field.kind == Kind::ReadOnly)
        showAsReadOnly(field.edit);
    else
        field.edit->setToolTip(rangeTip(field.lowest, field.highest, field.parameter));
    fields.push_back(field);
    checkOrder.push_back(field.controlId);
}

void CFieldDialog::addIntegerField(int controlId, const QString& label, int* member, int lowest,
                                   int highest)
{
    add({controlId, label, Kind::Integer, member, nullptr, double(lowest), double(highest),
         nullptr, false, nullptr});
}

void CFieldDialog::addReadOnlyField(int controlId, const QString& label, int* member)
{
    add({controlId, label, Kind::ReadOnly, member, nullptr, 0, 0, nullptr, false, nullptr});
}

// The pointer to member is the key to the table entry. The address of that entry is kept in the
// field, so it has to outlive the dialog.
void CFieldDialog::addParameterField(int controlId, double Parameters::*parameter,
                                     double* member)
{
    const ParameterInfo& p = parameterFor(parameter);
    add({controlId, tr(p.label), Kind::Number, nullptr, member, p.lowest, p.highest, nullptr,
         false, &p});
}

void CFieldDialog::addParameterField(int controlId, int Parameters::*parameter, int* member)
{
    const ParameterInfo& p = parameterFor(parameter);
    add({controlId, tr(p.label), Kind::Integer, member, nullptr, p.lowest, p.highest, nullptr,
         false, &p});
}

// Changes the members only, not the text on the screen: call it before the first show, or follow
// it with showMembers. Fields without a parameter keep their members as they are.
void CFieldDialog::loadParameters(const Parameters& set)
{
    for (const Field& f : fields) {
        if (!f.parameter)
            continue;
        // The kind picks the one member pointer that addParameterField filled in; the other is
        // null.
        if (f.kind == Kind::Integer)
            *f.intMember = set.*f.parameter->integer;
        else
            *f.numberMember = set.*f.parameter->number;
    }
}

// Takes the members, not the text, so what the user typed arrives here only after readFields has
// succeeded.
void CFieldDialog::storeParameters(Parameters& set) const
{
    for (const Field& f : fields) {
        if (!f.parameter)
            continue;
        if (f.kind == Kind::Integer)
            set.*f.parameter->integer = *f.intMember;
        else
            set.*f.parameter->number = *f.numberMember;
    }
}

bool CFieldDialog::marksModified() const
{
    for (const Field& f : fields)
        if (f.parameter && f.parameter->marksModified)
            return true;
    return false;
}

void CFieldDialog::addGap()
{
    gapPending = true;
}

// Replaces the default order, so call it after the last field is added; a later add would append
// its own identifier. Name every editable field, because readFields writes a value to each of them
// and one left out would get the initial 0.
void CFieldDialog::setValidationOrder(std::initializer_list<int> controlIds)
{
    checkOrder.assign(controlIds);
}

const CFieldDialog::Field* CFieldDialog::find(int controlId) const
{
    for (const Field& f : fields)
        if (f.controlId == controlId)
            return &f;
    return nullptr;
}

QLineEdit* CFieldDialog::field(int controlId) const
{
    const Field* f = find(controlId);
    return f ? f->edit : nullptr;
}

void CFieldDialog::finish(ButtonPlace place, int widthUnits, int heightUnits)
{
    auto* grid = new QGridLayout;
    int row = 0;
    for (const Field& f : fields) {
        if (f.gapBefore) {
            // A gap is an empty grid row of its own. With labels beside the fields and a gap
            // before the second of two, the fields take rows 0 and 2, the gap row 1, and the
            // stretch below goes to row 3.
            grid->setRowMinimumHeight(row, 12);
            ++row;
        }
        auto* label = new QLabel(f.label, this);
        if (labelsAbove) {
            grid->addWidget(label, row++, 0);
            grid->addWidget(f.edit, row++, 0);
        } else {
            grid->addWidget(label, row, 0);
            grid->addWidget(f.edit, row++, 1);
        }
    }
    // The empty row after the last field takes any spare height, so the fields stay together at
    // the top.
    grid->setRowStretch(row, 1);

    if (place == ButtonPlace::Bottom) {
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        buttons->addStretch(1);
        auto* outer = new QVBoxLayout(this);
        outer->addLayout(grid, 1);
        outer->addLayout(buttons);
    } else {
        auto* buttons = new QVBoxLayout;
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        buttons->addStretch(1);
        auto* outer = new QHBoxLayout(this);
        outer->addLayout(grid, 1);
        outer->addSpacing(10);
        outer->addLayout(buttons);
    }

    // Tab order: OK, Cancel, then the fields by ascending control identifier.
    std::vector<const Field*> byId;
    for (const Field& f : fields)
        byId.push_back(&f);
    // Pointers are sorted rather than the fields themselves, whose order the layout follows.
    // Fields added as 30, 10, 20 are reached by Tab as OK, Cancel, 10, 20, 30.
    std::sort(byId.begin(), byId.end(),
              [](const Field* a, const Field* b) { return a->controlId < b->controlId; });
    QWidget* previous = cancel;
    setTabOrder(ok, cancel);
    for (const Field* f : byId) {
        setTabOrder(previous, f->edit);
        previous = f->edit;
    }

    // 200 by 100 units ask for 300 by 162 pixels, the half pixel being cut off. Each dimension
    // then grows to the layout's size hint if that is larger.
    const QSize least(int(widthUnits * dialogUnitX), int(heightUnits * dialogUnitY));
    resize(least.expandedTo(sizeHint()));
}

void CFieldDialog::showMembers()
{
    for (const Field& f : fields) {
        // Only a Number field has a numberMember; Integer and ReadOnly fields both point to an
        // int.
        const std::string text = f.kind == Kind::Number ? formatNumberField(*f.numberMember)
                                                        : formatIntegerField(*f.intMember);
        f.edit->setText(QString::fromStdString(text));
    }
}

void CFieldDialog::showEvent(QShowEvent* event)
{
    // Filled once only, so hiding and showing the dialog again keeps what was typed.
    if (!shown) {
        shown = true;
        showMembers();
        ok->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

void CFieldDialog::refuse(const Field& field, const QString& message)
{
    showMessage(this, QMessageBox::Warning, message);
    field.edit->setFocus(Qt::OtherFocusReason);
    field.edit->selectAll();
}

bool CFieldDialog::readFields()
{
    // Read everything first; members change only when every field passed.
    std::vector<int> intValues(fields.size());
    std::vector<double> numberValues(fields.size());
    // The checks run in checkOrder, but the results are stored by position in fields, so the
    // second loop can pair them up again. Identifiers that match no field are skipped.
    for (int id : checkOrder) {
        const Field* f = find(id);
        if (!f || f->kind == Kind::ReadOnly)
            continue;
        // find returns a pointer into the vector's own storage, so the difference is the field's
        // index.
        const std::size_t i = std::size_t(f - fields.data());
        const std::string text = toStd(f->edit->text());
        std::string message;
        const bool passed =
            f->kind == Kind::Integer
                ? readIntegerField(text, int(f->lowest), int(f->highest), intValues[i], message)
                : readNumberField(text, f->lowest, f->highest, numberValues[i], message);
        if (!passed) {
            refuse(*f, QString::fromStdString(message));
            return false;
        }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        if (f.kind == Kind::Integer)
            *f.intMember = intValues[i];
        else if (f.kind == Kind::Number)
            *f.numberMember = numberValues[i];
    }
    return true;
}

void CFieldDialog::accept()
{
    if (readFields())
        QDialog::accept();
}
