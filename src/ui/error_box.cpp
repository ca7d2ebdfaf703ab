#include "ui/error_box.h"

#include "focus/error_text.h"
#include "focus/errors.h"

#include <QApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace ui {
namespace {

// A quoted text of up to this many characters is shown whole; a longer one keeps this many
// characters at each end, around an ellipsis. A field holds one number: no reading that could
// be mended by eye is this long, and the box then stays a few lines high.
constexpr std::size_t charactersShownWhole = 200;
constexpr std::size_t charactersKeptAtEachEnd = 100;

bool continuesCharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Character by character through UTF-8 text. A byte that would continue a character beyond four
// bytes, which only text that is not UTF-8 has, counts as a character of its own: however the
// bytes run, a character counted is at most four of them, and so shown as at most four.
constexpr std::size_t longestCharacter = 4;

// Where the character after the first `count` characters starts; the text's size when it has
// no more. Reads only those characters, so a long paste costs nothing here.
std::size_t afterFirstCharacters(std::string_view text, std::size_t count)
{
    std::size_t seen = 0, continuing = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (continuesCharacter(text[i]) && ++continuing < longestCharacter)
            continue;
        continuing = 0;
        if (seen++ == count)
            return i;
    }
    return text.size();
}

// Where the last `count` characters start.
std::size_t lastCharactersStart(std::string_view text, std::size_t count)
{
    std::size_t seen = 0, continuing = 0;
    for (std::size_t i = text.size(); i > 0; --i) {
        if (continuesCharacter(text[i - 1]) && ++continuing < longestCharacter)
            continue;
        continuing = 0;
        if (++seen == count)
            return i - 1;
    }
    return 0;
}

QString shortenedInTheMiddle(std::string_view text)
{
    if (afterFirstCharacters(text, charactersShownWhole) == text.size())
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const std::string_view head =
        text.substr(0, afterFirstCharacters(text, charactersKeptAtEachEnd));
    const std::string_view tail = text.substr(lastCharactersStart(text, charactersKeptAtEachEnd));
    return QString::fromUtf8(head.data(), static_cast<qsizetype>(head.size())) + u'\u2026' +
           QString::fromUtf8(tail.data(), static_cast<qsizetype>(tail.size()));
}

// The characters that open or close an embedding, an override or an isolate: LRE, RLE, PDF, LRO,
// RLO, and LRI, RLI, FSI, PDI
// (https://www.unicode.org/reports/tr9/#Directional_Formatting_Characters).
bool opensOrClosesDirection(char16_t code)
{
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// Control characters as the symbols that picture them, so that a pasted column, a tab or a
// carriage return is seen and never breaks or moves the box's lines: C0 codes as their control
// pictures (U+2400 + code, "\n" as U+240A), DEL as U+2421, the other line breaks (NEL, U+2028,
// U+2029) as U+2424, and the remaining C1 codes as the replacement character U+FFFD. An
// embedding, override or isolate, which would be invisible and could turn the text around it,
// is shown by its code point, as "⟨U+202E⟩".
QString withVisibleControls(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code < 0x20)
            shown += QChar(char16_t(0x2400 + code));
        else if (code == 0x7F)
            shown += u'\u2421';
        else if (code == 0x85 || code == 0x2028 || code == 0x2029)
            shown += u'\u2424';
        else if (code >= 0x80 && code <= 0x9F)
            shown += u'\uFFFD';
        else if (opensOrClosesDirection(code))
            shown +=
                QStringLiteral("\u27E8U+%1\u27E9").arg(uint(code), 4, 16, QChar(u'0')).toUpper();
        else
            shown += character;
    }
    return shown;
}

QString visible(std::string_view text)
{
    return withVisibleControls(shortenedInTheMiddle(text));
}

// Whether shown text holds a character that can reorder the sentence around it: right-to-left
// letters or Arabic digits. Left-to-right letters, European digits and neutrals lay out the same
// inside an isolate as outside one, and the embeddings, overrides and isolates are shown as text.
bool holdsRightToLeft(const QString &text)
{
    for (const QChar character : text) {
        switch (character.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN: return true;
        default: break;
        }
    }
    return false;
}

// The field's text in a first-strong isolate (U+2068 ... U+2069), so that it takes no part in the
// sentence's own direction and reads as it does in the field.
QString isolated(const QString &quoted)
{
    return holdsRightToLeft(quoted) ? u'\u2068' + quoted + u'\u2069' : quoted;
}

// The sentence is English and reads left to right. A label takes its paragraph's direction from
// the first strong character, and Qt's text documents do not skip isolates in finding it
// (QTextBlock::textDirection), so a quote of right-to-left text at the start would turn the
// whole sentence around: a left-to-right mark before everything decides the direction first.
QString leftToRight(const QString &text)
{
    return holdsRightToLeft(text) ? u'\u200E' + text : text;
}

