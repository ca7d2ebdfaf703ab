// Sends the window a long seeded stream of random input — keys of any code, pastes of random
// bytes, clicks, tabs, locale changes — and after every Calculate compares what the window did
// with the core called directly on the same texts. Set VFOCUS_STRESS_SEED to replay a run.
#include "error_boxes.h"

#include "focus/calculate_focus.h"
#include "focus/errors.h"
#include "separator/decimal_separator.h"
#include "ui/error_box.h"
#include "ui/untMain.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <array>
#include <optional>
#include <random>

using focus::TFocusField;

namespace {

constexpr int eventCount = 10'000;
// Far beyond any event's normal time: only a hang or runaway work exceeds it.
constexpr qint64 eventBoundMilliseconds = 10'000;

// What the window must show after one Calculate on these texts.
struct Expected {
    std::optional<TFocusField> emptyField;
    std::optional<std::string> errorShown;
    std::string bestFocus, uncertainty;
};

Expected expectedFor(const focus::TFocusTexts &texts, const std::string &separator)
{
    Expected expected;
    try {
        const focus::TCalculateOutcome outcome = focus::CalculateFocus(texts, separator);
        if (outcome.Kind == focus::TCalculateOutcome::EmptyField)
            expected.emptyField = outcome.Field;
        expected.bestFocus = outcome.BestFocusText;
        expected.uncertainty = outcome.UncertaintyText;
    } catch (const focus::Exception &error) {
        // The message with its full stop, as the box shows it: shortened, with visible control
        // characters and an isolated quote where the pasted text needs them.
        expected.errorShown = ui::errorBoxText(error).toStdString();
    }
    return expected;
}

bool isPosition(TFocusField field)
{
    return field == TFocusField::edPos1 || field == TFocusField::edPos2 ||
           field == TFocusField::edPos3;
}

class RandomInput {
public:
    explicit RandomInput(unsigned seed) : engine_(seed) {}

    int below(std::size_t n)
    {
        return std::uniform_int_distribution<int>(0, static_cast<int>(n) - 1)(engine_);
    }
    template <typename T, std::size_t N> T pick(const std::array<T, N> &items)
    {
        return items[static_cast<std::size_t>(below(N))];
    }

    // Mostly short, sometimes very long; bytes of any value, so also invalid UTF-8, NULs,
    // control characters and markup.
    QByteArray bytes()
    {
        static const char *const pieces[] = {
            "<b>", "</b>", "<img src=x>", "&amp;", "\t",   "\n",   "\r",           "e", "E", ",",
            ".",   "-",    "+",           " ",     "\xff", "\xc3", "\xe2\x80\xae", "\0"};
        const qsizetype length = below(50) == 0 ? 100'000 : below(12);
        QByteArray text;
        text.reserve(length);
        while (text.size() < length) {
            if (below(3) == 0) {
                const char *piece = pieces[static_cast<std::size_t>(below(std::size(pieces)))];
                text.append(piece, *piece ? qsizetype(std::strlen(piece)) : 1);
            } else {
                text.append(char(below(256)));
            }
        }
        return text;
    }

    // A text that reads as a number often enough for Calculate to succeed now and then.
    QString number(bool position)
    {
        static const char *const widths[] = {"5", "4",  "3",   "2.5",    "2,5",      " 1.5 ",
                                             "0", "-.", "1e3", "1e0500", "4.9e-324", "1e-400"};
        static const char *const positions[] = {"1000",       "1100",        "1400",
                                                "-901",       " 250",        "0",
                                                "2147483647", "-2147483647", "-2147483648"};
        if (below(2) == 0)
            return QString::number(below(4000) - 2000);
        const auto index = [this](std::size_t size) {
            return static_cast<std::size_t>(below(size));
        };
        return QString::fromLatin1(position ? positions[index(std::size(positions))]
                                            : widths[index(std::size(widths))]);
    }

private:
    std::mt19937 engine_;
};

} // namespace

class TestWindowStress : public QObject {
    Q_OBJECT

private slots:
    void randomInputKeepsTheWindowConsistent();
};

