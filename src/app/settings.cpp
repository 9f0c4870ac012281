// Loading a settings set into the panel.
// FIXME: the settings issue owns these routines; this is the part the start-up needs.

#include "app/module1.h"
#include "platform/profile.h"
#include "panel/form1.h"
#include "platform/events.h"

#include <QDir>
#include <QStandardPaths>

#include <cmath>

namespace {

// The folder of a first start: the user's pictures folder, else the home folder.
QString defaultFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}

QString setKey(const QString &key, const QString &defaultValue, int bufferSize)
{
    return GetPrivateProfileString(SetName, key, defaultValue, bufferSize, SettingsFile());
}

} // namespace

void Form1::LoadSettingsSet()
{
    const QString delay = setKey("Delay", "5", 3);
    bool ok = false;
    const long seconds = std::lround(delay.trimmed().toDouble(&ok));
    if (ok && seconds >= 1 && seconds <= 60) {
        IntT->setText(delay);
        (void)IntS->setValue(61 - static_cast<int>(seconds));
    }
    const std::pair<const char *, CheckBox *> boxes[] = {{"Loop", LoopC},  {"Date", ShowFN},
                                                         {"Sound", MUTE},  {"Music", Musik},
                                                         {"Effekte", Check1}};
    const char *defaults[] = {"0", "0", "1", "1", "1"};
    for (int i = 0; i < 5; ++i) {
        const QString value = setKey(boxes[i].first, defaults[i], 2);
        if (value.size() == 1 && value[0].isDigit())
            boxes[i].second->setValue(value[0].digitValue());
    }
    if (!SavedFolder.isEmpty()) {
        Drive1->setDrive(SavedDrive);
        (void)Dir1->setPath(SavedFolder);
    } else {
        const QString folder = setKey("Dir", defaultFolder(), 80);
        Drive1->setDrive(setKey("Drive", folder, 80));
        if (!Dir1->setPath(folder))
            return;
    }
    if (!File1->setListIndex(ListPos))
        return;
    if (ListPos != 0) {
        File1->scrollToItem(File1->item(ListPos - 1), QAbstractItemView::PositionAtTop);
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
