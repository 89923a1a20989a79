// A stand-in for the desktop portal's screenshot interface on a private session bus: it offers
// a version and answers PickColor as its options say, and tells on standard output what it
// was asked ("ready" once it owns its name, then "Get <property>" and
// "PickColor <parent window> <handle token>" lines).
//
//   --version N          the interface's version (2)
//   --version-delay MS   answers the version query that much later (0)
//   --no-screenshot      has no screenshot interface: the version query fails
//   --answer WHAT        color=R,G,B (components from 0 to 1), cancel (response 1), ended
//                        (response 2, as the wlroots backend answers Esc), unknown (response
//                        3, which no portal gives), no-color (success without a colour), error
//                        (PickColor fails on the bus) or never (color=1,0.5,0)
//   --delay MS           answers that long after returning the handle (0: at once after it)
//   --answer-first       answers before PickColor returns its handle
//   --own-handle         returns a handle of its own instead of the predictable one, as older
//                        portals did, and answers on it
//   --impostor           another client of the bus sends a Response of 0,0,1 to the handle
//                        first, as anyone on the bus could
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString ScreenshotInterface = u"org.freedesktop.portal.Screenshot"_s;

void tell(const QString &line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

struct Behaviour {
    uint version = 2;
    int versionDelay = 0;
    bool screenshot = true;
    QString answer = u"color"_s;
    double color[3] = { 1, 0.5, 0 };
    int delay = 0;
    bool answerFirst = false;
    bool impostor = false;
    bool ownHandle = false;
};

class Portal : public QDBusVirtualObject {
public:
    explicit Portal(const Behaviour &behaviour)
        : m_behaviour(behaviour)
    {
    }

    QString introspect(const QString &) const override { return QString(); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() == u"org.freedesktop.DBus.Properties" && message.member() == u"Get")
            return version(message, connection);
        if (message.interface() == ScreenshotInterface && message.member() == u"PickColor")
            return pickColor(message, connection);
        return false;
    }

private:
    bool version(const QDBusMessage &message, QDBusConnection connection)
    {
        const QList<QVariant> arguments = message.arguments();
        tell(u"Get "_s + arguments.value(0).toString() + u' ' + arguments.value(1).toString());
        if (!m_behaviour.screenshot || arguments.value(0).toString() != ScreenshotInterface
            || arguments.value(1).toString() != u"version") {
            connection.send(message.createErrorReply(
                u"org.freedesktop.DBus.Error.InvalidArgs"_s, u"No such interface"_s));
            return true;
        }
        const QDBusMessage reply
            = message.createReply(QVariant::fromValue(QDBusVariant(m_behaviour.version)));
        QTimer::singleShot(
            m_behaviour.versionDelay, [connection, reply]() mutable { connection.send(reply); });
        return true;
    }

    bool pickColor(const QDBusMessage &message, QDBusConnection connection)
    {
        const QList<QVariant> arguments = message.arguments();
        const QString token
            = qdbus_cast<QVariantMap>(arguments.value(1)).value(u"handle_token"_s).toString();
        tell(u"PickColor "_s + arguments.value(0).toString() + u' ' + token);
        if (m_behaviour.answer == u"error") {
            connection.send(message.createErrorReply(
                u"org.freedesktop.portal.Error.Failed"_s, u"Picking failed"_s));
            return true;
        }
        QString sender = message.service().mid(1);
        sender.replace(u'.', u'_');
        const QString handle = m_behaviour.ownHandle
            ? u"/org/freedesktop/portal/desktop/request/fake/"_s + QString::number(++m_requests)
            : u"/org/freedesktop/portal/desktop/request/"_s + sender + u'/' + token;
        const QDBusMessage reply
            = message.createReply(QVariant::fromValue(QDBusObjectPath(handle)));
        const QDBusMessage response = responseFor(message.service(), handle);
        if (m_behaviour.impostor) {
            QDBusConnection other
                = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"impostor"_s);
            Behaviour blue = m_behaviour;
            blue.answer = u"color"_s;
            blue.color[0] = 0;
            blue.color[1] = 0;
            blue.color[2] = 1;
            other.send(Portal(blue).responseFor(message.service(), handle));
        }
        if (m_behaviour.answerFirst) {
            connection.send(response);
            connection.send(reply);
            return true;
        }
        connection.send(reply);
        if (m_behaviour.answer != u"never") {
            QTimer::singleShot(
                m_behaviour.delay, [connection, response]() mutable { connection.send(response); });
        }
        return true;
    }

    QDBusMessage responseFor(const QString &caller, const QString &handle) const
    {
        QDBusMessage response = QDBusMessage::createTargetedSignal(
            caller, handle, u"org.freedesktop.portal.Request"_s, u"Response"_s);
        QVariantMap results;
        uint code = 0;
        if (m_behaviour.answer == u"cancel") {
            code = 1;
        } else if (m_behaviour.answer == u"ended") {
            code = 2;
        } else if (m_behaviour.answer == u"unknown") {
            code = 3;
        } else if (m_behaviour.answer != u"no-color") {
            QDBusArgument color;
            color.beginStructure();
            color << m_behaviour.color[0] << m_behaviour.color[1] << m_behaviour.color[2];
            color.endStructure();
            results.insert(u"color"_s, QVariant::fromValue(color));
        }
        response << code << results;
        return response;
    }

    Behaviour m_behaviour;
    int m_requests = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption version(u"version"_s, u"version"_s, u"N"_s);
    const QCommandLineOption versionDelay(u"version-delay"_s, u"delay"_s, u"MS"_s);
    const QCommandLineOption noScreenshot(u"no-screenshot"_s, u"no interface"_s);
    const QCommandLineOption answer(u"answer"_s, u"answer"_s, u"WHAT"_s);
    const QCommandLineOption delay(u"delay"_s, u"delay"_s, u"MS"_s);
    const QCommandLineOption answerFirst(u"answer-first"_s, u"answer first"_s);
    const QCommandLineOption impostor(u"impostor"_s, u"impostor"_s);
    const QCommandLineOption ownHandle(u"own-handle"_s, u"own handle"_s);
    parser.addOptions(
        { version, versionDelay, noScreenshot, answer, delay, answerFirst, ownHandle, impostor });
    parser.process(application);

    Behaviour behaviour;
    if (parser.isSet(version))
        behaviour.version = parser.value(version).toUInt();
    behaviour.versionDelay = parser.value(versionDelay).toInt();
    behaviour.screenshot = !parser.isSet(noScreenshot);
    if (parser.isSet(answer))
        behaviour.answer = parser.value(answer).section(u'=', 0, 0);
    const QStringList components = parser.value(answer).section(u'=', 1).split(u',');
    if (behaviour.answer == u"color" && components.size() == 3) {
        for (int index = 0; index < 3; ++index)
            behaviour.color[index] = components.at(index).toDouble();
    }
    behaviour.delay = parser.value(delay).toInt();
    behaviour.answerFirst = parser.isSet(answerFirst);
    behaviour.impostor = parser.isSet(impostor);
    behaviour.ownHandle = parser.isSet(ownHandle);

    QDBusConnection bus = QDBusConnection::sessionBus();
    Portal portal(behaviour);
    if (!bus.registerVirtualObject(u"/org/freedesktop/portal/desktop"_s, &portal)
        || !bus.registerService(u"org.freedesktop.portal.Desktop"_s)) {
        std::fputs("the fake portal cannot take its name on the session bus\n", stderr);
        return 1;
    }
    tell(u"ready"_s);
    return application.exec();
}
