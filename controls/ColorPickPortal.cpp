#include "controls/ColorPickPortal.h"

#include "controls/ErrorBox.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>

#include <cmath>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString PortalService = u"org.freedesktop.portal.Desktop"_s;
const QString PortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString ScreenshotInterface = u"org.freedesktop.portal.Screenshot"_s;
const QString RequestInterface = u"org.freedesktop.portal.Request"_s;
constexpr uint FirstVersionWithPickColor = 2;

// 1: the user cancelled; 2: the interaction ended another way, which is how the wlroots
// backend answers Esc.
enum Response : uint { Success = 0, Cancelled = 1, Ended = 2 };

void printBusError(const QDBusError &error)
{
    printFailure(error.name() + u": "_s + error.message());
}

// results["color"]: a (ddd) of sRGB components from 0 to 1.
std::optional<ColorValue> colorOf(const QVariantMap &results)
{
    const QVariant value = results.value(u"color"_s);
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return std::nullopt;
    const auto argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != u"(ddd)")
        return std::nullopt;
    double red = 0;
    double green = 0;
    double blue = 0;
    argument.beginStructure();
    argument >> red >> green >> blue;
    argument.endStructure();
    return RGB(ColorPickPortal::componentOf(red), ColorPickPortal::componentOf(green),
        ColorPickPortal::componentOf(blue));
}

// The handle the portal gives a request whose token we chose (since portal version 0.9).
QString predictedHandle(const QDBusConnection &bus, const QString &token)
{
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    return u"/org/freedesktop/portal/desktop/request/"_s + sender + u'/' + token;
}

} // namespace

ColorPickPortal::ColorPickPortal(QObject *parent)
    : DesktopColorPicker(parent)
{
}

ColorPickPortal::~ColorPickPortal() = default;

QString ColorPickPortal::parentWindowOf(const QWidget &window)
{
    if (QGuiApplication::platformName() != u"xcb")
        return QString();
    return u"x11:"_s + QString::number(window.window()->winId(), 16);
}

int ColorPickPortal::componentOf(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= 1)
        return 255;
    return int(std::lround(value * 255));
}

void ColorPickPortal::askSupport()
{
    if (m_support != Support::NotAsked)
        return;
    m_support = Support::Asking;
    // Joining the bus waits for the bus daemon's answers, so it happens on a thread of its
    // own; later uses of the connection only queue messages.
    QThread *join = QThread::create([] { QDBusConnection::sessionBus(); });
    connect(join, &QThread::finished, this, &ColorPickPortal::queryVersion);
    connect(join, &QThread::finished, join, &QObject::deleteLater);
    join->start();
}

void ColorPickPortal::queryVersion()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        printBusError(bus.lastError());
        becomeUnavailable();
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        PortalService, PortalPath, u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
    get << ScreenshotInterface << u"version"_s;
    auto *call = new QDBusPendingCallWatcher(bus.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &ColorPickPortal::versionAnswered);
}

void ColorPickPortal::versionAnswered(QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    const QDBusMessage reply = call->reply();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        printBusError(QDBusError(reply));
        becomeUnavailable();
        return;
    }
    const QVariant version = reply.arguments().value(0).value<QDBusVariant>().variant();
    if (version.metaType() != QMetaType::fromType<uint>()) {
        printFailure(ScreenshotInterface + u".version is not a number"_s);
        becomeUnavailable();
        return;
    }
    if (version.toUInt() < FirstVersionWithPickColor) {
        becomeUnavailable();
        return;
    }
    m_support = Support::Available;
    // The portal's own name on the bus, which its answers come from.
    m_portalName = reply.service();
    m_portalWatcher = new QDBusServiceWatcher(PortalService, QDBusConnection::sessionBus(),
        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_portalWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString &, const QString &oldOwner, const QString &newOwner) {
            portalOwnerChanged(oldOwner, newOwner);
        });
    if (m_requestWaiting) {
        m_requestWaiting = false;
        startRequest(m_waitingParent);
    }
}

bool ColorPickPortal::takesPress()
{
    switch (m_support) {
    case Support::NotAsked:
    case Support::Unavailable:
        return false;
    case Support::Asking:
    case Support::Available:
        m_pressHeld = true;
        return true;
    }
    return false;
}

DesktopColorPicker *DesktopColorPicker::create(QObject *parent)
{
    auto *portal = new ColorPickPortal(parent);
    portal->setObjectName(u"ColorPickPortal"_s);
    return portal;
}

