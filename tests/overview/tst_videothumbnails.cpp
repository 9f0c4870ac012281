// SPDX-License-Identifier: GPL-3.0-or-later
// The overview's video thumbnails from real MPEG-2 files of the kinds found on memory cards and
// discs: each cell shows its own video's first frame and the red "==>", build after build, and
// a cached bitmap that cannot be read is drawn anew from its video; a phone's video is drawn
// upright whatever its display rotation.

#include "overview/form2.h"
#include "platform/mci.h"
#include "support/fixtures.h"
#include "support/media_fixtures.h"
#include "support/overviewfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <optional>

namespace {

struct ColourVideo
{
    const char *name;
    QColor colour;
    Mpeg2Form form;
};

// Alternating forms and colours, so that a cell drawn from the video before it shows the
// wrong colour.
const ColourVideo Videos[] = {
    {"b.mpg", QColor(220, 30, 30), Mpeg2Form::RawStream},
    {"c.mpg", QColor(30, 200, 30), Mpeg2Form::Vob},
    {"d.mpg", QColor(30, 30, 220), Mpeg2Form::Ac3Sound},
    {"e.mpg", QColor(230, 230, 40), Mpeg2Form::RawStream},
    {"f.mpg", QColor(220, 40, 220), Mpeg2Form::Ac3Sound},
    {"g.mpg", QColor(40, 220, 220), Mpeg2Form::Vob},
};

} // namespace

class VideoThumbnailsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void eachCellShowsItsOwnVideo();
    void undecodableBitmapDrawnFromTheVideo();
    void phoneVideosDrawnUpright();

private:
    [[nodiscard]] QString makeVideoFolder();

    std::optional<OverviewFixture> m_fixture;
};

void VideoThumbnailsTest::initTestCase()
{
    m_fixture.emplace();
    m_fixture->mci.reset(); // real media
}

void VideoThumbnailsTest::cleanup()
{
    m_fixture->close();
}

QString VideoThumbnailsTest::makeVideoFolder()
{
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::white}});
    for (const ColourVideo &video : Videos)
        if (!makeColourMpeg2(folder + "/" + video.name, video.colour, video.form))
            return {};
    return folder;
}

void VideoThumbnailsTest::eachCellShowsItsOwnVideo()
{
    const QString folder = makeVideoFolder();
    QVERIFY(!folder.isEmpty());
    constexpr int Builds = 12;
    QStringList wrong;
    for (int build = 0; build < Builds; ++build) {
        mciClearLog();
        QVERIFY(m_fixture->open(folder));
        Form2 &overview = Form2::instance();
        for (int i = 0; i < int(std::size(Videos)); ++i) {
            const QImage image = overview.Pic[i + 1]->Image();
            const QColor middle = colourAt(image, 0.5, 0.6);
            if (!nearColour(middle, Videos[i].colour, 45))
                wrong << QString("build %1, %2: %3 instead of %4")
                             .arg(build)
                             .arg(Videos[i].name, middle.name(), Videos[i].colour.name());
            const QRect corner(0, 0, image.width() / 3, image.height() / 3);
            if (countColour(image, corner, Qt::red, 60) < 5)
                wrong << QString("build %1, %2: no mark").arg(build).arg(Videos[i].name);
        }
        m_fixture->close();
        QVERIFY(!QFileInfo::exists(folder + "/Mini"));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

void VideoThumbnailsTest::undecodableBitmapDrawnFromTheVideo()
{
    const QString folder = makeVideoFolder();
    QVERIFY(!folder.isEmpty());
    QVERIFY(QDir().mkpath(folder + "/Mini"));
    QVERIFY(writeBytes(folder + "/Mini/c.bmp", "BM but not a bitmap"));
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    QVERIFY(nearColour(colourAt(overview.Pic[2]->Image(), 0.5, 0.6), Videos[1].colour, 45));
    // The cache is in use: the fresh thumbnail replaces the damaged one, mark included.
    const QImage saved(folder + "/Mini/c.bmp");
    QVERIFY(!saved.isNull());
    QVERIFY(nearColour(colourAt(saved, 0.5, 0.6), Videos[1].colour, 45));
    QVERIFY(countColour(saved, QRect(0, 0, saved.width() / 3, saved.height() / 3), Qt::red, 60) >
            5);
}

void VideoThumbnailsTest::phoneVideosDrawnUpright()
{
    // Named as the lists want a video today; libmpv goes by the content.
    const QString folder = m_fixture->makeFolder({{"a.jpg", Qt::white}});
    const struct
    {
        const char *name;
        int rotation;
        PhoneCodec codec;
    } phones[] = {
        {"p090.mpg", 90, PhoneCodec::H264Mp4},
        {"p180.mpg", 180, PhoneCodec::HevcMov},
        {"p270.mpg", 270, PhoneCodec::HevcMov},
    };
    for (const auto &phone : phones)
        QVERIFY(makePhoneVideo(folder + "/" + phone.name, phone.rotation, phone.codec));
    QVERIFY(m_fixture->open(folder));
    Form2 &overview = Form2::instance();
    QStringList wrong;
    for (int i = 0; i < int(std::size(phones)); ++i) {
        const QImage image = overview.Pic[i + 1]->Image();
        if (const QString seen = uprightMismatch(image, image.rect()); !seen.isEmpty())
            wrong << QStringLiteral("%1: %2").arg(QLatin1String(phones[i].name), seen);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
}

QTEST_MAIN(VideoThumbnailsTest)
#include "tst_videothumbnails.moc"