// A run longer than this many characters, with nowhere a line may break, may break after any of
// its characters. Up to this many, even of the widest, fit on a line of the narrowest box.
constexpr int charactersUnbroken = 16;

// The box's label wraps its text at word boundaries only, and cuts off a run of characters longer
// than its width, as a pasted number is. Each long run gets a zero-width space after each of its
// characters (grapheme clusters, so none is split), where a line may then break unseen.
QString breakableAnywhere(const QString &text)
{
    QString breakable;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype runStart = 0;
    for (qsizetype runEnd = lines.toNextBoundary(); runEnd > runStart;
         runStart = runEnd, runEnd = lines.toNextBoundary()) {
        const QString run = text.sliced(runStart, runEnd - runStart);
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, run);
        qsizetype count = 0;
        while (characters.toNextBoundary() >= 0)
            ++count;
        if (count <= charactersUnbroken) {
            breakable += run;
            continue;
        }
        characters.toStart();
        qsizetype start = 0;
        for (qsizetype end = characters.toNextBoundary(); end > start;
             start = end, end = characters.toNextBoundary()) {
            breakable += QStringView(run).sliced(start, end - start);
            // A run ends where a line may break, after the spaces that close it.
            if (end < run.size() && !run[end].isSpace())
                breakable += u'\u200B';
        }
    }
    return breakable;
}

// The box asks for a title and a close button only, but a window manager may minimise it all the
// same (openbox ignores the request, by design): hidden, the box would leave every other window
// refusing input with nothing on screen to say why. Minimised, it comes straight back.
//
// QMessageBox sizes itself as it is shown, and on a screen up to 1024 pixels wide lets a text
// without spaces, such as a long number, widen it to the screen's whole width with no room for
// the frame around it. Narrowed here by that frame, the text wraps within it. A box that comes
// out taller than the screen, as a long text wrapped at QMessageBox's preferred width can on a
// small screen, takes the screen's width too, and so fewer lines.
class ErrorBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void changeEvent(QEvent *event) override
    {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange && isMinimized())
            // Once the window manager has finished minimising it.
            QTimer::singleShot(0, this, [this] {
                showNormal();
                activateWindow();
            });
    }

    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        const QRect space = screen()->availableGeometry();
        const int widest = space.width() - frame.left() - frame.right();
        const int tallest = space.height() - frame.top() - frame.bottom();
        const bool tooTall = height() > tallest;
        if ((width() > widest || tooTall) && layout()) {
            // The height as QMessageBox finds it for a width of its own choosing.
            const int height = layout()->hasHeightForWidth()
                                   ? layout()->totalHeightForWidth(widest)
                                   : layout()->totalMinimumSize().height();
            setFixedSize(widest, height);
            const int top = tooTall ? space.top() + std::max(0, tallest - height) / 2 : y();
            move(space.left(), top);
        }
    }
};

} // namespace

QString ApplicationTitle()
{
    return QCoreApplication::applicationName();
}

QString errorBoxText(const std::exception &error)
{
    const auto *ours = dynamic_cast<const focus::Exception *>(&error);
    const std::string message =
        focus::withClosingFullStop(ours ? std::string_view(ours->message()) : error.what());

    const auto *conversion = dynamic_cast<const focus::EConvertError *>(&error);
    const std::optional<std::string_view> quoted =
        conversion ? conversion->quotedText() : std::nullopt;
    if (!quoted)
        return breakableAnywhere(leftToRight(visible(message)));
    // The closing full stop only ever follows, so the quote's place is the same in `message`.
    const std::string_view all = message;
    const auto start = static_cast<std::size_t>(quoted->data() - conversion->message().data());
    return breakableAnywhere(leftToRight(visible(all.substr(0, start)) +
                                         isolated(visible(all.substr(start, quoted->size()))) +
                                         visible(all.substr(start + quoted->size()))));
}

void ShowError(const std::exception &error)
{
    // No parent: the box belongs to the application, not to the window that was active.
    ErrorBox box(QMessageBox::Critical, ApplicationTitle(), errorBoxText(error), QMessageBox::Ok);
    // The message quotes what the user pasted into a field; "<b>" must be shown, not rendered.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // A title and a close button only: minimised, the box would leave every other window
    // refusing input with nothing on screen to say why. Set after the modality, for which
    // QMessageBox sets its parent again and with it the default flags.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);

    const QPointer<QWidget> wasActive = QApplication::activeWindow();
    box.exec();
    if (wasActive)
        wasActive->activateWindow();
}

} // namespace ui
