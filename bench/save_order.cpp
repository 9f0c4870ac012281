// Saving the order of a folder of pictures with thumbnails: both renaming passes, the
// thumbnails, the journal and the metadata file, beside `mv` doing the same renames in one
// shell loop, in the same run and on the same file system.
//
//   cmake --build build --target bench_save_order && build/bench/save_order [pictures] [folder]
// (default 1000 pictures, in a temporary folder under /tmp; give a folder on a memory card to
// measure that)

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
#include <vector>

namespace {

constexpr int Rounds = 5;

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A folder of `count` pictures (4 KB each) with a thumbnail each (2 KB), every third with
// settings; the entries in reversed order, so that every picture moves.
QList<PictureEntry> makeFolder(const QString &folder, int count)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + "/Mini");
    QList<PictureEntry> entries;
    for (int i = 0; i < count; ++i) {
        const QString name = QString("IMG_%1.JPG").arg(i, 4, 10, QChar('0'));
        if (!write(folder + "/" + name, QByteArray(4096, char('a' + i % 26))) ||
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    QTemporaryDir temporary;
    const QString root = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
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
    return 0;
}
