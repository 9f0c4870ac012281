// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/properties.h"

#include "platform/access.h"
#include "platform/files.h"
#include "platform/filetimes.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// Shows a file's properties or its place in a folder, preferring the desktop's file manager over
// D-Bus. Both requests check that the service is there, send the call without waiting, and keep a
// fallback for the error answer: the program's own dialog or the opened folder. The dialog is
// filled once, when it is built, from the file's status, times, type and picture header, and does
// not follow later changes. Paths go out as percent-encoded bytes, while the labels show
// displayName's text.
const QString FileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString FileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

QString dateText(const QDateTime &time)
{
    // Also covers times that could not be read, since the dialog then passes default, invalid
    // ones.
    if (!time.isValid())
        return QStringLiteral("unbekannt");
    const QLocale locale;
    return locale.toString(time.date(), QLocale::LongFormat) + QStringLiteral(", ") +
           locale.toString(time.time(), QLocale::LongFormat);
}

QString sizeText(qint64 bytes)
{
    const QLocale locale;
    const QString rounded = locale.formattedDataSize(bytes, 2, QLocale::DataSizeSIFormat);
    // Below 1000 the rounded text already gives the exact number of bytes. From 1000 on, the exact
    // count follows in brackets, so 1500 shows about 1.5 kB and then 1500 in the locale's
    // grouping.
    if (bytes < 1000)
        return rounded;
    return rounded + QStringLiteral(" (") + locale.toString(bytes) + QStringLiteral(" Bytes)");
}

// The file type from the name and the first bytes, read through the path's bytes.
QString typeText(const QString &path, const QString &shownName)
{
    QFile file;
    // A file that cannot be opened still gets a type, judged by its extension alone.
    if (!openFile(file, path))
        return QMimeDatabase().mimeTypeForFile(shownName, QMimeDatabase::MatchExtension).comment();
    return QMimeDatabase().mimeTypeForFileNameAndData(shownName, &file).comment();
}

QString pictureSizeText(const QString &path)
{
    QFile file;
    if (!openFile(file, path))
        return QString();
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // An empty text means the size could not be read as a picture's, and the dialog then leaves
    // the row out.
    if (!size.isValid())
        return QString();
    // size() gives the stored size before rotation. The Rotate90 bit is also part of the 270
    // degree turn and of the mirrored quarter turns, so this one test catches all four cases where
    // the sides swap: 4000 × 3000 is shown as 3000 × 4000. A half turn lacks the bit and keeps its
    // sides.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return QStringLiteral("%1 × %2 Pixel").arg(size.width()).arg(size.height());
}


QLabel *valueLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // File names may contain markup characters; plain text shows them literally instead of letting
    // the label detect rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QCheckBox *attributeBox(const QString &name, const QString &text, bool on, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setChecked(on);
    // The box only displays the attribute; disabled, it cannot suggest that a click changes the
    // file.
    box->setEnabled(false);
    return box;
}

void showOwnDialog(const QString &path, QWidget *parent)
{
    QDialog *dialog = createFilePropertiesDialog(path, parent);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// The "file:" URI of the absolute path `path`. It carries the path's bytes, so a name that is
// not UTF-8 names its own file.
QByteArray fileUri(const QString &path)
{
    return "file://" + pathBytes(path).toPercentEncoding("/");
}

// Calls the file manager's `method` for the file `path`; `failed` runs when it answers with an
// error.
void askFileManager(const QString &method, const QString &path, QObject *owner,
                    const std::function<void()> &failed)
{
    QDBusMessage call = QDBusMessage::createMethodCall(FileManagerService, FileManagerPath,
                                                       FileManagerService, method);
    // The URI must be absolute, as the file manager does not share this process's working
    // directory. Percent-encoding leaves only ASCII, so fromLatin1 loses nothing.
    call << QStringList{QString::fromLatin1(fileUri(QFileInfo(path).absoluteFilePath()))}
         << QString();
    // The owner is the watcher's parent. If it is destroyed before the answer arrives, the watcher
    // goes with it and `failed` never runs, so a callback may hold a pointer to its owner.
    auto *watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [failed](QDBusPendingCallWatcher *finished) {
                         if (finished->isError())
                             failed();
                         // The watcher is still emitting this signal, so it is deleted later from
                         // the event loop.
                         finished->deleteLater();
                     });
}

bool fileManagerRuns()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface *daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon)
        return false;
    // A failed query yields false here and falls through to the second question.
    if (daemon->isServiceRegistered(FileManagerService).value())
        return true;
    // A service that is not running but can be activated counts too, since the bus starts it when
    // the call arrives.
    return daemon->activatableServiceNames().value().contains(FileManagerService);
}

void openFolder(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromEncoded(fileUri(QFileInfo(path).absolutePath())));
}

} // namespace

bool fileManagerOffersProperties()
{
    // Only the service name is checked, not the method. A file manager without it answers with an
    // error, which leads showFileProperties to its own dialog.
    return fileManagerRuns();
}

void showFileProperties(const QString &path, QWidget *parent)
{
    if (fileManagerOffersProperties())
        askFileManager(QStringLiteral("ShowItemProperties"), path,
                       parent ? static_cast<QObject *>(parent) : qApp,
                       [path, parent] { showOwnDialog(path, parent); });
    else
        showOwnDialog(path, parent);
}

void showInFileManager(const QString &path)
{
    if (fileManagerRuns())
        askFileManager(QStringLiteral("ShowItems"), path, qApp, [path] { openFolder(path); });
    else
        openFolder(path);
}

QDialog *createFilePropertiesDialog(const QString &path, QWidget *parent)
{
    const QFileInfo info(path);
    const QString name = displayName(info.fileName());
    auto *dialog = new QDialog(parent);
    // No caller needs to keep the pointer, and none may use it after the window was closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Eigenschaften von ") + name);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), valueLabel("name", name, dialog));
    form->addRow(QStringLiteral("Ordner:"),
                 valueLabel("folder", displayName(info.absolutePath()), dialog));
    form->addRow(QStringLiteral("Typ:"), valueLabel("type", typeText(path, name), dialog));
    form->addRow(QStringLiteral("Größe:"),
                 valueLabel("size", sizeText(fileStatus(path).size), dialog));
    // The same times the program's date commands read and set, taken before the picture size
    // is read, which would update the last access.
    const FileTimes times = readFileTimes(path).value_or(FileTimes{});
    const QString pictureSize = pictureSizeText(path);
    if (!pictureSize.isEmpty())
        form->addRow(QStringLiteral("Bildgröße:"), valueLabel("pictureSize", pictureSize, dialog));
    form->addRow(QStringLiteral("Erstellt:"),
                 valueLabel("created", dateText(times.birthTime), dialog));
    form->addRow(QStringLiteral("Geändert:"),
                 valueLabel("modified", dateText(times.lastWriteTime), dialog));
    form->addRow(QStringLiteral("Letzter Zugriff:"),
                 valueLabel("accessed", dateText(times.lastAccessTime), dialog));
    auto *attributes = new QHBoxLayout;
    attributes->addWidget(attributeBox("hidden", "Versteckt", isHidden(path), dialog));
    attributes->addWidget(attributeBox("readOnly", "Schreibgeschützt", isReadOnly(path), dialog));
    form->addRow(QStringLiteral("Attribute:"), attributes);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    // The Close button has the reject role, so a click arrives as rejected. It is tied to close(),
    // which makes the delete-on-close attribute take effect.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    auto *layout = new QVBoxLayout(dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    nameControlsForAccess(dialog);
    return dialog;
}
