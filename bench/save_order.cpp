// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the order of a folder of pictures with thumbnails: both renaming passes, the
// thumbnails, the journal and the metadata file, beside `mv` doing the same renames in one
// shell loop, in the same run and on the same file system. Then a phone's folder with Live
// Photo clips and marked pictures: the deletion of the marked ones and the plan, the part of
// the save that reads the folder.
//
//   cmake --build build --target bench_save_order && build/bench/save_order [pictures] [folder]
// (default 1000 pictures, in a temporary folder under /tmp; give a folder on a memory card to
// measure that)

#include "ffmpegmedia.h"
#include "median.h"

#include "edit/saveorder.h"
#include "meta/settingstext.h"
#include "platform/events.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int Rounds = 5;

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The size of each picture: 4 KB unless the command line says otherwise.
int g_pictureBytes = 4096;

// A folder of `count` pictures (g_pictureBytes each) with a thumbnail each (2 KB), every third
// with settings; the entries in reversed order, so that every picture moves.
QList<PictureEntry> makeFolder(const QString &folder, int count)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + "/Mini");
    QList<PictureEntry> entries;
    for (int i = 0; i < count; ++i) {
        const QString name = QString("IMG_%1.JPG").arg(i, 4, 10, QChar('0'));
        if (!write(folder + "/" + name, QByteArray(g_pictureBytes, char('a' + i % 26))) ||
            !write(folder + "/Mini/" + FileTitle(name) + ".bmp", QByteArray(2048, 'b')))
            return {};
        entries.prepend(PictureEntry{folder + "/" + name, i % 3 == 0 ? "Am Strand *P=5" : ""});
    }
    return entries;
}

// The plan's renames as the lines "from<TAB>to" that the shell loop reads, in the save's order.
QByteArray renameLines(const SavePlan &plan)
{
    QByteArray lines;
    const auto add = [&](const QString &from, const QString &to) {
        if (QFile::exists(from))
            lines += (from + '\t' + to + '\n').toUtf8();
    };
    const QString mini = plan.folder + "/Mini/";
    for (const SaveRename &r : plan.renames) {
        add(plan.folder + "/" + r.oldName, plan.folder + "/" + r.temporaryName);
        add(mini + r.oldThumbnail, mini + r.temporaryThumbnail);
    }
    for (const SaveRename &r : plan.renames) {
        lines +=
            (plan.folder + "/" + r.temporaryName + '\t' + plan.folder + "/" + r.finalName + '\n')
                .toUtf8();
        lines += (mini + r.temporaryThumbnail + '\t' + mini + FileTitle(r.finalName) + ".bmp\n")
                     .toUtf8();
    }
    return lines;
}

// Phone pictures and clips made once by ffmpeg: a 2 s clip and a 10 s video, both MOV with
// their movie header after the media data, as phones write them.
struct PhoneMedia
{
    QByteArray clip;
    QByteArray video;
};

std::optional<PhoneMedia> makePhoneMedia(const QString &root)
{
    const auto make = [&](double seconds) -> std::optional<QByteArray> {
        const QString path = root + QString("/phone-%1.mov").arg(seconds);
        QFile file(path);
        if (!runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-t",
                        QString::number(seconds), "-c:v", "mpeg4", path},
                       60000) ||
            !file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    };
    const std::optional<QByteArray> clip = make(2);
    const std::optional<QByteArray> video = make(10);
    if (!clip || !video)
        return std::nullopt;
    return PhoneMedia{*clip, *video};
}

