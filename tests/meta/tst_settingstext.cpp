// SPDX-License-Identifier: GPL-3.0-or-later
// The settings text of a picture through each reader and back through compose, the look-up
// of a picture's line, and the lines the save writes.

#include "meta/settingstext.h"

#include <QTest>

namespace {

// Absent optional fields are written as this in the tables.
const QString Absent = QStringLiteral("<absent>");

// Tests the text that holds a picture's settings, a subtitle followed by the items *P= (pause),
// *E= (effect), *D (date) and *M= (music), on strings alone. Three readers take the same text by
// different rules: splitForShow() keeps blanks and holds pauses in range, splitForDialog() trims
// and drops bad values, and splitForDisplay() takes fixed positions behind a marker.
// composeSettingsText() writes the text back, composeMetaLines() puts numbered names before it,
// and lastSettingsText() and showSettingsFromLines() find it again by name.
QString orAbsent(const std::optional<QString> &value)
{
    return value.value_or(Absent);
}

// -1 can stand for "none" because real values never reach it here: a pause is held to at least
// 1000 ms and the effect choices begin at 0.
int orMinusOne(std::optional<int> value)
{
    return value.value_or(-1);
}

// The entries share one path because composeMetaLines() makes its names from the prefix and the
// position, not from the picture's present name.
QList<PictureEntry> entries(const QStringList &settings)
{
    QList<PictureEntry> result;
    for (const QString &s : settings)
        result.append({QStringLiteral("/f/x.jpg"), s});
    return result;
}

} // namespace

// Readable failure messages for the dialog's values.
char *toString(const PictureSettings &s)
{
    const QString text = QStringLiteral("{\"%1\", %2, '%3', %4, \"%5\"}")
                             .arg(s.subtitle)
                             .arg(s.pause)
                             .arg(s.effect.isNull() ? QString() : QString(s.effect))
                             .arg(s.date)
                             .arg(s.music);
    // Qt Test frees the text with delete[], so it has to be a copy made by qstrdup() and not a
    // pointer into the temporary QByteArray.
    return qstrdup(text.toUtf8().constData());
}

// There are no fields and no init(): each test works on its own values, so the order of the tests
// doesn't matter. Qt Test runs a slot once for each row that the slot of the same name with _data
// adds.
class SettingsTextTest : public QObject
{
    Q_OBJECT
private slots:
    void baseName_data();
    void baseName();
    void numeric_data();
    void numeric();
    void showReader_data();
    void showReader();
    void dialogReaderAndCompose_data();
    void dialogReaderAndCompose();
    void compose_data();
    void compose();
    void starInSubtitleIsCutOnReading();
    void displayReader_data();
    void displayReader();
    void lookUp_data();
    void lookUp();
    void metaLines_data();
    void metaLines();
    void thousandPicturesGetFourDigits();
    void writtenLinesReadBack();
};

// The base name is what follows the last slash, up to the first dot that isn't its first
// character. Dots in folder names therefore don't count:
// "/home/anna/Bilder.2023/Rom.v1/Strand.jpg" gives "Strand".
void SettingsTextTest::baseName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::newRow("numbered") << "/home/anna/Bilder/Urlaub004.jpg"
                              << "Urlaub004";
    QTest::newRow("dot in folder") << "/home/anna/Bilder.2023/Rom.v1/Strand.jpg"
                                   << "Strand";
    // The first dot ends the base name, although a file's kind goes by the last one.
    // "Bild.neu.JPG" and "Bild.jpg" thus share the key "Bild".
    QTest::newRow("first dot counts") << "/f/Bild.neu.JPG"
                                      << "Bild";
    QTest::newRow("no dot") << "/f.x/Sommer"
                            << "Sommer";
    QTest::newRow("no folder") << "Film.mpg"
                               << "Film";
    QTest::newRow("leading dot belongs to it") << "/f/.Strand.jpg"
                                               << ".Strand";
    QTest::newRow("backslash is a character") << "/f/a\\b.jpg"
                                              << "a\\b";
    QTest::newRow("folder only") << "/f/"
                                 << "";
}

