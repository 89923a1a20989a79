// The program as a screen reader sees it: its accessibility tree read from another process
// through the AT-SPI registry, on the accessibility bus of at-spi-bus-launcher, which this
// test starts on its private session bus. The glyph buttons are found by their names, the
// preview as a button named by the current code, whose press action opens the colour dialog.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The AT-SPI interface names, and the path of the root object each application exports; the
// registry's root object lists the applications as its children.
const QString Accessible = u"org.a11y.atspi.Accessible"_s;
const QString Action = u"org.a11y.atspi.Action"_s;
const QString RootPath = u"/org/a11y/atspi/accessible/root"_s;

// An object of the tree: the bus name of the program that shows it and its path there.
struct Node {
    QString service;
    QString path;
    bool operator==(const Node &) const = default;
};

// The calls a screen reader makes on the accessibility bus.
class AtSpiReader {
public:
    // A connection of its own to the accessibility bus at `address`, named "a11y"; all reads below
    // go through it, none through the session bus.
    explicit AtSpiReader(const QString &address)
        : m_bus(QDBusConnection::connectToBus(address, u"a11y"_s))
    {
    }
    bool connected() const { return m_bus.isConnected(); }

    // The programs the registry knows of.
    QList<Node> applications() { return children({ u"org.a11y.atspi.Registry"_s, RootPath }); }
    // GetChildren replies with one array of (bus name, object path) structures, read in order; an
    // error or an empty reply gives an empty list, so an object that cannot be read looks like a
    // leaf.
    QList<Node> children(const Node &node)
    {
        QList<Node> found;
        const QDBusMessage reply = call(node, Accessible, u"GetChildren"_s);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return found;
        const auto list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Node child;
            QDBusObjectPath path;
            list.beginStructure();
            list >> child.service >> path;
            list.endStructure();
            child.path = path.path();
            found << child;
        }
        list.endArray();
        return found;
    }
    QString name(const Node &node) { return property(node, u"Name"_s); }
    QString description(const Node &node) { return property(node, u"Description"_s); }
    // The role's name, such as "push button" or "dialog"; an error reply has no arguments, and
    // value(0) then yields an empty string.
    QString role(const Node &node)
    {
        const QDBusMessage reply = call(node, Accessible, u"GetRoleName"_s);
        return reply.arguments().value(0).toString();
    }
    // Each action comes as (name, description, key binding); only the names are kept, in the
    // object's own order, because DoAction takes a position in that list.
    QStringList actions(const Node &node)
    {
        QStringList names;
        const QDBusMessage reply = call(node, Action, u"GetActions"_s);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return names;
        const auto list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString actionName, actionDescription, keys;
            list.beginStructure();
            list >> actionName >> actionDescription >> keys;
            list.endStructure();
            names << actionName;
        }
        list.endArray();
        return names;
    }
    bool doAction(const Node &node, const QString &actionName)
    {
        // With actions ["Press", ...], "Press" is at index 0, which DoAction is then passed as an
        // int; an unknown name fails without any call.
        const int index = int(actions(node).indexOf(actionName));
        if (index < 0)
            return false;
        const QDBusMessage reply = call(node, Action, u"DoAction"_s, { index });
        return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
    }

    // The first object below `from` (depth first) for which `matches` holds.
    std::optional<Node> find(
        const Node &from, const std::function<bool(const Node &)> &matches, int depth = 12)
    {
        // Each child is tested before its subtree, and its subtree before the next sibling, so a
        // deep match under an earlier child wins; depth counts down from 12, and at 0 the children
        // are still tested but not entered.
        for (const Node &child : children(from)) {
            if (matches(child))
                return child;
            if (depth > 0) {
                if (const auto found = find(child, matches, depth - 1))
                    return found;
            }
        }
        return std::nullopt;
    }
    std::optional<Node> findByRoleAndName(
        const Node &from, const QString &role, const QRegularExpression &name)
    {
        return find(from, [&](const Node &node) {
            // The role is checked first, and && fetches the name only when it matches, which saves
            // a bus call on most objects.
            return this->role(node) == role && name.match(this->name(node)).hasMatch();
        });
    }

    // The tree below `from`, one object a line, for a failure's message.
    QByteArray dump(const Node &from, int depth = 0)
    {
        QByteArray text;
        for (const Node &child : children(from)) {
            text += QByteArray(depth * 2, ' ') + role(child).toUtf8() + " \"" + name(child).toUtf8()
                + "\"\n";
            // The same 12-level limit as find, so the dump shows everything find could have
            // searched.
            if (depth < 12)
                text += dump(child, depth + 1);
        }
        return text;
    }

