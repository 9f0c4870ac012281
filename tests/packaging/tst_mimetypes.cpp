// The kinds of file the desktop entry and the metainfo say the program opens: every extension
// the lists show has its MIME type in both (so a kind added to the tables and forgotten here
// fails), folders open too, and the two files name the same types.

#include "meta/filekinds.h"

#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

class MimeTypesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyListedKindIsOpened_data();
    void everyListedKindIsOpened();
    void entryAndMetainfoAgree();

private:
    QSet<QString> m_entryTypes;
    QSet<QString> m_metainfoTypes;
};

namespace {

QString readData(const QString &name)
{
    QFile file(QStringLiteral(FOTOREEL_DATA_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The types of the desktop entry's "MimeType=" line.
QSet<QString> desktopEntryTypes(const QString &text)
{
    const QRegularExpression line("^MimeType=(.*)$", QRegularExpression::MultilineOption);
    const QStringList types = line.match(text).captured(1).split(u';', Qt::SkipEmptyParts);
    return {types.begin(), types.end()};
}

// The types of the metainfo's <mediatype> elements.
QSet<QString> metainfoTypes(const QString &text)
{
    QSet<QString> types;
    const QRegularExpression element("<mediatype>([^<]+)</mediatype>");
    for (auto it = element.globalMatch(text); it.hasNext();)
        types.insert(it.next().captured(1).trimmed());
    return types;
}

// Whether `types` names `mime` by its own name or one of its aliases.
bool names(const QSet<QString> &types, const QMimeType &mime)
{
    if (types.contains(mime.name()))
        return true;
    const QStringList aliases = mime.aliases();
    return std::any_of(aliases.begin(), aliases.end(),
                       [&](const QString &alias) { return types.contains(alias); });
}

} // namespace

void MimeTypesTest::initTestCase()
{
    m_entryTypes = desktopEntryTypes(readData("fotoreel.desktop"));
    m_metainfoTypes = metainfoTypes(readData(FOTOREEL_APP_ID ".metainfo.xml"));
    QVERIFY(!m_entryTypes.isEmpty());
    QVERIFY(!m_metainfoTypes.isEmpty());
}

void MimeTypesTest::everyListedKindIsOpened_data()
{
    QTest::addColumn<QString>("extension");
    for (const QString &pattern : allKindsPattern().split(u';'))
        QTest::newRow(qPrintable(pattern)) << pattern.mid(2);
}

void MimeTypesTest::everyListedKindIsOpened()
{
    QFETCH(QString, extension);
    // An extension may stand for several types (".ts" for MPEG transport streams and for
    // translation sources): one of them is the program's. The MIME database knows some
    // extensions (".jfif") by their content only, which is a type checked here already.
    const QList<QMimeType> candidates = QMimeDatabase().mimeTypesForFileName("name." + extension);
    if (candidates.isEmpty())
        QSKIP("the MIME database has no name pattern for this extension");
    const auto opened = [&](const QSet<QString> &types) {
        return std::any_of(candidates.begin(), candidates.end(),
                           [&](const QMimeType &mime) { return names(types, mime); });
    };
    QVERIFY2(opened(m_entryTypes), "none of the extension's types is in the desktop entry");
    QVERIFY2(opened(m_metainfoTypes), "none of the extension's types is in the metainfo");
}

void MimeTypesTest::entryAndMetainfoAgree()
{
    QVERIFY(m_entryTypes.contains("inode/directory"));
    QCOMPARE(m_metainfoTypes, m_entryTypes);
}

QTEST_GUILESS_MAIN(MimeTypesTest)
#include "tst_mimetypes.moc"
