// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/module1.h"
#include "app/options.h"
#include "export/showexport.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/look.h"
#include "platform/startup.h"

#include <QApplication>

#include <clocale>

int main(int argc, char *argv[])
{
    // --help, --version and wrong options are answered before there is any window system.
    // Read by their bytes: a folder whose name is not UTF-8 stays a folder (platform/files.h).
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(pathFromBytes(QByteArray(argv[i])));
    const ProgramOptions options = readOptions(arguments);
    if (const auto optionsExit = answerOptions(options))
        return *optionsExit;
    prepareProcess();
    // The show into a video file makes its own application object, on a screen of its own.
    if (options.has("--export"))
        return runExport(argc, argv, options);
    QApplication app(argc, argv);
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    if (const auto holderExit = runClipboardHolderIfRequested())
        return *holderExit;
    QApplication::setApplicationName("Fotoreel");
    QApplication::setDesktopFileName("fotoreel");
    installFontSubstitutions();
    useProgramLook();
    Main(options.arguments);
    return QApplication::exec();
}