private:
    QDBusMessage call(const Node &node, const QString &interface, const QString &method,
        const QVariantList &arguments = {})
    {
        // Every call blocks up to 10000 ms; a timeout or error comes back as an error message,
        // which the callers treat like an empty reply.
        QDBusMessage message
            = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
        message.setArguments(arguments);
        return m_bus.call(message, QDBus::Block, 10000);
    }
    QString property(const Node &node, const QString &which)
    {
        // Properties.Get on the Accessible interface; the property arrives as a variant, unwrapped
        // from its QDBusVariant before conversion to text.
        const QDBusMessage reply
            = call(node, u"org.freedesktop.DBus.Properties"_s, u"Get"_s, { Accessible, which });
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    }

    QDBusConnection m_bus;
};

// Waits without an event loop, which is enough here because the program is another process and
// does not need this one to answer it; false also when the tool does not finish within 20 s.
bool runTool(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// The program is reached only through the bus, so this test needs no windows of its own.
class tst_AtSpiX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void glyphButtonsAreNamed_data();
    void glyphButtonsAreNamed();
    void previewIsAButtonNamedByTheCode();
    void previewPressOpensTheColorDialog();

private:
    // The program's application object, once the registry lists it.
    std::optional<Node> program();
    std::optional<Node> preview(const Node &application);

    // The folder holds the runtime folder and the program's copy; m_reader stays empty until
    // initTestCase learns the bus address.
    QTemporaryDir m_folder;
    QProcess m_busLauncher;
    QProcess m_program;
    std::optional<AtSpiReader> m_reader;
};

void tst_AtSpiX11::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus");
    // The accessibility bus's socket in a runtime folder of the test's own.
    const QString runtime = m_folder.filePath(u"runtime"_s);
    // Owner-only permissions, as a runtime folder is expected to have.
    QVERIFY(QDir().mkdir(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);

    m_busLauncher.setProcessEnvironment(environment);
    m_busLauncher.setProcessChannelMode(QProcess::ForwardedChannels);
    // The launcher is asked to start the bus at once, so the org.a11y.Bus name can be awaited on
    // the session bus right below.
    m_busLauncher.start(u"/usr/libexec/at-spi-bus-launcher"_s, { u"--launch-immediately"_s });
    QVERIFY2(m_busLauncher.waitForStarted(), "no at-spi-bus-launcher (scripts/setup.sh --test)");
    QDBusConnectionInterface *names = QDBusConnection::sessionBus().interface();
    QTRY_VERIFY_WITH_TIMEOUT(names->isServiceRegistered(u"org.a11y.Bus"_s), 20000);
    const QDBusMessage address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s));
    QVERIFY2(address.type() == QDBusMessage::ReplyMessage, qPrintable(address.errorMessage()));
    // The reply's first argument is the address of the accessibility bus.
    m_reader.emplace(address.arguments().value(0).toString());
    QVERIFY(m_reader->connected());

    // A copy of its own: no base.txt beside it, so that nothing is written.
    const QString copy = m_folder.filePath(u"tintora"_s);
    QVERIFY(QFile::copy(QStringLiteral(TINTORA_PROGRAM), copy));
    // The program inherits the launcher's environment, runtime folder included, with the X11
    // platform forced.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    // As a desktop turns it on for its screen reader.
    environment.insert(u"QT_LINUX_ACCESSIBILITY_ALWAYS_ON"_s, u"1"_s);
    m_program.setProcessEnvironment(environment);
    m_program.setProcessChannelMode(QProcess::ForwardedChannels);
    m_program.start(copy, {});
    QVERIFY(m_program.waitForStarted());
    std::optional<Node> application;
    // The assignment inside the check keeps the node found on the try that succeeded.
    QTRY_VERIFY_WITH_TIMEOUT((application = program()).has_value(), 20000);
    // Its main window is in the tree once it is shown.
    QTRY_VERIFY_WITH_TIMEOUT(preview(*application).has_value(), 20000);
}

void tst_AtSpiX11::cleanupTestCase()
{
    // The program is stopped before the bus launcher; each gets terminate and, after 10 s without
    // ending, kill.
    for (QProcess *process : { &m_program, &m_busLauncher }) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(10000))
            process->kill();
    }
}

