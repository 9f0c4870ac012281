// SPDX-License-Identifier: GPL-3.0-or-later
// Videos in the panel's preview and in the show, as the media commands they send: opening,
// timing, sound, a video after a video, and a picture after a video with and without the
// frozen last frame.

#include "support/form1fixture.h"

#include "platform/screen.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace {

QString size(const PictureBox *box)
{
    return QString::number(twipsToPixelsX(box->Width())) + " " +
           QString::number(twipsToPixelsY(box->Height()));
}

QStringList openVideo(const QString &file, const PictureBox *box)
{
    return {"stop VIDEO",
            "close VIDEO",
            "open " + shortPath(file) + " alias VIDEO parent " + QString::number(box->hWnd()) +
                " style child",
            "set VIDEO audio all off",
            " put VIDEO window at 0 0 " + size(box),
            "play VIDEO"};
}

QStringList fadeToVideoSound(int musicVolume)
{
    QStringList commands;
    for (int i = 0; i <= 500; ++i) {
        commands << "setaudio VIDEO volume to " + QString::number(i);
        if (musicVolume - i >= 0)
            commands << "setaudio AUDIO volume to " + QString::number(musicVolume - i);
    }
    return commands;
}

QStringList timing(int mute)
{
    QStringList commands{"set VIDEO time format milliseconds", "status VIDEO length"};
    if (mute == 1)
        commands << "set VIDEO audio all on";
    return commands;
}

} // namespace

class VideoTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void panelPreviewPlaysSilentlyInItsBox_data();
    void panelPreviewPlaysSilentlyInItsBox();
    void videoInTheShow_data();
    void videoInTheShow();
    void secondVideoFollowsTheFirst();
    void pictureAfterVideo_data();
    void pictureAfterVideo();
    void spaceStartsWaitingFirstVideo_data();
    void spaceStartsWaitingFirstVideo();

private:
    // A running show at the file before `position`, so the next tick shows that file.
    Form1 &showBefore(int position, const QString &options);
    QString file(const QString &name) const { return folder + "/" + name; }
    std::unique_ptr<Form1Fixture> f;
    QString folder;
};

void VideoTest::initTestCase()
{
    f = std::make_unique<Form1Fixture>();
    folder = f->makePictures(1);
    QVERIFY(!folder.isEmpty());
    // The recorder never opens the videos: empty files do for the list. The second video is a
    // phone's, which the show plays as it plays an MPG.
    for (const QString name : {"2.mpg", "3 mit Leerzeichen.MOV", "4.jpg"}) {
        if (name.endsWith("jpg")) {
            QVERIFY(writeTestJpeg(file(name), QSize(40, 30), Qt::blue));
            continue;
        }
        QFile video(file(name));
        QVERIFY(video.open(QIODevice::WriteOnly));
    }
}

Form1 &VideoTest::showBefore(int position, const QString &options)
{
    Form1 &form = f->load(folder + options);
    form.IsVideo = 0; // as every show's end leaves it
    form.Run_Click();
    form.ShowPos = position - 1;
    f->mci.clear();
    return form;
}

void VideoTest::panelPreviewPlaysSilentlyInItsBox_data()
{
    QTest::addColumn<int>("mute");
    QTest::newRow("video sound off") << 0;
    QTest::newRow("video sound on") << 1;
}

void VideoTest::panelPreviewPlaysSilentlyInItsBox()
{
    QFETCH(int, mute);
    Form1 &form = f->load(folder + " V=" + QString::number(mute));
    form.CurrentFile = file("3 mit Leerzeichen.MOV");
    form.OpenVideo();
    // The preview box's own size, and no sound whatever MUTE says.
    QVERIFY(twipsToPixelsX(form.Pic2->Width()) < form.width());
    QCOMPARE(f->mci.commands(), openVideo(form.CurrentFile, form.Pic2));
    QVERIFY(!f->mci.commands()[2].contains("mit Leerzeichen"));
}

void VideoTest::videoInTheShow_data()
{
    QTest::addColumn<int>("mute");
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("fadeBack");
    QTest::newRow("silent") << 0 << "4321" << 2321;
    QTest::newRow("with sound") << 1 << "4321" << 2321;
    // Shorter than the lead of the fade back: the music still comes back.
    QTest::newRow("short with sound") << 1 << "1500" << 1;
}

void VideoTest::videoInTheShow()
{
    QFETCH(int, mute);
    QFETCH(QString, length);
    QFETCH(int, fadeBack);
    Form1 &form = showBefore(1, " P=3 V=" + QString::number(mute));
    f->mci.setReply("status VIDEO length", length);
    form.Paused = 1;
    form.Timer1->fire();

    QStringList expected = openVideo(file("2.mpg"), form.Pic2) + timing(mute);
    if (mute == 1)
        expected += fadeToVideoSound(200);
    QCOMPARE(f->mci.commands(), expected);
    // Full screen, and silent videos leave the music alone.
    QCOMPARE(form.Pic2->Width(), double(form.ShowWidth));
    QCOMPARE(f->mci.commands().filter("AUDIO").isEmpty(), mute == 0);
    QCOMPARE(form.IsVideo, 1);
    QCOMPARE(form.Timer1->Interval(), length.toInt());
    QVERIFY(form.Timer1->Enabled()); // a video ends a pause
    QCOMPARE(form.Timer4->Interval(), fadeBack);
    QVERIFY(form.Timer4->Enabled());
}