void SettingsTextTest::baseName()
{
    QFETCH(QString, path);
    QFETCH(QString, base);
    QCOMPARE(FileTitle(path), base);
}

// Blanks are skipped, digits are gathered, and any other character ends the number. " 1 2 " is
// therefore 12, while "-3" ends at the minus sign before any digit and gives 0.
void SettingsTextTest::numeric_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("digits") << "12" << 12;
    QTest::newRow("blanks skipped") << " 1 2 " << 12;
    QTest::newRow("stops at a letter") << "7s" << 7;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("minus") << "-3" << 0;
    QTest::newRow("letters") << "abc" << 0;
    // These digits would overflow an int; the result stops at one million instead of wrapping
    // round.
    QTest::newRow("saturates") << "99999999999999999999999" << 1'000'000;
    QTest::newRow("whole part of a decimal") << "2.9" << 2;
}

void SettingsTextTest::numeric()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(numericValue(text), value);
}

void SettingsTextTest::showReader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("hasSubtitle");
    QTest::addColumn<QString>("pause");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<int>("effectChoice");
    QTest::addColumn<bool>("date");
    QTest::addColumn<QString>("music");

    QTest::newRow("subtitle only") << "Am Strand"
                                   << "Am Strand" << true << Absent << -1 << -1 << false << Absent;
    // The subtitle is the text before the first star, here a single blank. It is kept as it is,
    // but hasSubtitle() counts it as none, because a composed text without a subtitle begins with
    // just this blank.
    QTest::newRow("single blank is no subtitle")
        << " *P=5"
        << " " << false << "5" << 5000 << -1 << false << Absent;
    QTest::newRow("trailing blank stays in the bar")
        << "Am Strand *E=C"
        << "Am Strand " << true << Absent << -1 << 3 << false << Absent;
    // The code # is choice 0, and the letters count from A as 1, so B is 2, C is 3 and Z is 26.
    QTest::newRow("hash means effects in turn")
        << "Ende *E=#"
        << "Ende " << true << Absent << -1 << 0 << false << Absent;
    // Music runs to the end of the text, so its blanks belong to it. It has to be the last item,
    // or it would swallow the ones behind it.
    QTest::newRow("all items") << "Bild *P=12 *E=Z *D *M=Sommer Hits"
                               << "Bild " << true << "12" << 12000 << 26 << true << "Sommer Hits";
    QTest::newRow("date flag alone") << " *D"
                                     << " " << false << Absent << -1 << -1 << true << Absent;
    QTest::newRow("music stops") << " *M=<"
                                 << " " << false << Absent << -1 << -1 << false << "<";
    // Any star ends the subtitle, even one that begins no item. "Strand " is dropped, and the
    // pause behind it is still found.
    QTest::newRow("star inside the subtitle")
        << "Sonne*Strand *P=4"
        << "Sonne" << true << "4" << 4000 << -1 << false << Absent;
    // Within one text the first marker of a kind wins. Across several lines with the same key it
    // is the later line that wins, as the look-up tests show.
    QTest::newRow("first marker counts") << "x *P=3 *P=9 *E=B *E=C"
                                         << "x " << true << "3" << 3000 << 2 << false << Absent;
    // The pause runs to the next blank, so its text is "5*E=C". Reading the number stops at the
    // star and gives 5 seconds, while the effect is searched for in the whole text and is found as
    // well.
    QTest::newRow("items without blanks") << "*P=5*E=C"
                                          << "" << false << "5*E=C" << 5000 << 3 << false << Absent;
    // The show takes fractions of a second, so 2.5 is 2500 ms. numericValue() would give just the
    // whole part.
    QTest::newRow("decimal pause") << "*P=2.5 *D"
                                   << "" << false << "2.5" << 2500 << -1 << true << Absent;
    QTest::newRow("pause above 60 held") << "*P=999"
                                         << "" << false << "999" << 60000 << -1 << false << Absent;
    QTest::newRow("negative pause held") << "*P=-3"
                                         << "" << false << "-3" << 1000 << -1 << false << Absent;
    // A pause marker gives 1 to 60 seconds whatever stands behind it: 999 becomes 60000 ms, and -3
    // or an empty value becomes 1000 ms. Without the marker there is no pause at all.
    QTest::newRow("pause without value held") << "x *P="
                                              << "x " << true << "" << 1000 << -1 << false << Absent;
    QTest::newRow("unknown effect changes nothing")
        << "*E=?"
        << "" << false << Absent << -1 << -1 << false << Absent;
    // Effect codes are capital letters and #. A "c" gives no choice and isn't turned into a C.
    QTest::newRow("small letter is no effect")
        << "*E=c"
        << "" << false << Absent << -1 << -1 << false << Absent;
    QTest::newRow("effect marker at the end")
        << "x *E="
        << "x " << true << Absent << -1 << -1 << false << Absent;
    // Music that is present but empty is not the same as no music: the value is "" and not Absent.
    QTest::newRow("empty music") << "*M="
                                 << "" << false << Absent << -1 << -1 << false << "";
    QTest::newRow("only stars") << "****"
                                << "" << false << Absent << -1 << -1 << false << Absent;
}