std::optional<Node> tst_AtSpiX11::program()
{
    // The first application whose Name is exactly "Tintora".
    for (const Node &application : m_reader->applications()) {
        if (m_reader->name(application) == u"Tintora")
            return application;
    }
    return std::nullopt;
}

std::optional<Node> tst_AtSpiX11::preview(const Node &application)
{
    // Any six uppercase hex digits, so the preview is found whatever code it shows.
    static const QRegularExpression named(u"^Образец цвета [0-9A-F]{6}$"_s);
    return m_reader->findByRoleAndName(application, u"push button"_s, named);
}

void tst_AtSpiX11::glyphButtonsAreNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("Copy") << u"Копировать"_s << u"Copy"_s;
    QTest::newRow("Copy with #") << u"Копировать с #"_s << u"Copy with #"_s;
}

void tst_AtSpiX11::glyphButtonsAreNamed()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    const auto application = program();
    QVERIFY(application);
    const auto button = m_reader->findByRoleAndName(*application, u"push button"_s,
        QRegularExpression(u'^' + QRegularExpression::escape(name) + u'$'));
    // On failure the whole tree of the application becomes the message, showing what names it has
    // instead.
    QVERIFY2(button, m_reader->dump(*application).constData());
    QCOMPARE(m_reader->description(*button), description);
}

void tst_AtSpiX11::previewIsAButtonNamedByTheCode()
{
    const auto application = program();
    QVERIFY(application);
    const auto swatch = preview(*application);
    QVERIFY2(swatch, m_reader->dump(*application).constData());
    QCOMPARE(m_reader->name(*swatch), u"Образец цвета 000000"_s);

    // A code typed into the code field, which has the focus at start: the name follows.
    QByteArray window;
    // xdotool prints the ids of matching windows one per line; only visible windows of this
    // process titled exactly "Tintora 1.6".
    QVERIFY(runTool(u"xdotool"_s,
        { u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(m_program.processId()),
            u"--name"_s, u"^Tintora 1\\.6$"_s },
        &window));
    // The first id is taken.
    const QString id = QString::fromLatin1(window.split('\n').constFirst());
    QVERIFY(runTool(u"xdotool"_s, { u"windowfocus"_s, u"--sync"_s, id }));
    // 20 ms between keystrokes.
    QVERIFY(runTool(u"xdotool"_s, { u"type"_s, u"--delay"_s, u"20"_s, u"1f40c0"_s }));
    // The name reaches the reader through the bus some time after the keys, hence the wait.
    QTRY_COMPARE(m_reader->name(*swatch), u"Образец цвета 1F40C0"_s);
}

void tst_AtSpiX11::previewPressOpensTheColorDialog()
{
    const auto application = program();
    QVERIFY(application);
    const auto swatch = preview(*application);
    QVERIFY(swatch);
    // Kept to prove that cancelling leaves the name as it was.
    const QString named = m_reader->name(*swatch);
    // Dialogs are sought only among the application's direct children, by role.
    const auto dialogs = [&] {
        QList<Node> found;
        for (const Node &window : m_reader->children(*application)) {
            if (m_reader->role(window) == u"dialog")
                found << window;
        }
        return found;
    };
    QVERIFY(dialogs().isEmpty());

    QVERIFY2(m_reader->actions(*swatch).contains(u"Press"_s),
        qPrintable(m_reader->actions(*swatch).join(u", "_s)));
    QVERIFY(m_reader->doAction(*swatch, u"Press"_s));
    // One dialog, not zero or two, must appear within 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(dialogs().size(), 1, 10000);
    const Node dialog = dialogs().constFirst();
    // The dialog is matched by its title.
    QCOMPARE(m_reader->name(dialog), u"Select Color"_s);

    // Cancelled through its own button, as the screen reader's user would: nothing changes.
    const auto cancel
        = m_reader->findByRoleAndName(dialog, u"push button"_s, QRegularExpression(u"^Cancel$"_s));
    QVERIFY2(cancel, m_reader->dump(dialog).constData());
    QVERIFY(m_reader->doAction(*cancel, u"Press"_s));
    // The dialog must leave the tree before the name is compared.
    QTRY_VERIFY_WITH_TIMEOUT(dialogs().isEmpty(), 10000);
    QCOMPARE(m_reader->name(*swatch), named);
}

// The test itself shows no windows, so it runs without a GUI application.
QTEST_GUILESS_MAIN(tst_AtSpiX11)
#include "tst_atspi_x11.moc"