void TestWindowStress::randomInputKeepsTheWindowConsistent()
{
    const unsigned seed =
        qEnvironmentVariableIsSet("VFOCUS_STRESS_SEED")
            ? static_cast<unsigned>(qEnvironmentVariableIntValue("VFOCUS_STRESS_SEED"))
            : 20261218u;
    qInfo("seed %u (replay with VFOCUS_STRESS_SEED=%u)", seed, seed);
    RandomInput random(seed);
    qputenv("LC_ALL", "en_US.UTF-8");

    ErrorBoxes boxes;
    ui::TfrmMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const std::array<const char *, 5> locales{"en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "C", ""};
    int calculations = 0, successes = 0, errors = 0, emptyFields = 0;

    for (int event = 0; event < eventCount; ++event) {
        const TFocusField fieldName = random.pick(focus::allFocusFields);
        QLineEdit *field = window.editFor(fieldName);
        QWidget *focused = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        QElapsedTimer timer;
        timer.start();
        switch (random.below(13)) {
        case 0:
        case 1: { // any key code at all, typed where the focus is
            const char16_t code =
                char16_t(random.below(3) == 0 ? random.below(0x10000) : random.below(160));
            QTest::sendKeyEvent(QTest::Click, focused, Qt::Key_unknown, QString(QChar(code)),
                                Qt::NoModifier);
            break;
        }
        case 2: // a paste of random bytes, decoded the way the clipboard decodes them
            QGuiApplication::clipboard()->setText(QString::fromUtf8(random.bytes()));
            field->setFocus();
            field->paste();
            break;
        case 3:
        case 4:
        case 5:
        case 6: field->setText(random.number(isPosition(fieldName))); break;
        case 7: field->clear(); break;
        case 8: QTest::keyClick(focused, Qt::Key_Tab); break;
        case 9: {
            qputenv("LC_ALL", random.pick(locales));
            QEvent localeChange(QEvent::LocaleChange);
            QApplication::sendEvent(&window, &localeChange);
            break;
        }
        default: { // Calculate, by mouse or by Space on the button
            focus::TFocusTexts texts;
            for (const TFocusField each : focus::allFocusFields)
                texts[each] = window.editFor(each)->text().toStdString();
            const Expected expected = expectedFor(texts, separator::readDecimalSeparator());
            const QString bestBefore = window.edBestFocus->text();
            const QString uncertaintyBefore = window.edUncertainty->text();
            const qsizetype boxesBefore = boxes.shown.size();

            if (random.below(2) == 0) {
                QTest::mouseClick(window.btnCalculate, Qt::LeftButton);
            } else {
                window.btnCalculate->setFocus();
                QTest::keyClick(window.btnCalculate, Qt::Key_Space);
            }
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, 5000);
            ++calculations;

            const QString context = QStringLiteral("event %1 of seed %2").arg(event).arg(seed);
            if (expected.errorShown) {
                ++errors;
                QVERIFY2(boxes.shown.size() == boxesBefore + 1, qPrintable(context));
                QCOMPARE(boxes.shown.last().text.toStdString(), *expected.errorShown);
            } else {
                QVERIFY2(boxes.shown.size() == boxesBefore, qPrintable(context));
            }
            if (expected.emptyField) {
                ++emptyFields;
                QVERIFY2(QApplication::focusWidget() == window.editFor(*expected.emptyField),
                         qPrintable(context));
            }
            if (expected.errorShown || expected.emptyField) {
                QCOMPARE(window.edBestFocus->text(), bestBefore);
                QCOMPARE(window.edUncertainty->text(), uncertaintyBefore);
            } else {
                ++successes;
                QCOMPARE(window.edBestFocus->text().toStdString(), expected.bestFocus);
                QCOMPARE(window.edUncertainty->text().toStdString(), expected.uncertainty);
            }
        }
        }
        QCoreApplication::processEvents();
        QVERIFY2(timer.elapsed() < eventBoundMilliseconds,
                 qPrintable(QStringLiteral("event %1 took %2 ms").arg(event).arg(timer.elapsed())));
    }
    qInfo("%d events: %d calculations (%d results, %d errors shown, %d empty fields)", eventCount,
          calculations, successes, errors, emptyFields);
    QVERIFY(successes > 0 && errors > 0 && emptyFields > 0);
}

QTEST_MAIN(TestWindowStress)
#include "window_stress_test.moc"