// A phone's folder of `count` pictures with a thumbnail each: every second one with its clip,
// every eighth also with a long video of its base name (read, but no clip), every tenth marked.
QList<PictureEntry> makePhoneFolder(const QString &folder, int count, const PhoneMedia &media)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + "/Mini");
    QList<PictureEntry> entries;
    for (int i = 0; i < count; ++i) {
        const QString base = folder + QString("/IMG_%1").arg(i, 4, 10, QChar('0'));
        if (!write(base + ".HEIC", QByteArray(4096, char('a' + i % 26))) ||
            !write(folder + "/Mini/" + FileTitle(base) + ".bmp", QByteArray(2048, 'b')) ||
            (i % 2 == 0 && !write(base + ".MOV", media.clip)) ||
            (i % 8 == 1 && !write(base + ".MP4", media.video)))
            return {};
        entries.append(PictureEntry{base + ".HEIC", i % 10 == 0 ? QString(DeletionMark) : ""});
    }
    return entries;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    QTemporaryDir temporary;
    const QString root = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    if (argc > 3)
        g_pictureBytes = std::max(1, atoi(argv[3])) * 1024;
    const QString folder = root + "/save-order-bench";

    std::vector<double> ours, oursWithoutPause, shell;
    int renames = 0;
    for (int round = 0; round <= Rounds; ++round) {
        for (const bool pause : {true, false}) {
            const QList<PictureEntry> entries = makeFolder(folder, count);
            if (entries.isEmpty()) {
                std::fprintf(stderr, "cannot make the pictures in %s\n", qPrintable(folder));
                return 1;
            }
            setWaitScale(pause ? 1.0 : 1e-9);
            renames = 0;
            SaveHooks hooks;
            hooks.afterStep = [&](const QString &step) { renames += step.startsWith("rename"); };
            QElapsedTimer timer;
            timer.start();
            const SaveOutcome outcome =
                applySave(planSave(folder, entries, "Rom", FolderNames::read(folder)), 0, hooks);
            const double ms = timer.nsecsElapsed() / 1e6;
            if (!outcome.complete || !outcome.errors.isEmpty()) {
                std::fprintf(stderr, "the save failed: %s\n",
                             outcome.errors.isEmpty()
                                 ? "incomplete"
                                 : qPrintable(outcome.errors.first().description));
                return 1;
            }
            if (round > 0)
                (pause ? ours : oursWithoutPause).push_back(ms);
        }

        const QList<PictureEntry> entries = makeFolder(folder, count);
        const SavePlan plan = planSave(folder, entries, "Rom", FolderNames::read(folder));
        const QString list = root + "/renames.tsv";
        if (!write(list, renameLines(plan)))
            return 1;
        QProcess bash;
        QElapsedTimer timer;
        timer.start();
        bash.start("bash",
                   {"-c", "while IFS=$'\\t' read -r a b; do mv -n -- \"$a\" \"$b\"; done < \"$1\"",
                    "bash", list});
        if (!bash.waitForFinished(600000) || bash.exitCode() != 0)
            return 1;
        if (round > 0)
            shell.push_back(timer.nsecsElapsed() / 1e6);
        QFile::remove(list);
    }
    QDir(folder).removeRecursively();

    std::printf(
        "save the order of %d pictures with thumbnails (%d renames), median of %d rounds:\n", count,
        renames, Rounds);
    std::printf("  ours, with the fixed 200 ms pause     %8.1f ms\n", median(ours));
    std::printf("  ours, without the pause               %8.1f ms\n", median(oursWithoutPause));
    std::printf("  mv in one shell loop, same renames    %8.1f ms\n", median(shell));
    std::printf("  ours without the pause / mv           %8.2f\n",
                median(oursWithoutPause) / median(shell));

    // The marked pictures go into a trash of this run, not the user's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
    const std::optional<PhoneMedia> media = makePhoneMedia(root);
    if (!media) {
        std::fprintf(stderr, "ffmpeg cannot make the phone's clips\n");
        return 1;
    }
    const int phoneCount = std::max(count, 2000);
    std::vector<double> deletions, plans, deletionAndPlan;
    int files = 0;
    for (int round = 0; round <= Rounds; ++round) {
        const QList<PictureEntry> entries = makePhoneFolder(folder, phoneCount, *media);
        if (entries.isEmpty())
            return 1;
        files = int(QDir(folder).entryList(QDir::Files).size());
        QElapsedTimer timer;
        timer.start();
        const DeletionOutcome deletion = deleteMarkedPictures(entries, int(entries.size()), 0);
        const double deletionMs = timer.nsecsElapsed() / 1e6;
        const SavePlan plan = planSave(folder, deletion.kept, "Rom", deletion.namesOf(folder));
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!deletion.errors.isEmpty() || plan.renames.size() <= deletion.kept.size()) {
            std::fprintf(stderr, "the deletion or the plan failed\n");
            return 1;
        }
        if (round > 0) {
            deletions.push_back(deletionMs);
            plans.push_back(ms - deletionMs);
            deletionAndPlan.push_back(ms);
        }
        QDir(root + "/data").removeRecursively();
    }
    QDir(folder).removeRecursively();
    std::printf("a phone's folder of %d files (%d pictures, every second with its clip, every "
                "tenth marked), median of %d rounds:\n",
                files, phoneCount, Rounds);
    std::printf("  delete the marked (into the trash)    %8.1f ms\n", median(deletions));
    std::printf("  then plan the save                    %8.1f ms\n", median(plans));
    std::printf("  both                                  %8.1f ms\n", median(deletionAndPlan));
    return 0;
}
