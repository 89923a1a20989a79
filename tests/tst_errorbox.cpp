// The standard error box: its text, and the guard that brings failures to it.
#include "codes/Failure.h"
#include "controls/ErrorBox.h"
#include "tests/support/ModalAnswerer.h"

#include <QMessageBox>
#include <QTest>

#include <stdexcept>

// Each private slot runs as one test, in the order declared; errorBoxText runs once for every row
// its _data slot adds.
class tst_ErrorBox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The application name is set before any test runs, so the title of the box the guard shows
    // can be compared with it.
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Tintora")); }

    void errorBoxText_data();
    void errorBoxText();
    void guardShowsFailureAndReleasesGrab();
};

void tst_ErrorBox::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // In these rows a full stop is added after a letter, a digit or a slash. It is not added to an
    // empty text, or after a full stop, a blank, an exclamation mark or a closing parenthesis. The
    // Cyrillic row shows that letters beyond ASCII count as letters too.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("plain") << "'' is not a valid integer value"
                           << "'' is not a valid integer value.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("blank") << "Done "
                           << "Done ";
    QTest::newRow("exclamation") << "Done!"
                                 << "Done!";
    QTest::newRow("parenthesis") << "I/O error (5)"
                                 << "I/O error (5)";
    QTest::newRow("slash is code 47") << "a/"
                                      << "a/.";
    QTest::newRow("digit") << "I/O error 28"
                           << "I/O error 28.";
    QTest::newRow("Cyrillic") << "Ошибка"
                              << "Ошибка.";
}

void tst_ErrorBox::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // The call is qualified with :: so that it reaches the free function, not this slot of the
    // same name.
    QCOMPARE(::errorBoxText(message), shown);
}

void tst_ErrorBox::guardShowsFailureAndReleasesGrab()
{
    // grabMouse needs a shown window, so the test waits for exposure and confirms the grab before
    // the guard runs.
    QWidget grabber;
    grabber.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grabber));
    grabber.grabMouse();
    QCOMPARE(QWidget::mouseGrabber(), &grabber);

    // The answerer records each box shown while it exists and answers it, so runGuarded returns
    // instead of waiting on the box.
    ModalAnswerer answerer;
    bool after = false;
    // The exception leaves the lambda and is caught by runGuarded, which shows it in the box.
    // after stays false because the throw ends the lambda first.
    runGuarded([&] {
        throw ConversionError(QStringLiteral("'' is not a valid integer value"));
        after = true;
    });
    QVERIFY(!after);
    QCOMPARE(answerer.boxes().size(), 1);
    const ShownBox box = answerer.boxes().constFirst();
    QCOMPARE(box.title, QStringLiteral("Tintora"));
    QCOMPARE(box.text, QStringLiteral("'' is not a valid integer value."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    // Showing the box has ended the mouse grab that was set up above.
    QCOMPARE(QWidget::mouseGrabber(), nullptr);

    // A standard exception, not only the program's own failure type, reaches the box with its text
    // and the added full stop.
    runGuarded([] { throw std::runtime_error("out of order"); });
    QCOMPARE(answerer.texts().last(), QStringLiteral("out of order."));
}

QTEST_MAIN(tst_ErrorBox)
#include "tst_errorbox.moc"
