// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/options.h"

#include "export/exportoptions.h"
#include "platform/clipboard.h"

#include <cstdio>

namespace {

// Sorts the program's arguments into options and plain arguments, and answers the requests that
// need only text. This table drives both sides: readOptions finds an entry by name, sees from its
// value name whether a value belongs to it and runs its check, while optionLines builds the help
// from the same entries. readOptions stops at the first error and keeps it in the result, from
// which answerOptions prints the error, the help or the version. An entry without a help text is
// found like the others but stays out of the help.
constexpr ProgramOption Table[] = {
    {"--help", "-h", nullptr, "diese Hilfe zeigen und beenden"},
    {"--version", "-V", nullptr, "die Version und die Lizenz zeigen und beenden"},
    {"--export", nullptr, "DATEI", "die Schau ohne Bildschirm als Video (MP4) in DATEI speichern",
     checkExportTarget},
    {"--size", nullptr, "BxH", "Bildgröße des Videos in Pixeln, Vorgabe 1920x1080",
     checkExportSize},
    {"--fps", nullptr, "N", "Bilder je Sekunde des Videos: 25, 30, 50 oder 60 (Vorgabe 30)",
     checkExportFps},
    {"--quality", nullptr, "Q", "Qualität des Videos: klein, mittel, hoch (Vorgabe mittel)",
     checkExportQuality},
    {"--overwrite", nullptr, nullptr, "eine vorhandene DATEI des Videos ersetzen"},
    {"--keep-levels", nullptr, nullptr,
     "den Ton in den Lautstärken der Schau lassen (sonst: Lautheit −16 LUFS wie bei Videos)"},
    {ClipboardHolderOption, nullptr, nullptr, nullptr},
};

// The help's columns: two blanks, the option, a blank, its text up to the 80th column.
constexpr qsizetype OptionColumnWidth = 18;
constexpr qsizetype HelpWidth = 80;

// The name must match in full, case included: "--exp" gives null, which readOptions reports as an
// unknown option.
const ProgramOption *findOption(const QString &name)
{
    for (const ProgramOption &option : Table)
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

// The option whose short form `argument` is ("-h"), if any.
const ProgramOption *findShortOption(const QString &argument)
{
    // The whole argument is compared, so "-hV" matches nothing here and readOptions passes it on
    // as a plain argument.
    for (const ProgramOption &option : Table)
        if (option.shortName && argument == QLatin1String(option.shortName))
            return &option;
    return nullptr;
}

// The left column of an option's help line: its short form, its name and, when it takes one,
// its value.
QString optionColumn(const ProgramOption &option)
{
    QString column = QLatin1String(option.name);
    if (option.shortName)
        column = QLatin1String(option.shortName) + QStringLiteral(", ") + column;
    if (option.valueName)
        column += ' ' + QLatin1String(option.valueName);
    return column;
}

// An option's help line, its text broken at blanks onto further lines below its beginning.
QString optionLine(const ProgramOption &option)
{
    // Further lines start below the help text: 2 blanks, 18 columns and 1 blank make 21, which
    // leaves 59 of the 80 columns for words.
    const QString indent(2 + OptionColumnWidth + 1, ' ');
    // The negative field width pads on the right. A longer left column is not cut but pushes the
    // text along, so the column is counted from the real length.
    QString lines = QStringLiteral("  %1 ").arg(optionColumn(option), -OptionColumnWidth);
    qsizetype column = lines.size();
    bool lineStart = true;
    // Decoded before the split, so that size() counts an umlaut as one column and not as two UTF-8
    // bytes.
    for (const QString &word : QString::fromUtf8(option.help).split(' ')) {
        // The 1 is the blank before the word: from column 75 a word of 4 letters ends at 80 and
        // stays, one of 5 would end at 81 and moves down. The first word of a line is exempt, so
        // an overlong one cannot leave an empty line above it.
        if (!lineStart && column + 1 + word.size() > HelpWidth) {
            lines += '\n' + indent;
            column = indent.size();
            lineStart = true;
        }
        if (!lineStart) {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += word.size();
        lineStart = false;
    }
    return lines + '\n';
}

QString optionLines()
{
    QString lines;
    for (const ProgramOption &option : Table)
        if (option.help)
            lines += optionLine(option);
    return lines;
}

} // namespace

QString quoted(const QString &text)
{
    return QStringLiteral("„%1“").arg(text);
}

// Writes UTF-8 whatever the locale is, and flushes so that the text has left the buffer when the
// caller goes on.
void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

ProgramOptions readOptions(const QStringList &arguments)
{
    ProgramOptions options;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Tested before the "--" check below, which would keep "-h" as a plain argument. It is
        // stored under its long name, so one has("--help") covers both forms. No value is read or
        // checked here, so only options without a value can have a short form.
        if (const ProgramOption *option = optionsEnded ? nullptr : findShortOption(argument)) {
            options.given.insert(QLatin1String(option->name), QString());
            continue;
        }
        if (optionsEnded || !argument.startsWith(QLatin1String("--"))) {
            options.arguments.append(argument);
            continue;
        }
        // The first "--" is dropped and everything after it is plain: "-- --help" yields the
        // argument "--help", which may then name a file.
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Only the first "=" separates, so "--export=a=b.mp4" has the value "a=b.mp4".
        const qsizetype equals = argument.indexOf('=');
        const QString name = equals < 0 ? argument : argument.left(equals);
        const ProgramOption *option = findOption(name);
        if (!option) {
            options.error = QStringLiteral("fotoreel: unbekannte Option %1").arg(quoted(name));
        } else if (!option->valueName && equals >= 0) {
            options.error =
                QStringLiteral("fotoreel: die Option %1 nimmt keinen Wert").arg(quoted(name));
        } else if (option->valueName && equals < 0 && i + 1 >= arguments.size()) {
            options.error = QStringLiteral("fotoreel: die Option %1 braucht einen Wert (%2)")
                                .arg(quoted(name), QLatin1String(option->valueName));
        } else {
            // The value is the text after "=" or else the whole next argument, which ++i takes out
            // of the loop whatever it looks like: "--export --help" has the value "--help".
            // "--fps=" hands an empty value to the check.
            QString value;
            if (equals >= 0)
                value = argument.mid(equals + 1);
            else if (option->valueName)
                value = arguments[++i];
            options.error = option->check ? option->check(value) : QString();
            // An empty text from the check means accepted; only then is the option recorded.
            if (options.error.isEmpty()) {
                options.given.insert(name, value);
                continue;
            }
        }
        // Reached only with an error, since accepted arguments continue the loop; the arguments
        // after the faulty one stay unread.
        return options;
    }
    // Runs after the loop because it judges the options together, in whatever order they were
    // given.
    options.error = checkExportCombination(options);
    return options;
}

QString helpText()
{
    // The fixed part is laid out by hand, its parameters mirroring the markers parseCommandLine
    // searches for; the option lines follow from the table, so a new entry there shows up by
    // itself.
    return QStringLiteral(
               "Aufruf: fotoreel [OPTION …] [ORDNER | DATEI …] [PARAMETER …]\n"
               "\n"
               "Fotoreel zeigt die Bilder und Videos eines Ordners als Schau im Vollbild, mit\n"
               "Überblendeffekten, Untertiteln und Hintergrundmusik aus seinen MP3-Dateien.\n"
               "\n"
               "Ordner und Dateien:\n"
               "  ORDNER             öffnet das Bedienfeld mit diesem Ordner\n"
               "  DATEI …            öffnet den Ordner der (ersten) Datei und wählt sie aus\n"
               "  file://…           ein Ordner oder eine Datei als URI, wie Dateimanager sie\n"
               "                     übergeben\n"
               "\n"
               "Parameter (dieselben, die Fotoreel beim Beenden in die Zwischenablage legt):\n"
               "  Ordner             der Bilderordner, vom ersten „/“ bis zum Leerzeichen\n"
               "                     vor dem ersten Parameter\n"
               "  P=                 Pausenzeit in Sekunden, 1 bis 60\n"
               "  D=                 Dateidatum zeigen (0 aus, 1 an)\n"
               "  E=                 endlose Schau (0 aus, 1 an)\n"
               "  V=                 Videoton (0 aus, 1 an)\n"
               "  M=                 Hintergrundmusik (0 aus, 1 an)\n"
               "  S=                 Einstellungssatz 1 bis 4\n"
               "  L=                 Position der ausgewählten Datei in der Liste\n"
               "  R=1                die Schau sofort starten\n"
               "  Beispiel: fotoreel /home/anna/Bilder/Urlaub P=5 D=1 E=0 V=1 M=1 S=2 L=12 R=1\n"
               "\n"
               "Tasten in der Schau:\n"
               "  Pfeil ab           anhalten\n"
               "  Pfeil auf          weiter\n"
               "  Pfeil links/rechts voriges / nächstes Bild\n"
               "  + / -              Musik lauter / leiser\n"
               "  .                  Musik stumm\n"
               "  a … z              einen Überblendeffekt wählen\n"
               "  #                  alle Effekte der Reihe nach\n"
               "  ?                  Informationszeile ein / aus\n"
               "  1 … 9              Pausenzeit in Sekunden\n"
               "  Esc                die Schau verlassen (am Schluss: beenden)\n"
               "  linke Maustaste    anhalten und Zeiger zeigen / nächstes Bild\n"
               "  rechte Maustaste   automatisch weiter\n"
               "\n"
               "Optionen:\n") +
           optionLines();
}

QString versionText()
{
    // FOTOREEL_VERSION must be a string literal, as it is joined to its neighbours at compile
    // time.
    return QStringLiteral(
        "fotoreel " FOTOREEL_VERSION "\n"
        "Copyright 2026 die Entwickler von Fotoreel\n"
        "Lizenz GPL-3.0-or-later: GNU General Public License, Version 3 oder neuer\n"
        "<https://www.gnu.org/licenses/gpl-3.0.html>\n"
        "Dies ist freie Software: Sie dürfen sie ändern und weitergeben.\n"
        "Es gibt keine Garantie, soweit das Gesetz es zulässt.\n");
}

// Gives 2 after an error, 0 after an answer, and nothing when neither applies. The error comes
// first, so "--help --nix" prints only the error, and "--version --help" prints only the help.
std::optional<int> answerOptions(const ProgramOptions &options)
{
    if (!options.error.isEmpty()) {
        print(stderr, options.error + QStringLiteral("\nHilfe: fotoreel --help\n"));
        return 2;
    }
    if (options.has("--help")) {
        print(stdout, helpText());
        return 0;
    }
    if (options.has("--version")) {
        print(stdout, versionText());
        return 0;
    }
    return std::nullopt;
}