void SettingsTextTest::showReader()
{
    QFETCH(QString, text);
    const ShowSettings show = splitForShow(text);
    // QTEST fetches the expected value from the column of that name, so these names have to match
    // the columns of showReader_data().
    QTEST(show.subtitle, "subtitle");
    QTEST(show.hasSubtitle(), "hasSubtitle");
    QTEST(orAbsent(show.pause), "pause");
    QTEST(orMinusOne(show.pauseMilliseconds()), "milliseconds");
    QTEST(orMinusOne(show.effectChoice()), "effectChoice");
    QTEST(show.date, "date");
    QTEST(orAbsent(show.music), "music");
}

void SettingsTextTest::dialogReaderAndCompose_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<PictureSettings>("settings");
    QTest::addColumn<QString>("composed");

    QTest::newRow("none") << "" << PictureSettings{} << "";
    QTest::newRow("blanks around the subtitle")
        << "  Am Strand  " << PictureSettings{"Am Strand", 0, {}, false, ""} << "Am Strand";
    // The look-up for the overview trims the text, so the blank before the first star is missing
    // here. Composing puts it back, and the saved line then has two blanks between key and item.
    QTest::newRow("pause only, as the overview stores it")
        << "*P=5" << PictureSettings{"", 5, {}, false, ""} << " *P=5";
    QTest::newRow("all items") << "Bild *P=12 *E=Z *D *M=Sommer Hits"
                               << PictureSettings{"Bild", 12, u'Z', true, "Sommer Hits"}
                               << "Bild *P=12 *E=Z *D *M=Sommer Hits";
    // The dialog's pause runs to the next star, not to the next blank as in the show. It reads "7
    // Sekunden", numericValue() makes 7 of it, and the word is lost on composing.
    QTest::newRow("pause runs to the next star")
        << "*P=7 Sekunden*E=#" << PictureSettings{"", 7, u'#', false, ""} << " *P=7 *E=#";
    // Composing writes pause, effect, date and music in this fixed order, whatever order the text
    // had.
    QTest::newRow("order restored")
        << "Bild *D *E=A *P=3" << PictureSettings{"Bild", 3, u'A', true, ""} << "Bild *P=3 *E=A *D";
    QTest::newRow("pause above 60 held")
        << "*P=999" << PictureSettings{"", 60, {}, false, ""} << " *P=60";
    // The dialog uses 0 for "no pause", so a negative value disappears, while the show would wait
    // one second.
    QTest::newRow("negative pause is none") << "*P=-3" << PictureSettings{} << "";
    QTest::newRow("unknown effect is none")
        << "x *E=?" << PictureSettings{"x", 0, {}, false, ""} << "x";
    QTest::newRow("effect marker at the end")
        << "x *E=" << PictureSettings{"x", 0, {}, false, ""} << "x";
}