void VideoTest::secondVideoFollowsTheFirst()
{
    Form1 &form = showBefore(1, " P=3 V=0");
    f->mci.setReply("status VIDEO length", "2000");
    form.Timer1->fire();
    // The first picture stays under the first video, but not under the second.
    QVERIFY(near(Form1Fixture::centreOf(form.Pic2), Qt::red));
    f->mci.clear();
    form.Timer1->fire();
    QCOMPARE(f->mci.commands(), openVideo(file("3 mit Leerzeichen.MOV"), form.Pic2) + timing(0));
    QVERIFY(!near(Form1Fixture::centreOf(form.Pic2), Qt::red));
    QCOMPARE(form.IsVideo, 1);
}

void VideoTest::pictureAfterVideo_data()
{
    QTest::addColumn<int>("effectNo");
    QTest::addColumn<int>("effectChoice");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("frozenAtSourceSize");
    const QStringList stop{"stop VIDEO", "close VIDEO"};
    // The handle of Pic1 goes in at run time.
    const QStringList frozen = QStringList{"where VIDEO source", "update VIDEO hdc %1"} + stop;
    QTest::newRow("effect 12 freezes") << 12 << 0 << "0 0 320 240" << frozen << true;
    QTest::newRow("effect 25 freezes") << 25 << 0 << "0 0 320 240" << frozen << true;
    QTest::newRow("no source size")
        << 12 << 0 << "" << QStringList{"where VIDEO source"} + stop << false;
    QTest::newRow("effect 11 plays on") << 11 << 0 << "0 0 320 240" << stop << false;
    QTest::newRow("chosen effect does not count") << 5 << 20 << "0 0 320 240" << stop << false;
}

void VideoTest::pictureAfterVideo()
{
    QFETCH(int, effectNo);
    QFETCH(int, effectChoice);
    QFETCH(QString, source);
    QFETCH(QStringList, expected);
    QFETCH(bool, frozenAtSourceSize);
    Form1 &form = showBefore(2, " P=3 V=0");
    f->mci.setReply("status VIDEO length", "2000");
    f->mci.setReply("where VIDEO source", source);
    form.Timer1->fire();
    QCOMPARE(form.IsVideo, 1);
    f->mci.clear();
    form.EffectNo = effectNo;
    form.EffectChoice = effectChoice;
    // The first events that run inside the tick belong to the freeze or the transition.
    QStringList seenInside;
    QSize loadingBox;
    QTimer::singleShot(0, &form, [&] {
        seenInside = f->mci.commands();
        loadingBox = {twipsToPixelsX(form.Pic1->Width()), twipsToPixelsY(form.Pic1->Height())};
    });
    form.Timer1->fire();

    if (expected.size() > 1 && expected[1].contains("%1"))
        expected[1] = expected[1].arg(form.Pic1->hDC());
    QCOMPARE(f->mci.commands(), expected);
    QCOMPARE(seenInside.contains("close VIDEO"), false);
    QCOMPARE(form.IsVideo, 0);
    QVERIFY(near(Form1Fixture::centreOf(form.Pic2), Qt::blue));
    // A frozen frame went into the loading box at the video's own size.
    if (frozenAtSourceSize)
        QCOMPARE(loadingBox, QSize(320, 240));
}

void VideoTest::spaceStartsWaitingFirstVideo_data()
{
    QTest::addColumn<int>("mute");
    QTest::newRow("silent") << 0;
    QTest::newRow("with sound") << 1;
}

void VideoTest::spaceStartsWaitingFirstVideo()
{
    QFETCH(int, mute);
    Form1 &form = f->load(folder + " P=3 L=1 V=" + QString::number(mute));
    form.IsVideo = 0;
    f->mci.setReply("status VIDEO length", "8000");
    form.Start_Click();
    QStringList expected = QStringList{"stop VIDEO", "close VIDEO"} +
                           openVideo(file("2.mpg"), form.Pic2) + QStringList{"stop VIDEO"};
    if (mute == 1)
        expected += fadeToVideoSound(200);
    // Timer4 runs from here on; in this quick test it may fade back before the SPACE.
    QCOMPARE(f->mci.commands().mid(0, expected.size()), expected);
    f->mci.clear();

    form.Form_KeyPress(' ');
    expected = QStringList{"setaudio VIDEO volume to 0", "play VIDEO"} + timing(mute);
    if (mute == 1)
        expected += fadeToVideoSound(200);
    QCOMPARE(f->mci.commands(), expected);
    // Timed by the video: the fade back a second before its end, the music a second after.
    QCOMPARE(form.Timer1->Interval(), 8000);
    QCOMPARE(form.Timer4->Interval(), 7000);
    QCOMPARE(form.Timer5->Interval(), 9000);
    QCOMPARE(form.ShowState, 2);
}

QTEST_MAIN(VideoTest)
#include "tst_video.moc"
