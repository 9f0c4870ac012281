// The four settings sets: loading one into the panel, the set buttons, and saving the panel.

#include "app/module1.h"
#include "meta/settingstext.h"
#include "panel/form1.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/profile.h"

#include <QDir>
#include <QStandardPaths>

#include <array>
#include <cmath>

namespace {

// The folder of a first start: the user's pictures folder, else the home folder.
QString defaultFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}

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

} // namespace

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
        const QString folder = setKey("Dir", defaultFolder(), PathCharacters);
        const QString drive = setKey("Drive", "", PathCharacters);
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
    const QString file = SettingsFileForWriting();
    const std::pair<QString, QString> keys[] = {
        {"Drive", Drive1->Drive()},
        {"Dir", Dir1->Path()},
        {"Delay", IntT->Text()},
        {"Loop", QString::number(LoopC->Value())},
        {"Date", QString::number(ShowFN->Value())},
        {"Sound", QString::number(MUTE->Value())},
        {"Music", QString::number(Musik->Value())},
        {"Effekte", QString::number(Check1->Value())},
    };
    bool saved = !file.isEmpty();
    for (const auto &[key, value] : keys)
        saved = saved && WritePrivateProfileString(SetName, key, value, file);
    if (!saved) {
        (void)MsgBox("Die Einstellungen konnten nicht gespeichert werden:\r" +
                         (file.isEmpty() ? userSettingsFile() : file),
                     vbExclamation, " Einstellungen speichern");
        return;
    }
    const int n = SetName.right(1).toInt();
    if (n >= 1 && n <= 4)
        Option1[n - 1]->setToolTip(FileTitle(Dir1->Path()));
    Beep();
}
