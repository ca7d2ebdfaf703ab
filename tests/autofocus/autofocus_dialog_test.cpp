// vfocus-run's Autofocus dialog: what its fields ask for, and the last used shown next time.
#include "vfocus_run/autofocus_dialog.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

// The slots run in declared order and share one configuration folder, so the defaults must be
// checked before remembersTheLastUsed stores other values.
class TestAutofocusDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(config_.isValid());
        // Set before any dialog exists, so that settings are looked up in an empty temporary
        // folder and not in the user's own.
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }

    void showsTheDefaultsFirst()
    {
        const vfocus_run::AutofocusRequest request = vfocus_run::AutofocusDialog().request();
        QCOMPARE(request.connection.host, std::string("localhost"));
        // QCOMPARE wants both sides of one type, hence the suffixes and the std::size_t below.
        QCOMPARE(request.connection.port, 7624u);
        QVERIFY(request.connection.camera.empty() && request.connection.focuser.empty());
        QCOMPARE(request.settings.exposure, 2.0);
        QCOMPARE(request.settings.step, 100L);
        QCOMPARE(request.settings.points, std::size_t(9));
    }

    void remembersTheLastUsed()
    {
        {
            // The inner block destroys this dialog before the next is made, so the values read
            // back come from what remember stored.
            vfocus_run::AutofocusDialog dialog;
            // findChild goes by object name and returns null for an unknown one, so renaming a
            // field in the dialog breaks this test. The blanks around the host must be gone in the
            // request, while the one inside "CCD A" stays.
            dialog.findChild<QLineEdit *>(QStringLiteral("host"))
                ->setText(QStringLiteral(" scope.local "));
            dialog.findChild<QLineEdit *>(QStringLiteral("camera"))
                ->setText(QStringLiteral("CCD A"));
            dialog.findChild<QLineEdit *>(QStringLiteral("focuser"))
                ->setText(QStringLiteral("EAF"));
            dialog.findChild<QSpinBox *>(QStringLiteral("port"))->setValue(7700);
            dialog.findChild<QSpinBox *>(QStringLiteral("step"))->setValue(40);
            dialog.findChild<QSpinBox *>(QStringLiteral("points"))->setValue(11);
            dialog.findChild<QDoubleSpinBox *>(QStringLiteral("exposure"))->setValue(3.5);
            dialog.remember();
        }
        const vfocus_run::AutofocusRequest request = vfocus_run::AutofocusDialog().request();
        QCOMPARE(request.connection.host, std::string("scope.local"));
        QCOMPARE(request.connection.port, 7700u);
        QCOMPARE(request.connection.camera, std::string("CCD A"));
        QCOMPARE(request.connection.focuser, std::string("EAF"));
        QCOMPARE(request.settings.exposure, 3.5);
        QCOMPARE(request.settings.step, 40L);
        QCOMPARE(request.settings.points, std::size_t(11));
    }

private:
    // A member, so that the folder outlasts the slots; it is deleted with the test object.
    QTemporaryDir config_;
};

QTEST_MAIN(TestAutofocusDialog)
#include "autofocus_dialog_test.moc"
