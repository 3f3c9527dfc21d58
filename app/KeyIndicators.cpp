/*
 * Keeps three status bar labels in step with the keyboard's lock keys. The constructor builds the
 * panes, sets the object as an event filter on the whole application and fills the panes once
 * through refresh(). After that, key releases and activation of the program each queue another
 * refresh(), which takes all three states from readLockStates().
 */
#include "app/KeyIndicators.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>


namespace {

struct LockStates {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

LockStates readLockStates();

QLabel* makePane(QStatusBar* bar, const QString& text, const char* name)
{
    auto* pane = new QLabel(bar);
    pane->setObjectName(QString::fromLatin1(name));
    pane->setAlignment(Qt::AlignCenter);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Measured from the full text although the pane starts blank, so the status bar does not shift
    // when the text comes and goes.
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 10);
    // Kept with the label because show() empties the visible text and needs the words again later.
    pane->setProperty("indicatorText", text);
    bar->addPermanentWidget(pane);
    return pane;
}

void show(QLabel* pane, bool on)
{
    pane->setText(on ? pane->property("indicatorText").toString() : QString());
}

}  // namespace

KeyIndicators::KeyIndicators(QStatusBar* bar) : QObject(bar)
{
    caps = makePane(bar, tr("CAP"), "capsPane");
    num = makePane(bar, tr("NUM"), "numPane");
    scroll = makePane(bar, tr("SCRL"), "scrollPane");
    if (qApp)
        qApp->installEventFilter(this);
    refresh();
}

void KeyIndicators::refresh()
{
    const LockStates states = readLockStates();
    show(caps, states.caps);
    show(num, states.num);
    show(scroll, states.scroll);
}

bool KeyIndicators::eventFilter(QObject* watched, QEvent* event)
{
    // A lock key changes the state on its release; coming back to the
    // program may find it changed elsewhere.
    switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::ApplicationActivate:
        // The zero delay lets the current event finish before the state is read. With this object
        // as context, a pending call is dropped if the object is destroyed.
        QTimer::singleShot(0, this, &KeyIndicators::refresh);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// Last in the file: Xlib's macros (KeyRelease, None, Bool...) clash with Qt's
// names.
#ifdef NOLVA_HAVE_X11
#include <QGuiApplication>
#include <X11/XKBlib.h>
#endif

namespace {

// All three states stay false without X11 support or a display.
LockStates readLockStates()
{
    LockStates states;
#ifdef NOLVA_HAVE_X11
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return states;
    auto named = [display](const char* name) {
        Bool on = False;
        // The last True means only if it exists: an unknown name gives None instead of adding an
        // atom to the server.
        const Atom atom = XInternAtom(display, name, True);
        if (atom == None)
            return false;
        if (!XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
            return false;
        return on == True;
    };
    states.caps = named("Caps Lock");
    states.num = named("Num Lock");
    states.scroll = named("Scroll Lock");
#endif
    return states;
}

}  // namespace
