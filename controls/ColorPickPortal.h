// Picking a colour through the desktop portal, where a Wayland session keeps the screen from us.
#pragma once

#include "controls/DesktopColorPicker.h"

#include <QString>

class QDBusMessage;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;
class QWidget;

// The portal's screenshot interface (org.freedesktop.portal.Screenshot), version 2 or later,
// asked for one colour at a time with PickColor. Nothing here blocks on the bus: the session
// bus is joined on a thread of its own, every call is asynchronous, and the answers arrive
// as signals on the GUI thread. Nothing touches the bus before askSupport(), so a program
// that never calls it (an X11 session) does no D-Bus work at all. Failures of the bus or of
// the portal go to standard error, never to a window.
class ColorPickPortal : public DesktopColorPicker {
    Q_OBJECT
public:
    enum class Support {
        NotAsked,    // askSupport() was never called: the screen is read as on X11
        Asking,      // the portal's version is on its way
        Available,   // version 2 or later
        Unavailable, // no bus, no portal, an older one, or a call that failed
    };

    explicit ColorPickPortal(QObject *parent = nullptr);
    ~ColorPickPortal() override;

    // The portal's name for a top-level window: "x11:<hex id>" on the xcb platform, else "".
    static QString parentWindowOf(const QWidget &window);
    // One component from the portal's 0..1 to 0..255: rounded, clamped, NaN as 0.
    static int componentOf(double value);

    // Starts asking for the portal's version, once; later calls do nothing.
    void askSupport() override;
    Support support() const { return m_support; }
    // A PickColor request is on its way or waiting for the user's choice.
    bool requestOpen() const { return m_requestOpen; }

    // For a right press on the preview: true when the portal is to pick (it is available, or
    // its version is not known yet), false when the screen is to be read instead. Nothing
    // goes to the portal yet: a picker that starts while the button is held takes its release
    // for the user's choice and ends at once (KWin does).
    bool takesPress() override;
    // For the release of a right press on the preview: if the portal took the press, the
    // request starts, unless one is open already. Before the version is known it waits for it, and
    // is dropped if the portal turns out not to be available. pressDeclined() comes when
    // the portal is not available after all (its version came, or a request failed on the
    // bus) while the press is still held.
    void pickOnRelease(const QWidget &window) override;

private Q_SLOTS:
    // D-Bus signals reach only slots named in a string.
    void responseArrived(const QDBusMessage &response);

private:
    void queryVersion();
    void versionAnswered(QDBusPendingCallWatcher *call);
    void startRequest(const QString &parentWindow);
    void pickAnswered(QDBusPendingCallWatcher *call, int request);
    void subscribe(const QString &path);
    void unsubscribe();
    void portalOwnerChanged(const QString &oldOwner, const QString &newOwner);
    void endRequest();
    void becomeUnavailable();

    Support m_support = Support::NotAsked;
    QDBusServiceWatcher *m_portalWatcher = nullptr;
    QString m_portalName;
    bool m_pressHeld = false;
    bool m_requestWaiting = false;
    QString m_waitingParent;
    bool m_requestOpen = false;
    int m_request = 0;
    QString m_requestPath;
};