void ColorPickPortal::pickOnRelease(const QWidget &window)
{
    const QString parentWindow = parentWindowOf(window);
    // A press that became the screen's, or that the portal never took, asks for nothing.
    if (!std::exchange(m_pressHeld, false))
        return;
    switch (m_support) {
    case Support::NotAsked:
    case Support::Unavailable:
        return;
    case Support::Asking:
        m_requestWaiting = true;
        m_waitingParent = parentWindow;
        return;
    case Support::Available:
        if (!m_requestOpen)
            startRequest(parentWindow);
        return;
    }
}

void ColorPickPortal::startRequest(const QString &parentWindow)
{
    // Process-wide, so that two clients on the one connection never share a handle.
    static int requests = 0;
    const int request = ++requests;
    const QString token = u"tintora"_s + QString::number(request);
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_requestOpen = true;
    m_request = request;
    // A fast portal answers before PickColor returns: listen on the handle it will use first.
    subscribe(predictedHandle(bus, token));

    QDBusMessage pick = QDBusMessage::createMethodCall(
        PortalService, PortalPath, ScreenshotInterface, u"PickColor"_s);
    pick << parentWindow << QVariantMap { { u"handle_token"_s, token } };
    auto *call = new QDBusPendingCallWatcher(bus.asyncCall(pick), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
        [this, request](QDBusPendingCallWatcher *answered) { pickAnswered(answered, request); });
}

void ColorPickPortal::pickAnswered(QDBusPendingCallWatcher *call, int request)
{
    call->deleteLater();
    // The answer came first and ended the request, perhaps another one has begun since.
    if (!m_requestOpen || request != m_request)
        return;
    const QDBusMessage reply = call->reply();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        printBusError(QDBusError(reply));
        endRequest();
        becomeUnavailable();
        return;
    }
    // A portal that ignores handle_token chooses the handle itself; an answer it sent before
    // this point is lost, as for every client of such a portal.
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    if (!handle.isEmpty() && handle != m_requestPath) {
        unsubscribe();
        subscribe(handle);
    }
}

void ColorPickPortal::responseArrived(const QDBusMessage &response)
{
    // Any client of the bus may send a signal to our path: only the portal's answer counts.
    if (!m_requestOpen || response.path() != m_requestPath || response.service() != m_portalName)
        return;
    endRequest();
    const QList<QVariant> arguments = response.arguments();
    if (response.signature() != u"ua{sv}") {
        printFailure(RequestInterface + u".Response came as ("_s + response.signature() + u')');
        return;
    }
    const uint code = arguments.at(0).toUInt();
    if (code == Cancelled || code == Ended)
        return;
    if (code != Success) {
        printFailure(u"PickColor ended with response "_s + QString::number(code));
        return;
    }
    const std::optional<ColorValue> color = colorOf(qdbus_cast<QVariantMap>(arguments.at(1)));
    if (!color) {
        printFailure(u"PickColor answered without a (ddd) color"_s);
        return;
    }
    Q_EMIT colorPicked(*color);
}

void ColorPickPortal::subscribe(const QString &path)
{
    m_requestPath = path;
    // Named by its service, the signal would make Qt ask the bus for the name's owner and
    // wait for the answer; the sender is checked on arrival instead.
    QDBusConnection::sessionBus().connect(QString(), path, RequestInterface, u"Response"_s, this,
        SLOT(responseArrived(QDBusMessage)));
}

void ColorPickPortal::unsubscribe()
{
    QDBusConnection::sessionBus().disconnect(QString(), m_requestPath, RequestInterface,
        u"Response"_s, this, SLOT(responseArrived(QDBusMessage)));
    m_requestPath.clear();
}

void ColorPickPortal::portalOwnerChanged(const QString &oldOwner, const QString &newOwner)
{
    m_portalName = newOwner;
    // The portal that has our request is gone and will never answer it.
    if (!m_requestOpen || oldOwner.isEmpty())
        return;
    printFailure(PortalService + u" left the bus during PickColor"_s);
    endRequest();
}

void ColorPickPortal::endRequest()
{
    unsubscribe();
    m_requestOpen = false;
}

void ColorPickPortal::becomeUnavailable()
{
    m_support = Support::Unavailable;
    m_requestWaiting = false;
    if (m_pressHeld) {
        m_pressHeld = false;
        Q_EMIT pressDeclined();
    }
}