void SettingsTextTest::dialogReaderAndCompose()
{
    QFETCH(QString, text);
    QFETCH(PictureSettings, settings);
    QFETCH(QString, composed);
    const PictureSettings read = splitForDialog(text);
    QCOMPARE(read, settings);
    // Reader and composer are checked each on its own, so a mistake in one can't be hidden by its
    // opposite in the other.
    QCOMPARE(composeSettingsText(read), composed);
    // A composed text is a fixed point: reading it and composing again changes nothing.
    QCOMPARE(composeSettingsText(splitForDialog(composed)), composed);
}

void SettingsTextTest::compose_data()
{
    QTest::addColumn<PictureSettings>("settings");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty subtitle keeps the blank")
        << PictureSettings{"", 5, {}, false, ""} << " *P=5";
    QTest::newRow("blanks trimmed")
        << PictureSettings{"  Am Strand ", 0, {}, false, "  <  "} << "Am Strand *M=<";
    // CR and LF each become a blank, so the pair leaves two between the words. The break at the
    // end of the music becomes a blank too and is then trimmed. A break left in the text would
    // split the picture's line in the file.
    QTest::newRow("line breaks become blanks")
        << PictureSettings{"Zeile\r\nzwei", 0, {}, false, "Lied\n"} << "Zeile  zwei *M=Lied";
    // The composer keeps the limits itself and doesn't rely on the reader: 75 becomes 60, -2
    // writes no pause and the code ? writes no effect.
    QTest::newRow("pause held to 60") << PictureSettings{"", 75, {}, false, ""} << " *P=60";
    QTest::newRow("negative pause is none") << PictureSettings{"a", -2, {}, false, ""} << "a";
    QTest::newRow("no effect code") << PictureSettings{"a", 0, u'?', false, ""} << "a";
    QTest::newRow("date only") << PictureSettings{"", 0, {}, true, ""} << " *D";
}

void SettingsTextTest::compose()
{
    QFETCH(PictureSettings, settings);
    QTEST(composeSettingsText(settings), "text");
}

void SettingsTextTest::starInSubtitleIsCutOnReading()
{
    const QString text = composeSettingsText({"3*4=12", 2, {}, false, ""});
    // The star in the subtitle is written as it is, without any escape. All three readers then end
    // the subtitle at it, so "3*4=12" comes back as "3", while the pause behind it survives.
    QCOMPARE(text, "3*4=12 *P=2");
    QCOMPARE(splitForDialog(text), (PictureSettings{"3", 2, {}, false, ""}));
    QCOMPARE(splitForShow(text).subtitle, "3");
    QCOMPARE(splitForDisplay(text).subtitle, "3");
}

void SettingsTextTest::displayReader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("pause");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<bool>("date");
    QTest::addColumn<QString>("music");
    // The pause is the two characters from the third position behind its star, and the effect is
    // the one character there. With two digits this fits exactly.
    QTest::newRow("pause 12, effect C") << "*P=12 *E=C"
                                        << ""
                                        << "12"
                                        << "C" << false << Absent;
    // A pause of one digit takes the blank behind it along, so the value is "5 " and not "5".
    QTest::newRow("pause 5 takes the blank") << "*P=5 *E=C"
                                             << ""
                                             << "5 "
                                             << "C" << false << Absent;
    QTest::newRow("subtitle and music") << "Urlaub *M=Sommer"
                                        << "Urlaub" << Absent << Absent << false << "Sommer";
    QTest::newRow("no star") << " Nur Text "
                             << "Nur Text" << Absent << Absent << false << Absent;
    // At the end of the text there is just one character left to take, so here the same pause is
    // "5" without a blank.
    QTest::newRow("values cut at the end") << "a *D *P=5"
                                           << "a"
                                           << "5" << Absent << true << Absent;
    // The character behind *P is skipped without a check for an equals sign: in "*Pause" that is
    // the "a", and the next two are "us". Behind *E nothing is left, so the effect is present but
    // empty.
    QTest::newRow("markers without equals") << "*Pause *E"
                                            << ""
                                            << "us"
                                            << "" << false << Absent;
}

