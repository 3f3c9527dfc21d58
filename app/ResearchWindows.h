#pragma once

#include <QObject>
#include <QPointer>
#include <map>

class CHistoryView;
class CVornixDoc;
class CVowelSystemView;
class QWidget;

// The windows that follow one document beside its document windows: its
// History and its Vowel System, at most one of each per document, each a
// window of its own with an Export button. They close with their document.
class ResearchWindows : public QObject {
    Q_OBJECT
public:
    explicit ResearchWindows(QWidget* owner);
    ~ResearchWindows() override;

    // Shows (making it first if need be) and raises the window.
    CHistoryView* showHistory(CVornixDoc* doc);
    CVowelSystemView* showVowelSystem(CVornixDoc* doc);

    CHistoryView* historyOf(const CVornixDoc* doc) const;
    CVowelSystemView* vowelSystemOf(const CVornixDoc* doc) const;

    // Before a document goes: its windows close.
    void documentClosing(const CVornixDoc* doc);
    void closeAll();

private:
    struct Windows {
        QPointer<QWidget> history;
        QPointer<QWidget> vowelSystem;
    };
    QWidget* owner;
    std::map<const CVornixDoc*, Windows> windows;
};
