// SPDX-License-Identifier: GPL-3.0-or-later
// The four settings sets: loading one into the panel, the set buttons, and saving the panel.

#include "app/module1.h"
#include "meta/settingstext.h"
#include "panel/form1.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>
#include <cmath>

#include <unistd.h>

namespace {

// Paths are read whole: a folder path cut short would name another folder.
constexpr int PathCharacters = 4095;

// Reads at most `characters` characters of a key of the current set.
QString setKey(const QString &key, const QString &defaultValue, int characters)
{
    return GetPrivateProfileString(SetName, key, defaultValue, characters + 1, SettingsFile());
}

// A pause in whole seconds from 1 to 60, else the default of 5.
int delayValue(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    const long seconds = ok ? std::lround(value) : 0;
    return seconds >= 1 && seconds <= 60 ? static_cast<int>(seconds) : 5;
}

// A check box value 0, 1 or 2, else the default.
int checkValue(const QString &text, int defaultValue)
{
    return text.size() == 1 && text[0] >= '0' && text[0] <= '2' ? text[0].digitValue()
                                                                : defaultValue;
}

struct CheckKey
{
    const char *key;
    int defaultValue;
    CheckBox *Form1::*box;
};

// The check boxes of a set, in the order they are loaded and saved.
constexpr std::array<CheckKey, 5> CheckKeys{{{"Loop", 0, &Form1::LoopC},
                                             {"Date", 0, &Form1::ShowFN},
                                             {"Sound", 1, &Form1::MUTE},
                                             {"Music", 1, &Form1::Musik},
                                             {"Effekte", 1, &Form1::Check1}}};

// Why a set with this drive and folder cannot be saved; "" when it can. A folder that cannot
// be used is never stored: every later start would open it.
QString unsavableReason(const QString &drive, const QString &folder)
{
    if (hasLineBreak(folder))
        return "Der Ordnername enthält einen Zeilenumbruch.";
    if (!isUsableFolder(folder))
        return "Der Ordner ist nicht vorhanden oder nicht lesbar:\r" + folder;
    if (hasLineBreak(drive))
        return "Der Laufwerksname enthält einen Zeilenumbruch.";
    return {};
}

// Why the settings file could not be replaced: the cause, with the folder when that is what
// cannot be written.
QString writeFailureReason(const QString &file, const FileResult &cause)
{
    const QString folder = QFileInfo(file).absolutePath();
    const QByteArray folderName = pathBytes(folder);
    if (::access(folderName.constData(), W_OK | X_OK) != 0)
        return "Der Ordner ist nicht beschreibbar:\r" + folder + "\r" + cause.error;
    return "Die Einstellungsdatei konnte nicht geschrieben werden:\r" + file + "\r" + cause.error;
}

// Writes the set in one replacement of the settings file; "" on success, else why not.
QString writeSet(const QList<ProfileKey> &keys)
{
    const QString file = SettingsFileForWriting();
    if (file.isEmpty())
        return "Der Ordner für die Einstellungen kann nicht angelegt werden:\r" +
               QFileInfo(userSettingsFile()).absolutePath();
    const ProfileWriteResult written = writeProfileStrings(SetName, keys, file);
    switch (written.outcome) {
    case ProfileWrite::Written:
        return {};
    case ProfileWrite::NotStorable:
        return "Ein Wert enthält einen Zeilenumbruch.";
    case ProfileWrite::NotReadable:
        return "Die Einstellungsdatei ist nicht lesbar:\r" + file;
    case ProfileWrite::NotWritten:
        break;
    }
    return writeFailureReason(file, written.cause);
}

} // namespace

QString DefaultFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return isUsableFolder(pictures) ? pictures : QDir::homePath();
}

void Form1::openFolder(const QString &folder)
{
    (void)Drive1->setDrive(cleanFolderPath(folder));
    (void)Dir1->setPath(folder);
}

void Form1::LoadSettingsSet()
{
    // Opening the folder selects its first file; the position to select is the one asked for.
    const int position = ListPos;
    const int seconds = delayValue(setKey("Delay", "5", 2));
    IntT->setText(QString::number(seconds));
    (void)IntS->setValue(61 - seconds);
    for (const CheckKey &check : CheckKeys) {
        const QString text = setKey(check.key, QString::number(check.defaultValue), 1);
        (void)(this->*check.box)->setValue(checkValue(text, check.defaultValue));
    }
    if (!SavedFolder.isEmpty()) {
        // Back from a show: the panel returns to the show's folder, not to the set's.
        (void)Drive1->selectVolume(SavedDrive);
        (void)Dir1->setPath(SavedFolder);
    } else {
        // Without a stored drive the panel takes the volume that holds the stored folder.
        QString folder = setKey("Dir", DefaultFolder(), PathCharacters);
        QString drive = setKey("Drive", "", PathCharacters);
        // A stored folder that cannot be used (gone, unreadable, an empty value) gives the
        // default folder, so the folder list always shows a folder.
        if (!isUsableFolder(folder)) {
            folder = DefaultFolder();
            drive.clear();
        }
        if (!(drive.isEmpty() ? Drive1->setDrive(cleanFolderPath(folder))
                              : Drive1->selectVolume(drive)))
            return;
        if (!Dir1->setPath(folder))
            return;
    }
    if (!File1->setListIndex(position))
        return;
    if (position != 0) {
        File1->scrollToItem(File1->item(position - 1), QAbstractItemView::PositionAtTop);
        SavedDrive.clear();
        SavedFolder.clear();
    }
    Pic2->show();
}

void Form1::Option1_MouseDown(int index)
{
    SavedDrive.clear();
    SavedFolder.clear();
    Pic2->hide();
    DoEvents();
    Pic3->setFocus();
    SetName = "Set" + QString::number(index + 1);
    ListPos = 0;
    LoadSettingsSet();
}

void Form1::SAVE_Click()
{
    const QString drive = Drive1->Drive();
    const QString folder = Dir1->Path();
    QString reason = unsavableReason(drive, folder);
    if (reason.isEmpty())
        reason = writeSet({
            {"Drive", drive},
            {"Dir", folder},
            {"Delay", IntT->Text()},
            {"Loop", QString::number(LoopC->Value())},
            {"Date", QString::number(ShowFN->Value())},
            {"Sound", QString::number(MUTE->Value())},
            {"Music", QString::number(Musik->Value())},
            {"Effekte", QString::number(Check1->Value())},
        });
    if (!reason.isEmpty()) {
        (void)MsgBox("Die Einstellungen konnten nicht gespeichert werden.\r" + reason,
                     vbExclamation, " Einstellungen speichern");
        return;
    }
    const int n = SetName.right(1).toInt();
    if (n >= 1 && n <= 4)
        Option1[n - 1]->setToolTip(displayName(FileTitle(folder)));
    Beep();
}