void SettingsTextTest::displayReader()
{
    QFETCH(QString, text);
    const OverviewDisplay display = splitForDisplay(text);
    QTEST(display.subtitle, "subtitle");
    QTEST(orAbsent(display.pause), "pause");
    QTEST(orAbsent(display.effect), "effect");
    QTEST(display.date, "date");
    QTEST(orAbsent(display.music), "music");
}

void SettingsTextTest::lookUp_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("overview");
    QTest::addColumn<QString>("showSubtitle");
    QTest::addColumn<int>("showMilliseconds");
    QTest::addColumn<int>("showEffect");
    QTest::addColumn<bool>("showDate");
    QTest::addColumn<QString>("showMusic");

    // The longer keys stand before and after the right line, so a comparison of the beginning
    // alone would pick a wrong one from either side. The key has to be followed by a blank.
    QTest::newRow("Urlaub001 is not Urlaub0010")
        << QStringList{"Urlaub0010 Zehn *P=9", "Urlaub001 Eins *P=3", "Urlaub0011 Elf"}
        << "Urlaub001"
        << "Eins *P=3"
        << "Eins " << 3000 << -1 << false << Absent;
    // Exactly one blank separates key and text. The second belongs to the text, where it is the
    // blank that a composed text without a subtitle begins with.
    QTest::newRow("two blanks after the key") << QStringList{"Rom002  *P=5"} << "Rom002"
                                              << " *P=5"
                                              << " " << 5000 << -1 << false << Absent;
    // The overview takes the last line alone, while the show lets each later line replace what it
    // names. The pause stays from the first line, the date from the second, and the unknown effect
    // ? has replaced B, so there is no choice.
    QTest::newRow("repeated keys")
        << QStringList{"K Eins *P=3 *E=B", "K Zwei *D *E=?", "K  *M=Lied"} << "K"
        << " *M=Lied"
        << " " << 3000 << -1 << true << "Lied";
    QTest::newRow("no blank after the key") << QStringList{"K", "K*P=3", "Kx *P=4", "K\t*P=5"}
                                            << "K" << Absent << "" << -1 << -1 << false << Absent;
    QTest::newRow("keys compare case-sensitively") << QStringList{"urlaub001 klein"} << "Urlaub001"
                                                   << Absent << "" << -1 << -1 << false << Absent;
    // As a wildcard, "a*b" would also match "axb", and as a regular expression it would not match
    // itself. Keys are file names and may hold such characters, so they are compared literally.
    QTest::newRow("stars and dots are plain characters")
        << QStringList{"a.b Punkt", "axb X", "a*b Stern", "**** *P=9", ".... *P=8"} << "a*b"
        << "Stern"
        << "Stern" << -1 << -1 << false << Absent;
    // " leer" begins with a blank, so it would match an empty key followed by the separating
    // blank. A path that ends in a slash has such an empty base name.
    QTest::newRow("empty key matches nothing")
        << QStringList{" leer", "  *P=3", ""} << "" << Absent << "" << -1 << -1 << false << Absent;
}

void SettingsTextTest::lookUp()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, key);
    QTEST(orAbsent(lastSettingsText(lines, key)), "overview");
    const ShowSettings show = showSettingsFromLines(lines, key);
    QTEST(show.subtitle, "showSubtitle");
    QTEST(orMinusOne(show.pauseMilliseconds()), "showMilliseconds");
    QTEST(orMinusOne(show.effectChoice()), "showEffect");
    QTEST(show.date, "showDate");
    QTEST(orAbsent(show.music), "showMusic");
}

void SettingsTextTest::metaLines_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("lines");

    // The number is the position in the list, and pictures without settings leave gaps: 1, 4 and 6
    // get lines. The blank that begins " *P=5" is kept, so that line has two blanks.
    QTest::newRow("only entries with settings, numbers kept")
        << QStringList{"Eins", "", "XXXXXX", " *P=5", "   ", "Sechs *D"} << 6 << "Urlaub"
        << QStringList{"Urlaub001 Eins", "Urlaub004  *P=5", "Urlaub006 Sechs *D"};
    QTest::newRow("spare entries behind the count")
        << QStringList{"a", "b", "spare", "spare"} << 2 << "R" << QStringList{"R001 a", "R002 b"};
    // The count is only an upper limit; the list's end also stops the loop, and one entry gives
    // one line.
    QTest::newRow("count beyond the list") << QStringList{"a"} << 5 << "R" << QStringList{"R001 a"};
    QTest::newRow("nothing to write") << QStringList{"", "XXXXXX"} << 2 << "R" << QStringList{};
    QTest::newRow("empty prefix") << QStringList{"a"} << 1 << "" << QStringList{"001 a"};
    // Breaks are replaced in the prefix as well as in the text: "R\r" becomes "R ", so the line is
    // "R 001 a b".
    QTest::newRow("line breaks stay on one line")
        << QStringList{"a\nb"} << 1 << "R\r" << QStringList{"R 001 a b"};
}

void SettingsTextTest::metaLines()
{
    QFETCH(QStringList, settings);
    QFETCH(int, count);
    QFETCH(QString, prefix);
    QTEST(composeMetaLines(entries(settings), count, prefix), "lines");
}

void SettingsTextTest::thousandPicturesGetFourDigits()
{
    QStringList settings;
    // Each text is the picture's own number, so a line whose name and text came from different
    // pictures would show at once.
    for (int i = 1; i <= 1001; ++i)
        settings += QString::number(i);
    const QStringList lines = composeMetaLines(entries(settings), 1001, "Rom");
    QCOMPARE(lines.size(), 1001);
    QCOMPARE(lines[0], "Rom001 1");
    QCOMPARE(lines[98], "Rom099 99");
    QCOMPARE(lines[998], "Rom999 999");
    // Three digits are the least width, not a fixed one: index 998 is still Rom999, and the next
    // name grows to Rom1000 instead of being cut.
    QCOMPARE(lines[999], "Rom1000 1000");
    QCOMPARE(lines[1000], "Rom1001 1001");
}

void SettingsTextTest::writtenLinesReadBack()
{
    // What the dialog composes, the save writes and the overview reads back under the new
    // name: the empty subtitle's blank is gone from Settings but the items are the same.
    const QString composed = composeSettingsText({"", 5, u'C', false, "Sommer"});
    // The first picture has no settings, so the only line belongs to the second and is named
    // Urlaub002.
    const QStringList lines = composeMetaLines(entries({"", composed}), 2, "Urlaub");
    QCOMPARE(lines, QStringList{"Urlaub002  *P=5 *E=C *M=Sommer"});
    const QString key = FileTitle("/home/anna/Bilder/Urlaub002.jpg");
    QCOMPARE(lastSettingsText(lines, key).value_or(Absent).trimmed(), "*P=5 *E=C *M=Sommer");
    const ShowSettings show = showSettingsFromLines(lines, key);
    // The show sees the untrimmed text, whose subtitle is the single blank before *P=5, and that
    // counts as no subtitle.
    QVERIFY(!show.hasSubtitle());
    QCOMPARE(orMinusOne(show.pauseMilliseconds()), 5000);
    QCOMPARE(orMinusOne(show.effectChoice()), 3);
    QCOMPARE(orAbsent(show.music), "Sommer");
}

// The tests work on strings and need no display, so a main with a QCoreApplication is enough.
QTEST_GUILESS_MAIN(SettingsTextTest)
#include "tst_settingstext.moc"
